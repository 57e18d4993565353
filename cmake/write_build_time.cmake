# Run at every build (cmake -P): writes the build time into OUTPUT, touching it only when the
# text changes.
string(TIMESTAMP now "%Y-%m-%dT%H:%M:%S.%f+00:00" UTC)
set(text "#include \"app/build_time.hpp\"\n\nnamespace quillet {\n\nconst std::string_view kBuildTime = \"${now}\";\n\n}  // namespace quillet\n")
file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
