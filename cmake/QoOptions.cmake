# Build options shared by every target.

option(QO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QO_TSAN "Build with ThreadSanitizer (not together with QO_SANITIZE)" OFF)
option(QO_BUILD_BENCHMARKS "Build the Google Benchmark programs under bench/" ON)
option(QO_WERROR "Treat warnings as errors" OFF)
# Unity builds: each library and test program compiles its sources in batches
# of QO_UNITY_BATCH_SIZE files, one translation unit a batch, so the headers
# they share are parsed and their inline code generated once a batch instead
# of once a file. Names at file scope (anonymous namespaces, static helpers)
# must therefore differ between the files of one target; -DQO_UNITY=OFF builds
# every file on its own again.
option(QO_UNITY "Compile the sources of each target in batches (unity build)" ON)
set(QO_UNITY_BATCH_SIZE 8 CACHE STRING "Source files a unity batch holds")
# Test programs' own sources are mostly test macros: in optimised builds they
# are compiled with this level instead of the build type's, which costs about
# half as much to compile; the libraries they test keep the build type's.
set(QO_TEST_OPTIMIZATION -Og CACHE STRING
  "Optimisation flag for test programs' own sources in optimised builds (empty: the build type's)")

# Each test program's tests in one process (one CTest test a program) instead
# of one process a test: on two processors the unit tests take a quarter of
# the time, most of which went into starting processes (docs/testing.md).
# The CI and sanitizer trees use it; the default tree keeps one CTest test a
# test, so that `ctest -R` picks single tests.
option(QO_TESTS_WHOLE_PROGRAMS "Run each unit-test program whole as one CTest test" OFF)

if(QO_SANITIZE AND QO_TSAN)
  message(FATAL_ERROR "QO_SANITIZE and QO_TSAN cannot be combined")
endif()

