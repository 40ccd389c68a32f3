# Helpers for our own targets: one library per subsystem folder, its tests in
# a tests/ folder beside it.

# ThreadSanitizer's options for every test: the suppressions of the
# libraries that are not built with it.
set(QO_TSAN_OPTIONS "suppressions=${CMAKE_CURRENT_LIST_DIR}/tsan.supp")

# Environment every test runs in: off-screen windows, no modal dialogs, no
# sound card, and nothing written to the user's real folders.
set(QO_TEST_ENVIRONMENT
  "SDL_VIDEODRIVER=offscreen"
  "SDL_AUDIODRIVER=dummy"
  "QEL_NONINTERACTIVE=1"
  "ALSOFT_DRIVERS=null"
  "LIBGL_ALWAYS_SOFTWARE=1"
  "UBSAN_OPTIONS=print_stacktrace=1"
  "ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0"
  "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0"
  "TSAN_OPTIONS=${QO_TSAN_OPTIONS}")
# The leak checker stops every thread at exit to scan it; the software GL
# driver's rasteriser threads, still winding down then, can crash that scan.
# Sanitizer runs draw on the calling thread instead. The checker's record of
# dynamically loaded libraries' thread-local blocks (intercept_tls_get_addr,
# above) can hold a bogus range once the GL driver is loaded, and scanning it
# crashed at exit too; that record is off.
#
# Outside the sanitizers each program's rasteriser keeps two threads: ctest
# runs as many tests as there are cores, and with the driver's default of a
# thread per core every program that draws would start that many more, so a
# full run kept hundreds of threads runnable on a handful of cores and the
# programs' frame tests crawled. The pictures do not depend on the count.
if(QO_SANITIZE)
  list(APPEND QO_TEST_ENVIRONMENT "LP_NUM_THREADS=0")
else()
  list(APPEND QO_TEST_ENVIRONMENT "LP_NUM_THREADS=2")
endif()

# Targets whose files still share names at file scope (helpers, constants and
# types of the same name in anonymous namespaces, or a using-directive that
# makes another file's names ambiguous); they build file by file until the
# names differ.
set(QO_UNITY_EXCLUDED
  game_schemas)

# Unity batches for a target of ours (QO_UNITY).
function(qo_apply_unity target)
  if(QO_UNITY AND NOT target IN_LIST QO_UNITY_EXCLUDED)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${QO_UNITY_BATCH_SIZE})
    # The compiler reports a class deriving from a type in an anonymous
    # namespace only outside the main file, as if it were in a header; in a
    # batch every source but the first looks like that (a test fixture in an
    # anonymous namespace, for one).
    target_compile_options(${target} PRIVATE $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>>:-Wno-subobject-linkage>)
    # A batch includes its sources by their full path, so __FILE__ would name
    # the checkout and no other checkout could reuse the compiler cache's
    # results; it names the source by its path in the tree instead.
    target_compile_options(${target} PRIVATE "-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=")
  endif()
endfunction()

function(qo_apply_warnings target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:${QO_WARNING_FLAGS}>
    $<$<COMPILE_LANGUAGE:C>:${QO_WARNING_FLAGS}>)
endfunction()

# qo_add_library(<name> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [INCLUDE_DIRS ...])
function(qo_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS;INCLUDE_DIRS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  qo_apply_warnings(${name})
  qo_apply_unity(${name})
  # Our headers are included by their path from the top of the tree
  # ("JovTech/Core/LibJOV/NameCrc.h"); INCLUDE_DIRS adds folders of headers
  # that stand for a system interface (<windows.h>, <CoreFoundation/...>).
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_INCLUDE_DIRS)
    target_include_directories(${name} PUBLIC ${ARG_INCLUDE_DIRS})
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  set_property(GLOBAL APPEND PROPERTY QO_LIBRARIES ${name})
endfunction()

# qo_write_layer_links(<file>): after every folder is added, each of our
# libraries' links to another of ours, as "<library> <folder> <linked
# library> <folder>" lines (folders from the top of the tree), for the layer
# check.
function(qo_write_layer_links file)
  get_property(libraries GLOBAL PROPERTY QO_LIBRARIES)
  set(text "")
  foreach(lib IN LISTS libraries)
    get_target_property(dir ${lib} SOURCE_DIR)
    file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${dir})
    get_target_property(linked ${lib} LINK_LIBRARIES)
    if(NOT linked)
      continue()
    endif()
    foreach(dep IN LISTS linked)
      if(dep IN_LIST libraries)
        get_target_property(depdir ${dep} SOURCE_DIR)
        file(RELATIVE_PATH depdir ${PROJECT_SOURCE_DIR} ${depdir})
        string(APPEND text "${lib} ${dir} ${dep} ${depdir}\n")
      endif()
    endforeach()
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()

