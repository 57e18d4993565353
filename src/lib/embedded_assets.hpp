// The files built into the program: the page (Brotli-compressed, by path) and the window icon.
// Their bytes come from a source generated at build time (tools/embed_assets.cpp).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace quillet {

struct EmbeddedAsset {
  std::string_view path;  // "/index.html", "/assets/…"
  std::span<const unsigned char> brotli;
  std::size_t size;  // after decompression
};

std::span<const EmbeddedAsset> embedded_page_assets();

// kWindowIconSize pixels square, 4 bytes each (R, G, B, A), rows from the top.
std::span<const unsigned char> embedded_window_icon();

}  // namespace quillet
