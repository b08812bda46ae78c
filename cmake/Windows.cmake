# The Windows build, cross-compiled with cmake/x86_64-w64-mingw32.cmake: the
# show, its audio library over waveOut, capture and synccheck, and the unit
# tests that do not need a Linux terminal, all run under wine. The content
# generators are not built: under wine mingw's maths library writes other
# bits into a few meshes, so the archive is the native build's, copied.
set(Q9_NATIVE_ARCHIVE "" CACHE FILEPATH "The archive written by the native build")
if(NOT EXISTS "${Q9_NATIVE_ARCHIVE}")
  message(FATAL_ERROR "set Q9_NATIVE_ARCHIVE to the archive of a native build (build/quil9inv)")
endif()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/quil9inv
  COMMAND ${CMAKE_COMMAND} -E copy ${Q9_NATIVE_ARCHIVE} ${CMAKE_BINARY_DIR}/quil9inv
  DEPENDS ${Q9_NATIVE_ARCHIVE}
  VERBATIM)
add_custom_target(content ALL DEPENDS ${CMAKE_BINARY_DIR}/quil9inv)

add_subdirectory(audio)
add_subdirectory(content/common)
foreach(tool capture kxdb synccheck)
  add_subdirectory(tools/${tool})
endforeach()
if(Q9_TESTS)
  enable_testing()
  add_subdirectory(tests)
endif()
add_subdirectory(packaging/windows)