# The target whose precompiled GoogleTest header every test program loads
# (QO_TEST_PCH): made with the test programs' own options, so that each of
# them can use it.
function(qo_add_test_pch)
  if(TARGET qo_test_pch)
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/qo_test_pch.cpp)
  file(WRITE ${source} "// The test programs' precompiled header is made with this target's options.\n")
  add_library(qo_test_pch OBJECT ${source})
  qo_apply_test_options(qo_test_pch)
  target_link_libraries(qo_test_pch PRIVATE GTest::gtest GTest::gmock Threads::Threads)
  target_precompile_headers(qo_test_pch PRIVATE <gtest/gtest.h>)
endfunction()

# What a test program's own sources are compiled with; the shared header's
# target takes the same, so that every test program can load it.
function(qo_apply_test_options target)
  set_target_properties(${target} PROPERTIES QO_TEST_PROGRAM ON)
  qo_apply_warnings(${target})
  if(QO_TEST_OPTIMIZATION)
    target_compile_options(${target} PRIVATE
      $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:${QO_TEST_OPTIMIZATION}>)
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  if(QO_TEST_PCH)
    # SDL's compile flags define _REENTRANT for the programs that link it,
    # and a header is only used under the macros it was made with: every
    # test program defines it (the C library reads it only below the level
    # that _GNU_SOURCE already selects).
    target_compile_definitions(${target} PRIVATE _REENTRANT)
  endif()
endfunction()

# qo_add_test(<name> SOURCES ... LIBS ... [TEST_PREFIX <prefix>] [TIMEOUT <s>]
#             [ONE_BY_ONE] [TSAN_NO_LOCK_ORDER]):
# a GoogleTest program whose tests CTest discovers one by one. TEST_PREFIX
# keeps the CTest names apart when two programs run the same test sources;
# TIMEOUT is each test's limit in seconds (300 unless given). With
# QO_TESTS_WHOLE_PROGRAMS the program is one CTest test that runs all its
# tests in one process, unless it is ONE_BY_ONE (tests that each start the
# whole game, which CTest should spread over the processors).
# TSAN_NO_LOCK_ORDER runs the program with ThreadSanitizer's lock-order
# detector off: in a program that makes window after window, device after
# device and shader after shader, the GL driver and the LLVM under it come to
# hold more locks at once, as the sanitizer sees them, than the detector can
# track (64), and it stops the program (run whole, as the sanitizer trees run
# them, every program that makes devices in test after test gets there). Its
# race detection stays on; the game's program rows, each a process of its
# own, and the programs that draw nothing keep the detector.
function(qo_add_test name)
  cmake_parse_arguments(ARG "ONE_BY_ONE;TSAN_NO_LOCK_ORDER" "TEST_PREFIX;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  qo_apply_test_options(${name})
  qo_apply_unity(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  if(QO_TEST_PCH)
    qo_add_test_pch()
    target_precompile_headers(${name} REUSE_FROM qo_test_pch)
  endif()
  # The environment goes in through env(1) as the tests' launcher: a list
  # given to gtest_discover_tests as the ENVIRONMENT property loses every
  # entry but the first.
  find_program(QO_ENV_TOOL env REQUIRED)
  set(environment ${QO_TEST_ENVIRONMENT} QO_TEST_NAME=${name})
  if(ARG_TSAN_NO_LOCK_ORDER)
    list(APPEND environment "TSAN_OPTIONS=${QO_TSAN_OPTIONS}:detect_deadlocks=0")   # the later one counts
  endif()
  set_target_properties(${name} PROPERTIES
    CROSSCOMPILING_EMULATOR "${QO_ENV_TOOL};${environment}")
  if(QO_TESTS_WHOLE_PROGRAMS AND NOT ARG_ONE_BY_ONE)
    # Disabled tests stay out, as CTest leaves them out one by one (they are
    # the entry points other tests start as child processes); the limit is
    # the whole program's, so at least 20 minutes.
    set(limit ${ARG_TIMEOUT})
    if(limit LESS 1200)
      set(limit 1200)
    endif()
    add_test(NAME ${ARG_TEST_PREFIX}${name}
      COMMAND ${QO_ENV_TOOL} ${environment}
        $<TARGET_FILE:${name}>
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${ARG_TEST_PREFIX}${name} PROPERTIES TIMEOUT ${limit})
    return()
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${ARG_TEST_PREFIX}"
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

# qo_add_benchmark(<name> SOURCES ... LIBS ...): built with the tree, run by hand.
function(qo_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  qo_apply_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

macro(qo_add_subdirectory_if_present dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endmacro()
