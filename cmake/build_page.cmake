# Run at build time (cmake -P): builds the page in UI_DIR with Vite into OUT_DIR, installing its
# npm packages first when they are missing or older than the lock file (the same stamp as
# scripts/setup keeps).
file(REMOVE_RECURSE "${OUT_DIR}")
file(MAKE_DIRECTORY "${OUT_DIR}")
set(lock "${UI_DIR}/package-lock.json")
set(stamp "${UI_DIR}/node_modules/.lock-stamp")
set(stale TRUE)
if(EXISTS "${stamp}")
  file(SHA256 "${lock}" lock_hash)
  file(SHA256 "${stamp}" stamp_hash)
  if(lock_hash STREQUAL stamp_hash)
    set(stale FALSE)
  endif()
endif()
if(stale)
  execute_process(COMMAND "${NPM}" ci --no-audit --no-fund
                  WORKING_DIRECTORY "${UI_DIR}" RESULT_VARIABLE installed)
  if(NOT installed EQUAL 0)
    message(FATAL_ERROR "npm ci failed in ${UI_DIR}")
  endif()
  file(COPY_FILE "${lock}" "${stamp}")
endif()
execute_process(COMMAND "${NPM}" run build --silent -- --outDir "${OUT_DIR}" --emptyOutDir
                WORKING_DIRECTORY "${UI_DIR}" RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the page's build failed (npm run build in ${UI_DIR})")
endif()
