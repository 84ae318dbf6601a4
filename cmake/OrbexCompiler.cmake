# Compiler settings shared by every target.
#
# Many numeric results of the engine are specified bit for bit, so the
# floating-point model stays strict: no contraction into FMA, no fast-math,
# no host-specific instruction sets.

find_program(ORBEX_CCACHE ccache)
if(ORBEX_CCACHE)
  # The cache may serve units built with a precompiled header only when told
  # to ignore the header's definitions and time macros.
  set(ORBEX_CCACHE_LAUNCHER env CCACHE_SLOPPINESS=pch_defines,time_macros ${ORBEX_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${ORBEX_CCACHE_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ORBEX_CCACHE_LAUNCHER})
endif()

# Debug information is about a third of the compile time of a cold build; the
# CI build, which nobody steps through, leaves it out.
option(ORBEX_DEBUG_INFO "Compile with debug information" ON)
if(ORBEX_DEBUG_INFO)
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g")
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -g")
else()
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2")
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2")
endif()

add_compile_options(
  -Wall -Wextra
  -ffp-contract=off
)
# No absolute paths of the checkout in any flag: with CCACHE_BASEDIR, clones
# in other folders then share the compiler cache.

if(ORBEX_SANITIZE AND ORBEX_TSAN)
  message(FATAL_ERROR "ORBEX_SANITIZE and ORBEX_TSAN cannot be combined")
endif()
if(ORBEX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
# Test time limits are multiplied by this; the thread checker slows our
# code by five to fifteen times.
set(ORBEX_TEST_TIME_SCALE 1)
if(ORBEX_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  set(ORBEX_TEST_TIME_SCALE 4)
endif()

# The default linker takes about five times the CPU of gold on our test
# programs, which are linked from large static libraries and are many; gold
# comes with binutils, so every build machine has it. ORBEX_LINKER=default
# keeps the compiler's choice.
set(ORBEX_LINKER gold CACHE STRING "Linker passed to -fuse-ld (default: the compiler's own)")
if(NOT ORBEX_LINKER STREQUAL "default")
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=${ORBEX_LINKER} ORBEX_LINKER_WORKS_${ORBEX_LINKER})
  if(ORBEX_LINKER_WORKS_${ORBEX_LINKER})
    add_link_options(-fuse-ld=${ORBEX_LINKER})
  else()
    message(STATUS "Linker ${ORBEX_LINKER} not usable; linking with the compiler's default")
  endif()
endif()

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
