# Cross-compiling the handheld profile for its ARM920T with a GNU toolchain of the user's own.
#   cmake -S . -B build/arm -DCMAKE_TOOLCHAIN_FILE=cmake/arm920t-linux-gnueabi.cmake \
#         -DKLAVIX_HANDHELD=ON -DKLAVIX_CROSS_PREFIX=arm-linux-gnueabi- -DKLAVIX_SYSROOT=/path/to/root
# KLAVIX_CROSS_PREFIX: what precedes gcc, g++ and the other tools' names (also read from the
#   environment); KLAVIX_SYSROOT: the root holding the handheld's headers and libraries, SDL 1.2
#   with SDL_gfx, SDL_mixer and SDL_image among them (default: the compiler's own sysroot).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

# CMake reads this file again for each trial compile; these carry the choices over.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KLAVIX_CROSS_PREFIX KLAVIX_SYSROOT)

if(NOT DEFINED KLAVIX_CROSS_PREFIX)
  if(DEFINED ENV{KLAVIX_CROSS_PREFIX})
    set(KLAVIX_CROSS_PREFIX "$ENV{KLAVIX_CROSS_PREFIX}")
  else()
    set(KLAVIX_CROSS_PREFIX "arm-linux-gnueabi-")
  endif()
endif()
set(CMAKE_C_COMPILER "${KLAVIX_CROSS_PREFIX}gcc")
set(CMAKE_CXX_COMPILER "${KLAVIX_CROSS_PREFIX}g++")

# The handheld's processor: ARMv4T, no floating-point unit. (GCC notes where C++ argument passing
# changed in GCC 7.1; everything here is built by one compiler.)
set(CMAKE_C_FLAGS_INIT "-mcpu=arm920t -marm -mfloat-abi=soft")
set(CMAKE_CXX_FLAGS_INIT "-mcpu=arm920t -marm -mfloat-abi=soft -Wno-psabi")

# The compiler's target, which names the multiarch folders a Debian-style root keeps its
# libraries and pkg-config files in.
execute_process(COMMAND "${KLAVIX_CROSS_PREFIX}gcc" -dumpmachine
  OUTPUT_VARIABLE KLAVIX_CROSS_TARGET OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)

if(DEFINED KLAVIX_SYSROOT)
  # A relative root given with -D is taken from the folder cmake was started in.
  set(KLAVIX_SYSROOT "${KLAVIX_SYSROOT}" CACHE PATH "Root with the handheld's headers and libraries")
elseif(DEFINED ENV{KLAVIX_SYSROOT})
  set(KLAVIX_SYSROOT "$ENV{KLAVIX_SYSROOT}")
else()
  execute_process(COMMAND "${KLAVIX_CROSS_PREFIX}gcc" -print-sysroot
    OUTPUT_VARIABLE KLAVIX_SYSROOT OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  # A compiler whose root is the build machine's own (as Debian's cross compilers are) finds
  # the handheld's libraries in the multiarch folders instead.
  if(KLAVIX_SYSROOT STREQUAL "/")
    set(KLAVIX_SYSROOT "")
  endif()
endif()
if(KLAVIX_SYSROOT AND NOT IS_ABSOLUTE "${KLAVIX_SYSROOT}")
  get_filename_component(KLAVIX_SYSROOT "${KLAVIX_SYSROOT}" ABSOLUTE BASE_DIR "$ENV{PWD}")
endif()

if(KLAVIX_SYSROOT)
  set(CMAKE_SYSROOT "${KLAVIX_SYSROOT}")
  set(CMAKE_FIND_ROOT_PATH "${KLAVIX_SYSROOT}")
  # pkg-config must describe the handheld's libraries, never the build machine's; a Debian-style
  # root keeps them in the target's multiarch folder.
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "${KLAVIX_SYSROOT}")
  set(pc_dirs usr/lib/${KLAVIX_CROSS_TARGET}/pkgconfig usr/lib/pkgconfig usr/share/pkgconfig
    usr/local/lib/pkgconfig)
  list(TRANSFORM pc_dirs PREPEND "${KLAVIX_SYSROOT}/")
  string(REPLACE ";" ":" pc_dirs "${pc_dirs}")
  set(ENV{PKG_CONFIG_LIBDIR} "${pc_dirs}")
  unset(ENV{PKG_CONFIG_PATH})
else()
  # Without a sysroot: the toolchain's own pkg-config if it has one, else the multiarch
  # folders of the compiler's target.
  find_program(KLAVIX_CROSS_PKG_CONFIG "${KLAVIX_CROSS_PREFIX}pkg-config")
  if(KLAVIX_CROSS_PKG_CONFIG)
    set(PKG_CONFIG_EXECUTABLE "${KLAVIX_CROSS_PKG_CONFIG}" CACHE FILEPATH "pkg-config for the handheld")
  else()
    set(ENV{PKG_CONFIG_LIBDIR}
      "/usr/lib/${KLAVIX_CROSS_TARGET}/pkgconfig:/usr/${KLAVIX_CROSS_TARGET}/lib/pkgconfig")
    unset(ENV{PKG_CONFIG_PATH})
  endif()
endif()

# Programs come from the build machine; headers, libraries and packages from the handheld's root.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The build runs its asset programs (the default background and music); built for ARM, they
# run under user-mode QEMU when it is installed.
find_program(KLAVIX_QEMU_ARM qemu-arm)
if(KLAVIX_QEMU_ARM)
  if(KLAVIX_SYSROOT)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${KLAVIX_QEMU_ARM};-L;${KLAVIX_SYSROOT}")
  else()
    # The root the compiler's own C library lies under, for the dynamic loader and libraries.
    execute_process(COMMAND "${KLAVIX_CROSS_PREFIX}gcc" -print-file-name=libc.so.6
      OUTPUT_VARIABLE libc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    get_filename_component(libc_root "${libc}/../.." ABSOLUTE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${KLAVIX_QEMU_ARM};-L;${libc_root}")
  endif()
endif()