# lld links our programs (test programs with their debug information are the
# largest) for about a quarter of the default linker's CPU time.
option(QO_USE_LLD "Link with lld when it is installed" ON)
find_program(QO_LLD ld.lld)
if(QO_USE_LLD AND QO_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Linked programs keep their debug information compressed (zlib, which gdb,
# addr2line and the sanitizers' symbolizer read). The test and bench programs
# of a default tree then take about half the disk (13 GB down to 6.9 GB) for
# about 15 s more of a full relink on 15 cores.
option(QO_COMPRESS_DEBUG "Compress the debug sections of linked programs" ON)
if(QO_COMPRESS_DEBUG)
  add_link_options(-Wl,--compress-debug-sections=zlib)
endif()

# The test programs' sources all begin with GoogleTest's header, about 1.3
# of a batch's 3.4 CPU-seconds; with this the header is compiled once for
# every test program and each batch loads it. GCC's precompiled headers are
# not the same bytes from one build to the next, so a batch that uses one
# never hits the compiler cache of another tree: the CI and sanitizer trees,
# which CI builds from a fresh clone, use it; the default tree does not.
option(QO_TEST_PCH "Test programs share one precompiled GoogleTest header" OFF)

find_program(QO_CCACHE ccache)
if(QO_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${QO_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${QO_CCACHE})
  if(QO_TEST_PCH)
    # The cache takes a compile that uses a precompiled header only with
    # these checks relaxed.
    find_program(QO_ENV_TOOL env REQUIRED)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${QO_ENV_TOOL} CCACHE_SLOPPINESS=pch_defines,time_macros ${QO_CCACHE})
  endif()
endif()

# Applied to our own targets through qo_apply_warnings(); third-party headers
# are included as SYSTEM so their warnings stay out of the way.
# Four-character codes ('KWIN', 'appl') are multi-character literals, as the
# Mac interfaces write them.
set(QO_WARNING_FLAGS -Wall -Wextra -Wno-multichar)
if(QO_WERROR)
  list(APPEND QO_WARNING_FLAGS -Werror)
endif()

# The undefined-behaviour checks on every pointer use (null, alignment) keep
# a record of the place and the type for each use in the program's data: in
# the unoptimised test programs, which link most of the engine, they came to
# 140 MB of data and a third of the code of each, and the sanitizer tree to
# 20 GB. A null pointer read or written is reported by the address sanitizer
# all the same (a fault at address 0, with its stack), and the processor reads
# unaligned data; so the two are left out unless QO_UBSAN_LEAVE_OUT is emptied,
# except in the libraries that read outside data (packs, catalogs, XML,
# models, images, shader bytecode, effect and X files, physics packfiles,
# clips, sound banks, presentations), which keep every check: an offset read
# from a file is where an unaligned or null pointer comes from.
set(QO_UBSAN_LEAVE_OUT null,alignment CACHE STRING
  "Undefined-behaviour checks the sanitizer build leaves out (empty: none)")
set(QO_UBSAN_EVERY_CHECK jov_core jov_xml jov_defs jov_assets jov_schemas platform_xml
  platform_shader_bytecode platform_shaders platform_extras_xfile platform_extras_effect
  qo_havok morvek_model anim_core tonvel qo_macos_cgimage ui_runtime_kernel)
# Puts the left-out checks back in the libraries that read outside data; run
# once every target exists.
function(qo_apply_reader_checks)
  if(QO_SANITIZE AND QO_UBSAN_LEAVE_OUT)
    foreach(target IN LISTS QO_UBSAN_EVERY_CHECK)
      if(TARGET ${target})
        target_compile_options(${target} PRIVATE -fsanitize=${QO_UBSAN_LEAVE_OUT})
      endif()
    endforeach()
  endif()
endfunction()
if(QO_SANITIZE)
  # GCC's "undefined" leaves out float-cast-overflow: a NaN or out-of-range
  # float converted to an integer would pass unreported, so it is named, and
  # like the rest of the group a report ends the test.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined,float-cast-overflow)
  if(QO_UBSAN_LEAVE_OUT)
    add_compile_options(-fno-sanitize=${QO_UBSAN_LEAVE_OUT})
  endif()
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()
if(QO_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(QO_SANITIZE OR QO_TSAN)
  # The sanitizer trees are debug builds, and unoptimised instrumented code
  # made their tests the longest part of a CI run: the program-driven rows run
  # the whole game, whose code is all in the libraries and the program. Those
  # are compiled with this level (every access the optimised code still
  # makes is checked; one it removes as unused is not); the test programs'
  # own sources, which are most of the compiling and little of the running,
  # stay unoptimised. Empty: everything unoptimised.
  set(QO_SANITIZE_OPTIMIZATION -O1 CACHE STRING
    "Optimisation of the sanitizer build's libraries and programs (not its test programs)")
  if(QO_SANITIZE_OPTIMIZATION)
    add_compile_options($<$<NOT:$<BOOL:$<TARGET_PROPERTY:QO_TEST_PROGRAM>>>:${QO_SANITIZE_OPTIMIZATION}>)
  endif()
endif()
# Instrumented code holds a pointer-laden record for every check it makes
# (its source place, the types it compares); in a position-independent
# program each such pointer is also a relocation for the loader, which alone
# took a quarter of every sanitizer test program (115 MB of 450). Those
# programs are linked at a fixed address instead: with their debug sections
# compressed they take 37 % less disk (a sanitizer tree had grown to 32 GB,
# more than a build machine's disk had room for beside the normal tree).
if(QO_SANITIZE OR QO_TSAN)
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()
# A sanitizer report needs each frame's function, file and line, which the
# line tables and function records of -g1 give; the types and variables of a
# full -g are for a debugger. Every test program repeats the debug records of
# the libraries it links, and with them in full the sanitizer tree outgrew a
# build machine's disk (a CI run stopped on a full disk linking it). Set
# QO_SANITIZE_DEBUG to -g to debug a sanitizer build.
set(QO_SANITIZE_DEBUG -g1 CACHE STRING
  "Debug-information flag of sanitizer builds (after the build type's -g)")
if((QO_SANITIZE OR QO_TSAN) AND QO_SANITIZE_DEBUG)
  add_compile_options(${QO_SANITIZE_DEBUG})
endif()
