# Run with cmake -P this file: the folder-order check, run on a small tree of
# its own (layering-fixture/), must fail and name exactly its two breaks: an
# include that runs up, and a folder missing from the order. A test that
# includes the test support above it is no break.

set(fixture "${CMAKE_CURRENT_LIST_DIR}/layering-fixture")
execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${fixture} -DLAYERS=${fixture}/Layers.txt
                        -P "${CMAKE_CURRENT_LIST_DIR}/LayeringIsKept.cmake"
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with an upward include:\n${output}${errors}")
endif()
string(REGEX MATCHALL "layering: [^\n]*" reported "${errors}")
set(expected
    "layering: extra/ has a CMakeLists.txt but no place in ${fixture}/Layers.txt"
    "layering: low/Low.h: includes high/High.h, but high/ stands above low/")
if(NOT reported STREQUAL expected)
  string(REPLACE ";" "\n" reported "${reported}")
  string(REPLACE ";" "\n" expected "${expected}")
  message(FATAL_ERROR "the check reported\n${reported}\ninstead of\n${expected}")
endif()
