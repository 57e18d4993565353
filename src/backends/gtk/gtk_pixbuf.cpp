/*
 * Copies a square RGBA buffer into a new GdkPixbuf row by row, returning null on a size mismatch.
 */
#include "backends/gtk/gtk_pixbuf.hpp"

#include <cstring>

namespace quillet {

GdkPixbuf* pixbuf_from_rgba(std::span<const unsigned char> rgba, int size) {
  if (size <= 0 || rgba.size() != static_cast<size_t>(size) * static_cast<size_t>(size) * 4) {
    return nullptr;
  }
  GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size);
  if (image == nullptr) {
    return nullptr;
  }
  // Rows may be padded past size×4 bytes, so each is copied to its stride offset.
  const auto stride = static_cast<size_t>(gdk_pixbuf_get_rowstride(image));
  const size_t row = static_cast<size_t>(size) * 4;
  guchar* pixels = gdk_pixbuf_get_pixels(image);
  for (size_t y = 0; y < static_cast<size_t>(size); ++y) {
    std::memcpy(pixels + y * stride, rgba.data() + y * row, row);
  }
  return image;
}

}  // namespace quillet
