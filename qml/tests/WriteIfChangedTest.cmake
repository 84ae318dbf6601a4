# Run with cmake -P: checks that orbex_write_if_changed leaves a file holding
# the wanted bytes untouched (its dependants are then not rebuilt) and
# rewrites it when any byte differs, line ends included.
include(${CMAKE_CURRENT_LIST_DIR}/../ResourceTrees.cmake)

set(work "${CMAKE_CURRENT_BINARY_DIR}/write_if_changed_test")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
set(file "${work}/list.info")

# Gives the file a modification time long past, so a rewrite shows.
function(age_file)
  execute_process(COMMAND touch -d "2001-01-01 00:00:00" "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot set the modification time of ${file}")
  endif()
endfunction()

function(expect_bytes expected what)
  file(READ "${file}" actual HEX)
  string(HEX "${expected}" expected_hex)
  if(NOT actual STREQUAL expected_hex)
    message(FATAL_ERROR "${what}: the file holds ${actual}, expected ${expected_hex}")
  endif()
endfunction()

# expect_write(<content> <rewritten: TRUE/FALSE> <what>)
function(expect_write content rewritten what)
  age_file()
  orbex_write_if_changed("${file}" "${content}")
  file(TIMESTAMP "${file}" year "%Y" UTC)
  if(rewritten AND year STREQUAL "2001")
    message(FATAL_ERROR "${what}: the file was not rewritten")
  elseif(NOT rewritten AND NOT year STREQUAL "2001")
    message(FATAL_ERROR "${what}: the file was rewritten although it held the same bytes")
  endif()
  expect_bytes("${content}" "${what}")
endfunction()

set(crlf "\"Qt\"\r\n{\r\n    license \"LGPL-3.0\"\r\n}\r\n")
set(lf "\"Qt\"\n{\n    license \"LGPL-3.0\"\n}\n")

orbex_write_if_changed("${file}" "${crlf}")
expect_bytes("${crlf}" "a new file")
expect_write("${crlf}" FALSE "the same CR LF text again")
expect_write("${lf}" TRUE "the same text with LF line ends")
expect_write("${lf}" FALSE "the same LF text again")
expect_write("${lf}x" TRUE "one more byte")
file(REMOVE_RECURSE "${work}")
