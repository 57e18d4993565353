#include "backends/win32/tray_icon_image.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace quillet {
namespace {

using Pixel = std::array<unsigned char, 4>;  // R, G, B, A

std::vector<unsigned char> image_of(int size, const std::vector<Pixel>& pixels) {
  std::vector<unsigned char> rgba;
  for (int i = 0; i < size * size; ++i) {
    const Pixel& pixel = pixels[static_cast<std::size_t>(i) % pixels.size()];
    rgba.insert(rgba.end(), pixel.begin(), pixel.end());
  }
  return rgba;
}

Pixel pixel_at(const std::vector<unsigned char>& rgba, int size, int x, int y) {
  const auto at = static_cast<std::size_t>((y * size + x) * 4);
  return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

TEST(ScaleRgba, HalvingAveragesEachSquareOfFour) {
  // Rows alternate so that every 2x2 square holds two white and two black pixels.
  std::vector<unsigned char> rgba;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const unsigned char value = (x + y) % 2 == 0 ? 255 : 0;
      rgba.insert(rgba.end(), {value, value, value, 255});
    }
  }
  const std::vector<unsigned char> half = scale_rgba(rgba, 4, 2);
  ASSERT_EQ(half.size(), 2u * 2u * 4u);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      EXPECT_EQ(pixel_at(half, 2, x, y), (Pixel{128, 128, 128, 255})) << x << "," << y;
    }
  }
}

TEST(ScaleRgba, TransparentPixelsLendNoColourOnlyTransparency) {
  // Red beside fully transparent black: the average is red at half the opacity, not dark red.
  const std::vector<unsigned char> rgba = image_of(2, {{200, 0, 0, 255}, {0, 0, 0, 0}});
  EXPECT_EQ(pixel_at(scale_rgba(rgba, 2, 1), 1, 0, 0), (Pixel{200, 0, 0, 128}));
}

TEST(ScaleRgba, KeepsAnEvenImageWhateverTheSize) {
  const std::vector<unsigned char> rgba = image_of(32, {{10, 120, 240, 200}});
  for (const int size : {16, 20, 24, 32, 40, 48, 64}) {
    const std::vector<unsigned char> scaled = scale_rgba(rgba, 32, size);
    ASSERT_EQ(scaled.size(), static_cast<std::size_t>(size * size * 4)) << size;
    EXPECT_EQ(scaled, image_of(size, {{10, 120, 240, 200}})) << size;
  }
}

struct IconBitmaps {
  BITMAP colour{};
  bool has_colour = false;
};

IconBitmaps bitmaps_of(HICON icon) {
  ICONINFO info{};
  IconBitmaps result;
  if (GetIconInfo(icon, &info)) {
    result.has_colour = info.hbmColor != nullptr &&
                        GetObjectW(info.hbmColor, sizeof result.colour, &result.colour) != 0;
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  }
  return result;
}

TEST(IconFromRgba, MakesAnIconOfTheWantedSizeInColour) {
  const std::vector<unsigned char> rgba = image_of(32, {{10, 120, 240, 255}});
  for (const int wanted : {16, 24, 32, 48}) {
    Result<HICON> icon = icon_from_rgba(rgba, 32, wanted);
    ASSERT_TRUE(icon) << icon.error();
    const IconBitmaps bitmaps = bitmaps_of(*icon);
    ASSERT_TRUE(bitmaps.has_colour);
    EXPECT_EQ(bitmaps.colour.bmWidth, wanted);
    EXPECT_EQ(bitmaps.colour.bmHeight, wanted);
    EXPECT_EQ(bitmaps.colour.bmBitsPixel, 32);
    DestroyIcon(*icon);
  }
}

TEST(IconFromRgba, RefusesWhatIsNotASquareOfPixels) {
  const std::vector<unsigned char> rgba = image_of(32, {{0, 0, 0, 255}});
  const std::vector<unsigned char> short_image(rgba.begin(), rgba.end() - 4);
  EXPECT_FALSE(icon_from_rgba(short_image, 32, 16));
  EXPECT_FALSE(icon_from_rgba(rgba, 0, 16));
  EXPECT_FALSE(icon_from_rgba(rgba, 32, 0));
}

}  // namespace
}  // namespace quillet
