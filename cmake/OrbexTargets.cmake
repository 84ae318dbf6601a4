# Helpers that give every source folder the same shape:
#   <folder>/*.cpp          -> static library orbex_<name>
#   <folder>/tests/*.cpp    -> one GoogleTest program, its cases labelled <label>

# orbex_folder_library(<name> [DEPS <targets>...] [UNITY_SKIP <files>...])
# Builds the static library orbex_<name> from the .cpp files of the current
# folder, except a program's main.cpp. Headers are included by their path from
# the repository root. The files are compiled in batches like the tests' (see
# orbex_use_unity_build); UNITY_SKIP names files that must stay alone because
# their file-local names clash with a neighbour's.
function(orbex_folder_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;UNITY_SKIP" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  foreach(file IN LISTS ARG_UNITY_SKIP)
    set_source_files_properties(${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
  add_library(orbex_${name} STATIC ${sources})
  target_include_directories(orbex_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(orbex_${name} PUBLIC ${ARG_DEPS} Threads::Threads)
  if(ORBEX_LIBRARY_UNITY)
    orbex_use_unity_build(orbex_${name})
  endif()
  orbex_use_library_pch(orbex_${name})
endfunction()

# orbex_folder_tests(<label> [TARGET <name>] [DEPS <targets>...] [GUI]
#                    [UNITY_SKIP <files>...])
# Builds <label>_tests (or <name>, for a second folder under the same label)
# from tests/*.cpp of the current folder and registers each test case with
# ctest under the label. GUI tests need a display: the
# test command starts Xvfb, and the test support library fails them loudly
# when none can be had. Test files are compiled in batches (see
# orbex_discover_tests); UNITY_SKIP names files of tests/ that must stay alone
# because their file-local names clash with a neighbour's.
function(orbex_folder_tests label)
  if(NOT ORBEX_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "GUI" "TARGET" "DEPS;UNITY_SKIP" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  foreach(file IN LISTS ARG_UNITY_SKIP)
    set_source_files_properties(tests/${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
  if(NOT sources)
    return()
  endif()
  if(ARG_TARGET)
    set(target ${ARG_TARGET})
  else()
    set(target ${label}_tests)
    string(REPLACE "/" "_" target ${target})
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} orbex_testsupport GTest::gmock GTest::gtest)
  set(labels ${label})
  if(ARG_GUI)
    list(APPEND labels gui)
  endif()
  orbex_discover_tests(${target} ${labels})
endfunction()

# Mesa keeps the shaders it compiled in a cache under the home folder, and
# every test that starts the program has a private home: each one compiled the
# program's few hundred shaders again, several processor-seconds of software
# GL per test. The tests share one cache in the build folder instead; Mesa
# keys its entries by the driver and the shader, and writes them atomically,
# so tests running side by side may fill it together.
set(ORBEX_TEST_SHADER_CACHE "${CMAKE_BINARY_DIR}/test-shader-cache")
set(ORBEX_TEST_ENVIRONMENT "MESA_SHADER_CACHE_DIR=${ORBEX_TEST_SHADER_CACHE}")

# The first line of every report of the thread checker, AddressSanitizer,
# LeakSanitizer and UBSan (scripts/test.sh retries no test whose output has one).
set(ORBEX_SANITIZER_REPORTS "WARNING: ThreadSanitizer: ;ERROR: AddressSanitizer: ;ERROR: LeakSanitizer: ;SUMMARY: UndefinedBehaviorSanitizer: ")

# orbex_discover_tests(<target> <label>...)
# Registers each GoogleTest case of <target> with ctest under the labels.
function(orbex_discover_tests target)
  set(labels ${ARGN})
  orbex_compile_test_program(${target})
  math(EXPR timeout "300 * ${ORBEX_TEST_TIME_SCALE}")
  # Parameterised cases are named by index: their values print as raw bytes.
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 120
    NO_PRETTY_VALUES
    TEST_LIST ${target}_TESTS
    PROPERTIES TIMEOUT ${timeout})
  # Under a sanitizer a report fails its test even when the process exits
  # normally: the report of a program the test started (its output comes
  # with the test's), or of a check that goes on after reporting.
  set(sanitizer_reports "")
  if(ORBEX_SANITIZE OR ORBEX_TSAN)
    set(sanitizer_reports "\n                       FAIL_REGULAR_EXPRESSION \"${ORBEX_SANITIZER_REPORTS}\"")
  endif()
  # Labels are set once the cases are known: a list passed through
  # gtest_discover_tests' PROPERTIES would be split into separate words.
  set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
  file(WRITE ${label_file}
    "if(DEFINED ${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${labels}\"\n"
    "                       ENVIRONMENT \"${ORBEX_TEST_ENVIRONMENT}\"${sanitizer_reports})\n"
    "  set(orbex_cost_tests \${${target}_TESTS})\n"
    "  include(\"${PROJECT_SOURCE_DIR}/cmake/tests/TestCosts.cmake\")\n"
    "  set(orbex_shared_scans_folder \"${CMAKE_BINARY_DIR}/test-scans\")\n"
    "  include(\"${PROJECT_SOURCE_DIR}/cmake/tests/SharedScans.cmake\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
endfunction()

# Test units spend most of their time parsing the same headers: each test
# program compiles its files in batches of eight.
option(ORBEX_TEST_UNITY "Compile test programs in batches of eight files" ON)
# The optimiser takes about three quarters of a test unit's compile time (the
# code the assertion macros expand to), while a test waits mostly on the
# libraries it calls: the test programs' own files compile at -Og, the
# lightest level that still optimises (a sixth less than -O1, which took a
# quarter less than the build's level), and the libraries keep the build's
# level. Without contraction or fast-math every level computes the same
# floating-point results, so a test sees the same numbers. Empty: the build's
# level.
set(ORBEX_TEST_OPTIMISATION -Og CACHE STRING "Optimisation flag of the test programs' own files (empty: the build's level)")
function(orbex_compile_test_program target)
  target_compile_options(${target} PRIVATE ${ORBEX_TEST_OPTIMISATION})
  orbex_use_test_program_pch(${target})
  if(ORBEX_TEST_UNITY)
    orbex_use_unity_build(${target})
  endif()
endfunction()

# A cold build spends most of its time parsing the same headers (the standard
# library, TooN, Qt) once per file. Batches of eight files of one target are
# compiled as one unit, which parses them once per batch; eight keeps enough
# units for two cores and a unit small enough to rebuild after an edit.
# A file-local name (static function, anonymous namespace, using-directive)
# that clashes with one in a neighbouring file breaks the batch: rename it,
# or put the file in the target's UNITY_SKIP list. Such a name can also hide,
# without a word from the compiler, one that a later file of the batch takes
# from a using-directive (a constant of the same name with another value): the
# tests of the later file then fail in one batch size and pass in another. Files with their own
# compile definitions (version stamps, keys) stay alone by themselves.
# A batch size of 0 puts all files of a target into one unit: building so
# once shows every clash, whatever batches later file additions make.
option(ORBEX_LIBRARY_UNITY "Compile the folder libraries in batches of eight files" ON)
set(ORBEX_UNITY_BATCH_SIZE 8 CACHE STRING "Files per batch of a unity build (0: one batch per target)")
# GCC warns about a class holding a member of a file-local type unless the
# class is defined in the file being compiled; in a batch, every file is an
# included one, so the warning would fire on classes that never leave it.
function(orbex_use_unity_build target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ORBEX_UNITY_BATCH_SIZE})
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()
