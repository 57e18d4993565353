// GdkPixbuf images from the program's embedded RGBA pixels.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <span>

namespace quillet {

// A new image holding a copy of the size×size pixels; none when the bytes do not fit the size.
GdkPixbuf* pixbuf_from_rgba(std::span<const unsigned char> rgba, int size);

}  // namespace quillet
