# Cross-compiling the desktop profile for a port to today's ARM Linux handhelds, against a
# Debian-style root of the device's architecture (scripts/port-root makes Debian 11's).
#   cmake -S . -B build/port-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/port-handheld.cmake \
#         -DKLAVIX_PORT_ARCH=aarch64 -DKLAVIX_SYSROOT=/path/to/root [-DKLAVIX_PORT_TOOLCHAIN=...]
# KLAVIX_PORT_ARCH: aarch64 (64-bit ARM) or armhf (32-bit ARM, hard float); KLAVIX_SYSROOT: the
# root with the SDL 1.2 libraries and the C library the port is linked against;
# KLAVIX_PORT_TOOLCHAIN: a folder whose bin/ holds <target>-gcc and <target>-g++ (default: those
# on the PATH). The C++ runtime goes into the program, so it must be built for the same C library
# as the root's or an older one.
set(CMAKE_SYSTEM_NAME Linux)

# CMake reads this file again for each trial compile; these carry the choices over.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KLAVIX_PORT_ARCH KLAVIX_SYSROOT KLAVIX_PORT_TOOLCHAIN)

if(KLAVIX_PORT_ARCH STREQUAL "aarch64")
  set(CMAKE_SYSTEM_PROCESSOR aarch64)
  set(target aarch64-linux-gnu)
  set(qemu qemu-aarch64)
elseif(KLAVIX_PORT_ARCH STREQUAL "armhf")
  set(CMAKE_SYSTEM_PROCESSOR armv7l)
  set(target arm-linux-gnueabihf)
  set(qemu qemu-arm)
else()
  message(FATAL_ERROR "KLAVIX_PORT_ARCH must be aarch64 or armhf")
endif()
if(NOT KLAVIX_SYSROOT)
  message(FATAL_ERROR "KLAVIX_SYSROOT must name the root the port is built against")
endif()
get_filename_component(KLAVIX_SYSROOT "${KLAVIX_SYSROOT}" ABSOLUTE BASE_DIR "$ENV{PWD}")

if(KLAVIX_PORT_TOOLCHAIN)
  get_filename_component(KLAVIX_PORT_TOOLCHAIN "${KLAVIX_PORT_TOOLCHAIN}" ABSOLUTE BASE_DIR "$ENV{PWD}")
  set(CMAKE_C_COMPILER ${KLAVIX_PORT_TOOLCHAIN}/bin/${target}-gcc)
  set(CMAKE_CXX_COMPILER ${KLAVIX_PORT_TOOLCHAIN}/bin/${target}-g++)
else()
  set(CMAKE_C_COMPILER ${target}-gcc)
  set(CMAKE_CXX_COMPILER ${target}-g++)
endif()
set(CMAKE_SYSROOT "${KLAVIX_SYSROOT}")
# The root's libraries sit in Debian's folders for the architecture. CMake learns their name from
# the compiler's link line, which it cannot read when a path there holds a space: named here.
set(CMAKE_LIBRARY_ARCHITECTURE ${target})
set(CMAKE_C_LIBRARY_ARCHITECTURE ${target})
set(CMAKE_CXX_LIBRARY_ARCHITECTURE ${target})
set(CMAKE_FIND_ROOT_PATH "${KLAVIX_SYSROOT}")

# The device has its own C library but not necessarily this compiler's C++ runtime: the runtime
# goes into each program. (GCC notes where C++ argument passing changed in GCC 7.1 on 32-bit
# ARM; everything here is built by one compiler.)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libstdc++ -static-libgcc")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libstdc++ -static-libgcc")
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")

# pkg-config describes the root's libraries, never the build machine's.
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${KLAVIX_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR}
  "${KLAVIX_SYSROOT}/usr/lib/${target}/pkgconfig:${KLAVIX_SYSROOT}/usr/lib/pkgconfig:${KLAVIX_SYSROOT}/usr/share/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The build runs its asset programs (the default background and music, the window icon) under
# user-mode QEMU, with the root's loader and libraries.
find_program(KLAVIX_QEMU ${qemu} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${KLAVIX_QEMU};-L;${KLAVIX_SYSROOT}")
