# Cross-building for 64-bit Arm Linux with Debian's cross compilers. The
# target's libraries are Debian's arm64 packages installed side by side with
# the host's (multiarch), so only their arm64 folders and pkg-config files
# are searched; the programs the build runs (mkcontent) and the tests run
# under qemu-user with that same arm64 runtime (libc6:arm64, libstdc++6:arm64):
# the cross compiler's own copy of the C library, which -L would choose,
# never returns from creating a thread under Debian 12's qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
