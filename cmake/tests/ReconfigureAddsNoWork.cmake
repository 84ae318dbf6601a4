# Run with cmake -P -DBUILD_DIR=<build folder> -DNINJA=<ninja>: configuring a
# build folder whose sources did not change since its last configure must not
# add any build step (scripts/run.sh configures at every start, and a file
# rewritten with the same content would relink the programs each time). The
# steps already pending, in a tree not built since, stay allowed.

# ninja -n on build.ninja itself stops at the manifest check, which a tree with
# globbed sources always shows as pending; read through a file that includes
# build.ninja, which no step builds, so the dry run lists the real steps.
set(manifest "${BUILD_DIR}/CMakeFiles/dry-run.ninja")
file(WRITE "${manifest}" "include build.ninja\n")

function(configure)
  execute_process(COMMAND "${CMAKE_COMMAND}" "${BUILD_DIR}"
                  OUTPUT_QUIET ERROR_VARIABLE errors RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "configuring ${BUILD_DIR} failed: ${errors}")
  endif()
endfunction()

# The steps that ninja would run now, without their "[i/n] " counters.
function(pending_steps out_var)
  execute_process(COMMAND "${NINJA}" -C "${BUILD_DIR}" -f "${manifest}" -n
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "ninja -n failed in ${BUILD_DIR}: ${errors}")
  endif()
  string(REGEX REPLACE "\\[[0-9]+/[0-9]+\\] " "" output "${output}")
  string(REGEX REPLACE "ninja: [^\n]*\n" "" output "${output}")
  set(${out_var} "${output}" PARENT_SCOPE)
endfunction()

pending_steps(before)
configure()
pending_steps(after)
file(REMOVE "${manifest}")
if(NOT after STREQUAL before)
  message(FATAL_ERROR "configuring again added build steps.\nBefore:\n${before}\nAfter:\n${after}")
endif()
