#include "lib/page_bridge.hpp"

#include "data/json_writer.hpp"
#include "lib/page_assets.hpp"

namespace quillet {
namespace {

constexpr std::string_view kCommandPrefix = "/ipc/";

// What the page's documents may do, whatever a snippet's content holds: script only from the
// page's own files (no inline script or handler, no eval), requests only to its own origin, no
// frames, plugins, form posts or base URL. Inline styles and pictures (data: URLs, or from the web
// as pasted content may hold them) are snippet content and stay allowed.
constexpr std::string_view kPagePolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob: http: https:; connect-src 'self'; object-src 'none'; "
    "frame-src 'none'; frame-ancestors 'none'; form-action 'none'; base-uri 'none'";

int hex_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

PageResponse json_response(int status, std::string json) {
  return PageResponse{status, "application/json", std::move(json), {}};
}

PageResponse error_response(std::string_view text) {
  std::string json;
  write_json_string(text, json);
  return json_response(400, std::move(json));
}

PageResponse answer_command(std::string_view encoded_name, std::string_view args,
                            const CommandRunner& run_command) {
  // A name that does not decode cannot be a command's; it is answered as it came.
  const std::optional<std::string> decoded = percent_decode(encoded_name);
  const std::string name = decoded ? *decoded : std::string(encoded_name);
  std::optional<CommandAnswer> answer = run_command(name, args);
  if (!answer) {
    return error_response("Command " + name + " not found");
  }
  PageResponse response = json_response(answer->ok ? 200 : 400, std::move(answer->json));
  response.more = std::move(answer->more);
  return response;
}

PageResponse answer_asset(std::string_view encoded_path, std::span<const EmbeddedAsset> assets) {
  const std::optional<std::string> path = percent_decode(encoded_path);
  const EmbeddedAsset* asset = path ? find_page_asset(assets, *path) : nullptr;
  if (asset == nullptr) {
    return PageResponse{404, "text/plain; charset=utf-8", "Not Found", {}};
  }
  Result<std::string> bytes = decompress_asset(*asset);
  if (!bytes) {
    return PageResponse{500, "text/plain; charset=utf-8", bytes.error(), {}};
  }
  // Every file of the page carries the policy, so that whatever can be a document (the index, a
  // picture in SVG) is held to it.
  return PageResponse{200, std::string(content_type_for(asset->path)), std::move(*bytes),
                      std::string(kPagePolicy)};
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) {
      return std::nullopt;
    }
    const int high = hex_value(text[i + 1]);
    const int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) {
      return std::nullopt;
    }
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

PageResponse answer_page_request(const PageRequest& request, std::span<const EmbeddedAsset> assets,
                                 const CommandRunner& run_command) {
  if (request.method == "POST" && request.path.starts_with(kCommandPrefix)) {
    return answer_command(request.path.substr(kCommandPrefix.size()), request.body, run_command);
  }
  return answer_asset(request.path, assets);
}

}  // namespace quillet
