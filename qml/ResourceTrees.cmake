# Helpers that describe the interface's three resource trees as .qrc files.
#
# The trees mix files kept in the repository (documents, HTML, SVG drawings,
# translation sources) with files made at build time (PNG icons, compiled
# translations, the font taken from the system). A generated .qrc names every
# file by its absolute path and gives it its resource path as alias, so the
# documents see one namespace whatever produced a file.

# orbex_qrc_add(<list-var> <resource-path> <file>)
# Appends one "alias=file" entry to the list.
function(orbex_qrc_add list_var resource_path file)
  set(entries ${${list_var}})
  list(APPEND entries "${resource_path}=${file}")
  set(${list_var} ${entries} PARENT_SCOPE)
endfunction()

# orbex_qrc_add_sources(<list-var> <base-dir> <resource-prefix> <glob>...)
# Appends every file under <base-dir> matching the globs, with its path below
# <base-dir> (after <resource-prefix>) as resource path.
function(orbex_qrc_add_sources list_var base_dir prefix)
  set(entries ${${list_var}})
  set(patterns)
  foreach(glob ${ARGN})
    list(APPEND patterns "${base_dir}/${glob}")
  endforeach()
  file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false ${patterns})
  list(SORT files)
  foreach(file ${files})
    file(RELATIVE_PATH relative "${base_dir}" "${file}")
    list(APPEND entries "${prefix}${relative}=${file}")
  endforeach()
  set(${list_var} ${entries} PARENT_SCOPE)
endfunction()

# orbex_write_qrc(<qrc-file> <entries>...)
# Writes the .qrc; it is rewritten only when its content changes, so an
# unchanged tree does not rebuild its resource blob.
function(orbex_write_qrc qrc_file)
  set(body "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n")
  foreach(entry ${ARGN})
    string(FIND "${entry}" "=" split)
    string(SUBSTRING "${entry}" 0 ${split} alias)
    math(EXPR start "${split} + 1")
    string(SUBSTRING "${entry}" ${start} -1 file)
    string(APPEND body "  <file alias=\"${alias}\">${file}</file>\n")
  endforeach()
  string(APPEND body "</qresource>\n</RCC>\n")
  orbex_write_if_changed("${qrc_file}" "${body}")
endfunction()

# orbex_write_if_changed(<file> <content>)
# Writes the content byte for byte (line ends included) unless the file
# already holds it, so that dependants are not rebuilt needlessly. The bytes
# are compared in hexadecimal: file(READ) as text drops the CR of CR LF, so a
# file with CR LF line ends would never compare equal and would be rewritten,
# and everything built from it rebuilt, at every configure.
function(orbex_write_if_changed file content)
  if(EXISTS "${file}")
    file(READ "${file}" existing HEX)
    string(HEX "${content}" wanted)
    if(existing STREQUAL wanted)
      return()
    endif()
  endif()
  file(WRITE "${file}" "${content}")
endfunction()
