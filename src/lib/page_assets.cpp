#include "lib/page_assets.hpp"

#include <brotli/decode.h>

#include <array>
#include <utility>

namespace quillet {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kContentTypes{{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".ico", "image/x-icon"},
    {".woff2", "font/woff2"},
    {".woff", "font/woff"},
    {".ttf", "font/ttf"},
    {".txt", "text/plain; charset=utf-8"},
}};

}  // namespace

const EmbeddedAsset* find_page_asset(std::span<const EmbeddedAsset> assets, std::string_view path) {
  if (path == "/") {
    path = "/index.html";
  }
  for (const EmbeddedAsset& asset : assets) {
    if (!asset.path.empty() && asset.path == path) {
      return &asset;
    }
  }
  return nullptr;
}

Result<std::string> decompress_asset(const EmbeddedAsset& asset) {
  std::string out(asset.size, '\0');
  size_t out_size = out.size();
  // A zero-length output buffer still needs a valid pointer.
  uint8_t spare = 0;
  uint8_t* target = out.empty() ? &spare : reinterpret_cast<uint8_t*>(out.data());
  if (BrotliDecoderDecompress(asset.brotli.size(), asset.brotli.data(), &out_size, target) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      out_size != asset.size) {
    return failure("embedded asset " + std::string(asset.path) + " is damaged");
  }
  return out;
}

std::string_view content_type_for(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    const std::string_view extension = path.substr(dot);
    for (const auto& [known, type] : kContentTypes) {
      if (known == extension) {
        return type;
      }
    }
  }
  return "application/octet-stream";
}

}  // namespace quillet
