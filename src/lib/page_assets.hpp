// Looking up the page's embedded files by the path the page asks for.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "lib/embedded_assets.hpp"

namespace quillet {

// The asset stored under the path ("/" means "/index.html"); none when there is no such asset.
const EmbeddedAsset* find_page_asset(std::span<const EmbeddedAsset> assets, std::string_view path);

// The asset's original bytes; an error when the stored data is damaged.
Result<std::string> decompress_asset(const EmbeddedAsset& asset);

// The media type by the path's extension ("text/html", "text/javascript", …).
std::string_view content_type_for(std::string_view path);

}  // namespace quillet
