# Run with cmake -P -DSOURCE_DIR=<sources> -DWORK_DIR=<folder> -DCXX=<compiler>:
# the test programs of the thread checker's build (ORBEX_TSAN) must start.
# Code chosen per processor through an ifunc resolver (GCC's target_clones or
# ifunc attributes) is called by the dynamic loader before the checker's
# runtime is set up, and the instrumented resolver crashes every program that
# links it before main. So no source may use them (testsupport/synthetic/
# ProcessorDispatch.h chooses at the first call instead), and a program built
# with the checker from the sequence generator's processor-dependent sources
# must start and run.

file(GLOB_RECURSE sources LIST_DIRECTORIES false "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.h")
set(resolvers "")
foreach(source IN LISTS sources)
  if(source MATCHES "/build[^/]*/")
    continue()
  endif()
  file(STRINGS "${source}" hits REGEX "target_clones[ ]*\\(|__attribute__[ ]*\\(\\([ ]*ifunc|gnu::ifunc")
  if(hits)
    string(APPEND resolvers "  ${source}\n")
  endif()
endforeach()
if(resolvers)
  message(FATAL_ERROR "sources dispatch through ifunc resolvers (choose with chooseForProcessor instead):\n"
                      "${resolvers}")
endif()

file(MAKE_DIRECTORY "${WORK_DIR}")
set(program "${WORK_DIR}/thread-checker-starts")
execute_process(
  COMMAND "${CXX}" -std=c++20 -O1 -g -fsanitize=thread -fno-omit-frame-pointer -ffp-contract=off
          "-I${SOURCE_DIR}" "${SOURCE_DIR}/cmake/tests/thread-checker-fixture/main.cpp"
          "${SOURCE_DIR}/testsupport/synthetic/MersenneTwister64.cpp"
          "${SOURCE_DIR}/testsupport/synthetic/NormalBatchSampler.cpp" -o "${program}"
  RESULT_VARIABLE failed ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "building the program with the thread checker failed:\n${errors}")
endif()
execute_process(COMMAND "${program}" RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "a program built with the thread checker did not start and run (${status}):\n"
                      "${output}${errors}")
endif()
message(STATUS "${output}")
