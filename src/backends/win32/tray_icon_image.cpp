/*
 * Turns an RGBA square into a tray icon of the size the notification area wants.
 * notification_icon_size takes that size from the window's DPI where the system offers per-screen
 * metrics; icon_from_rgba checks the pixels, resamples them with scale_rgba, copies them into a
 * BGRA DIB section and pairs it with an all-zero monochrome mask for CreateIconIndirect. Both
 * bitmaps are held by OwnedBitmap and deleted when icon_from_rgba returns, on success as on
 * failure.
 */
#include "backends/win32/tray_icon_image.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <type_traits>

#include "base/os_error.hpp"

namespace quillet {
namespace {

struct DeleteBitmap {
  void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
};
using OwnedBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, DeleteBitmap>;

unsigned char to_byte(double value) {
  return static_cast<unsigned char>(std::clamp(std::lround(value), 0L, 255L));
}

// A 32-bit top-down colour bitmap with alpha, its pixels in the system's BGRA order.
Result<OwnedBitmap> colour_bitmap(std::span<const unsigned char> rgba, int size) {
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = size;
  header.bV5Height = -size;  // rows from the top
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  // BI_BITFIELDS with these masks lays each 32-bit pixel out in memory as blue, green, red, alpha,
  // the order the copy loop below fills.
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  OwnedBitmap bitmap(CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&header),
                                      DIB_RGB_COLORS, &bits, nullptr, 0));
  // The error text is taken before ReleaseDC, which could overwrite the thread's last error.
  const std::string error = bits == nullptr ? last_os_error_text() : std::string();
  ReleaseDC(nullptr, screen);
  if (bitmap == nullptr || bits == nullptr) {
    return failure(error);
  }
  auto* bgra = static_cast<unsigned char*>(bits);
  // Swaps red and blue in each pixel; icon_from_rgba passes exactly wanted*wanted pixels, the size
  // of the section.
  for (std::size_t i = 0; i < rgba.size() / 4; ++i) {
    bgra[4 * i + 0] = rgba[4 * i + 2];
    bgra[4 * i + 1] = rgba[4 * i + 1];
    bgra[4 * i + 2] = rgba[4 * i + 0];
    bgra[4 * i + 3] = rgba[4 * i + 3];
  }
  return bitmap;
}

}  // namespace

int notification_icon_size(HWND window) {
  using DpiForWindow = UINT(WINAPI*)(HWND);
  using MetricsForDpi = int(WINAPI*)(int, UINT);
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  // The function pointers are looked up once, on the first call; either is null on systems without
  // per-screen DPI, and then the system-wide small-icon size is used.
  static const auto dpi_for_window = reinterpret_cast<DpiForWindow>(
      reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")));
  static const auto metrics_for_dpi = reinterpret_cast<MetricsForDpi>(
      reinterpret_cast<void*>(GetProcAddress(user32, "GetSystemMetricsForDpi")));
  if (dpi_for_window != nullptr && metrics_for_dpi != nullptr) {
    if (const UINT dpi = dpi_for_window(window); dpi != 0) {
      return metrics_for_dpi(SM_CXSMICON, dpi);
    }
  }
  return GetSystemMetrics(SM_CXSMICON);
}

std::vector<unsigned char> scale_rgba(std::span<const unsigned char> rgba, int from, int to) {
  if (from == to) {
    return {rgba.begin(), rgba.end()};
  }
  const auto side = static_cast<std::size_t>(to);
  std::vector<unsigned char> scaled(side * side * 4);
  // For example, 32 to 20 gives a step of 1.6, so new pixel 1 spans [1.6, 3.2) and covers source
  // pixels 1, 2 and 3 by 0.4, 1.0 and 0.2.
  const double step = static_cast<double>(from) / to;  // source pixels per new pixel
  // The source pixels a new pixel's span [start, end) covers, with how much of each.
  const auto covered = [from](double start, double end, auto&& each) {
    const int first = static_cast<int>(std::floor(start));
    // The ceiling of end can pass the last source pixel when rounding leaves end just above from;
    // min keeps the index inside the row.
    const int last = std::min(from, static_cast<int>(std::ceil(end)));
    for (int i = first; i < last; ++i) {
      const double part = std::min(end, i + 1.0) - std::max(start, static_cast<double>(i));
      if (part > 0) {
        each(i, part);
      }
    }
  };
  for (int y = 0; y < to; ++y) {
    for (int x = 0; x < to; ++x) {
      double colour[3] = {0, 0, 0};
      double alpha = 0;
      double area = 0;
      covered(y * step, (y + 1) * step, [&](int source_y, double height) {
        covered(x * step, (x + 1) * step, [&](int source_x, double width) {
          const std::size_t at =
              (static_cast<std::size_t>(source_y) * static_cast<std::size_t>(from) +
               static_cast<std::size_t>(source_x)) *
              4;
          const double weight = width * height;
          // Each source pixel counts by its alpha times the share of area it covers, so a fully
          // transparent pixel adds area but no colour.
          const double opacity = rgba[at + 3] / 255.0 * weight;
          for (int c = 0; c < 3; ++c) {
            colour[c] += rgba[at + static_cast<std::size_t>(c)] * opacity;
          }
          alpha += opacity;
          area += weight;
        });
      });
      unsigned char* pixel =
          &scaled[(static_cast<std::size_t>(y) * side + static_cast<std::size_t>(x)) * 4];
      for (int c = 0; c < 3; ++c) {
        // Dividing by the summed opacity gives the alpha-weighted average colour; a span with no
        // opaque pixel gets black.
        pixel[c] = alpha > 0 ? to_byte(colour[c] / alpha) : 0;
      }
      // The new alpha is the mean opacity over the covered area: half the area opaque and half
      // clear gives 127.5, rounded to 128.
      pixel[3] = to_byte(255.0 * alpha / area);
    }
  }
  return scaled;
}

Result<HICON> icon_from_rgba(std::span<const unsigned char> rgba, int size, int wanted) {
  const auto pixels = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
  if (size <= 0 || rgba.size() != pixels * 4) {
    return failure("the tray image is not a square of RGBA pixels");
  }
  if (wanted <= 0) {
    return failure("the notification area asks for no icon size");
  }
  const std::vector<unsigned char> scaled = scale_rgba(rgba, size, wanted);
  const Result<OwnedBitmap> colour = colour_bitmap(scaled, wanted);
  if (!colour) {
    return failure(colour.error());
  }
  // The system draws the colour bitmap's alpha; the mask is empty. Monochrome rows are padded
  // to 16 bits.
  const std::vector<unsigned char> mask_bits(
      static_cast<std::size_t>((wanted + 15) / 16 * 2) * static_cast<std::size_t>(wanted), 0);
  const OwnedBitmap mask(CreateBitmap(wanted, wanted, 1, 1, mask_bits.data()));
  if (mask == nullptr) {
    return failure(last_os_error_text());
  }
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = mask.get();
  info.hbmColor = colour->get();
  // The icon keeps copies of both bitmaps.
  HICON icon = CreateIconIndirect(&info);
  if (icon == nullptr) {
    return failure(last_os_error_text());
  }
  return icon;
}

}  // namespace quillet
