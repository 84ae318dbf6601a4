# Run with cmake -DSOURCE_DIR=<checkout> -P this file. Each fuzzer's run
# script sources scripts/fuzz-common.sh by a path relative to its own folder;
# fails when that path does not reach the file (a script moved to another
# depth, or copied from one).

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()
file(GLOB_RECURSE scripts RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/run*fuzzer.sh")
list(FILTER scripts INCLUDE REGEX "(^|/)fuzz/[^/]*$")
list(FILTER scripts EXCLUDE REGEX "^build")
if(NOT scripts)
  message(FATAL_ERROR "no fuzzer run script found under ${SOURCE_DIR}")
endif()
set(broken "")
foreach(script IN LISTS scripts)
  file(STRINGS "${SOURCE_DIR}/${script}" lines REGEX "^source ")
  string(REGEX MATCH "BASH_SOURCE\\[0\\]}\"\\)(/[^\"]*)\"" found "${lines}")
  get_filename_component(folder "${SOURCE_DIR}/${script}" DIRECTORY)
  if(NOT found OR NOT EXISTS "${folder}${CMAKE_MATCH_1}")
    list(APPEND broken "${script} (sources \"${CMAKE_MATCH_1}\")")
  endif()
endforeach()
if(broken)
  list(JOIN broken "\n  " text)
  message(FATAL_ERROR "fuzzer run scripts that miss scripts/fuzz-common.sh:\n  ${text}")
endif()
