# Refreshes translation sources from the program's texts:
#
#   cmake -DLUPDATE=<lupdate> -DSOURCE_ROOT=<repository> -DLIST_FILE=<file>
#         -DTS_FILES=<a.ts;b.ts;...> -P UpdateTranslations.cmake
#
# lupdate reads every document and script of the interface (qml/, without its
# tests) and every native source that marks a text for translation (tr,
# QT_TR_NOOP, QT_TRANSLATE_NOOP, QCoreApplication::translate) in the source
# folders of cmake/Layers.txt. The native files are chosen by their content
# each time this runs, so a text marked in a file that had none before is
# found without a new configure. Includes resolve from the repository root,
# as the compiler's do, so lupdate knows the class of every `X::method` and
# files a tr() text under the context the running code looks it up in.
# Texts that are gone are dropped (-no-obsolete): the files hold what the
# program can show, nothing else.
#
# The build's update_translations target runs this on qml/languages/; the
# translations test runs it on copies to see whether the files are stale.

foreach(required LUPDATE SOURCE_ROOT LIST_FILE TS_FILES)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "UpdateTranslations.cmake needs -D${required}=...")
  endif()
endforeach()

# The documents and scripts of the interface.
file(GLOB_RECURSE documents LIST_DIRECTORIES false
  ${SOURCE_ROOT}/qml/*.qml ${SOURCE_ROOT}/qml/*.js)
list(FILTER documents EXCLUDE REGEX "/tests/")

# The top folders of the layer list hold every native source of the program.
file(STRINGS ${SOURCE_ROOT}/cmake/Layers.txt layer_lines REGEX "^[a-z]")
set(top_folders)
foreach(layer ${layer_lines})
  string(REGEX REPLACE "/.*" "" top "${layer}")
  list(APPEND top_folders ${top})
endforeach()
list(REMOVE_DUPLICATES top_folders)
set(native_globs)
foreach(top ${top_folders})
  list(APPEND native_globs ${SOURCE_ROOT}/${top}/*.cpp ${SOURCE_ROOT}/${top}/*.h)
endforeach()
file(GLOB_RECURSE natives LIST_DIRECTORIES false ${native_globs})
list(FILTER natives EXCLUDE REGEX "/tests/")
set(translated_natives)
foreach(native ${natives})
  file(STRINGS ${native} marks LIMIT_COUNT 1
       REGEX "(^|[^A-Za-z0-9_.>])(tr|QT_TR_NOOP|QT_TR_N_NOOP|QT_TRANSLATE_NOOP|QT_TRANSLATE_NOOP3)[ ]*\\(|::translate[ ]*\\(")
  if(marks)
    list(APPEND translated_natives ${native})
  endif()
endforeach()

set(inputs ${documents} ${translated_natives})
list(SORT inputs)
string(REPLACE ";" "\n" input_lines "${inputs}")
file(WRITE ${LIST_FILE} "${input_lines}\n")

execute_process(
  COMMAND ${LUPDATE} -silent -no-obsolete -locations none -extensions qml,js,cpp,h
          -I ${SOURCE_ROOT} @${LIST_FILE} -ts ${TS_FILES}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${status})")
endif()
