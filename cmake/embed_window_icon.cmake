# Run at build time (cmake -P): writes OUTPUT, a source that holds the window icon's RGBA bytes
# (ICON), for a build that embeds no page. The page build's tool embeds the icon with the page.
file(READ "${ICON}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
set(text "#include \"lib/embedded_assets.hpp\"\n\nnamespace quillet {\nnamespace {\n\n")
string(APPEND text "const unsigned char kWindowIcon[] = {${bytes}};\n\n}  // namespace\n\n")
string(APPEND text "std::span<const unsigned char> embedded_window_icon() {\n")
string(APPEND text "  return std::span<const unsigned char>(kWindowIcon, sizeof kWindowIcon);\n}\n\n")
string(APPEND text "// This build shows no page.\n")
string(APPEND text "std::span<const EmbeddedAsset> embedded_page_assets() {\n  return {};\n}\n\n")
string(APPEND text "}  // namespace quillet\n")
file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
