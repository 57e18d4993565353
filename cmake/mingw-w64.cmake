# Cross-builds for 64-bit Windows with Debian's mingw-w64. The posix thread model gives std::thread
# and std::mutex; a static link leaves the programs needing only the system's own DLLs, so Wine runs
# them without any mingw runtime beside them.
#
# The libraries come from QUILLET_WINDOWS_PREFIX (made by scripts/windows-deps).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)
set(CMAKE_AR ${mingw_triple}-gcc-ar-posix)
set(CMAKE_RANLIB ${mingw_triple}-gcc-ranlib-posix)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The toolchain file is read again for every check that CMake compiles; keep the prefix for those.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUILLET_WINDOWS_PREFIX)
if(NOT QUILLET_WINDOWS_PREFIX AND DEFINED ENV{QUILLET_WINDOWS_PREFIX})
  set(QUILLET_WINDOWS_PREFIX $ENV{QUILLET_WINDOWS_PREFIX})
endif()

# Look for libraries and headers only in the cross prefixes, for programs only on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triple} ${QUILLET_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must not fall back on the build machine's own .pc files.
if(QUILLET_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} ${QUILLET_WINDOWS_PREFIX}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()

# The tests run as Windows programs under Wine; the prefix it uses comes from the environment.
find_program(QUILLET_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILLET_WINE})
