# Cross-building for 64-bit Windows with Debian's mingw-w64 (posix threads,
# for std::thread). Programs and tests run under wine. What Debian does not
# package for mingw (libopenmpt, libpng) comes from
# packaging/windows/libraries.sh, whose cache folders -DQ9_MINGW_PREFIXES
# names; zlib is Debian's (libz-mingw-w64-dev), linked in.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${Q9_MINGW_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ZLIB_USE_STATIC_LIBS ON)
set(pkg_dirs)
foreach(prefix ${Q9_MINGW_PREFIXES})
  list(APPEND pkg_dirs ${prefix}/lib/pkgconfig)
endforeach()
list(JOIN pkg_dirs ":" pkg_path)
# Read again for each of CMake's test projects, in the same process and
# without the folders: only the main project's reading sets the search path.
if(pkg_path)
  set(ENV{PKG_CONFIG_LIBDIR} "${pkg_path}")
endif()
# Debian installs the 64-bit wine outside PATH; the wrapper tells wine's
# start-up fault from a test's failure.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
