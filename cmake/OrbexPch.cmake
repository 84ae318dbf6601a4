# Precompiled headers shared by the folder libraries and the test programs.
#
# After the optimiser, a cold build spends most of its time parsing the same
# system headers (the standard library, Qt, GoogleTest) once per unit. Each
# kind of target below shares one precompiled copy of them (REUSE_FROM), so
# they are parsed a few times per build instead of once per unit.
#
# The kinds differ in what decides a precompiled header's validity: the
# optimisation level (libraries keep the build's, the tests' own files
# ORBEX_TEST_OPTIMISATION), position-independent code (every kind compiles
# with -fPIC, which Qt asks for) and the sanitizers (global options, the same
# for all). GCC checks the rest itself: a unit whose definitions or options
# do not fit the header (QT_WIDGETS_LIB undefined in a file, another target
# architecture) parses the headers as text, which costs time, never a
# result.
#
# Only headers that emit no code of their own are precompiled: a unit that
# did not include one of them compiles to the same instructions with it.
# Hence no <iostream> (each unit would gain a stream initialiser) and no TooN,
# which includes it.
#
# Clang refuses a precompiled header built with other options instead of
# falling back to the text; the fuzzer builds add their own options to some
# libraries, so the shared headers are GCC's only.

option(ORBEX_PCH "Share precompiled standard, Qt and GoogleTest headers among the libraries and the tests" ON)
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(ORBEX_PCH OFF)
endif()

set(ORBEX_PCH_STANDARD_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <cstddef> <cstdint> <cstdio>
  <cstdlib> <cstring> <deque> <exception> <filesystem> <fstream> <functional> <limits> <map> <memory>
  <mutex> <optional> <set> <sstream> <stdexcept> <string> <string_view> <thread> <tuple>
  <type_traits> <unordered_map> <utility> <vector>)
set(ORBEX_PCH_QT_HEADERS
  <QByteArray> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap> <QMetaType> <QObject> <QPointer>
  <QString> <QStringList> <QVariant> <QVector>)
set(ORBEX_PCH_TEST_HEADERS <gtest/gtest.h>)

# orbex_use_library_pch(<target>) / orbex_use_test_program_pch(<target>)
# Marks a folder library or a test program for the shared headers; which of
# them it gets is decided once every target is known (a target's Qt may come
# from a dependency linked later).
function(orbex_use_library_pch target)
  set_property(GLOBAL APPEND PROPERTY ORBEX_PCH_LIBRARY_TARGETS ${target})
endfunction()

function(orbex_use_test_program_pch target)
  set_property(GLOBAL APPEND PROPERTY ORBEX_PCH_TEST_TARGETS ${target})
endfunction()

# Whether the usage requirements of <target> carry Qt Core's headers: a Qt
# module (each links Qt5::Core), or a target whose interface links one. A
# static library's private links ($<LINK_ONLY:...>) pass on no headers. Qt's
# imported targets are known only in the folders that found them, so they
# are told by name.
function(_orbex_interface_sees_qt target out)
  get_property(known GLOBAL PROPERTY _ORBEX_INTERFACE_SEES_QT_${target} SET)
  if(known)
    get_property(result GLOBAL PROPERTY _ORBEX_INTERFACE_SEES_QT_${target})
    set(${out} ${result} PARENT_SCOPE)
    return()
  endif()
  # Marked before the walk, so a cycle of interfaces ends.
  set_property(GLOBAL PROPERTY _ORBEX_INTERFACE_SEES_QT_${target} OFF)
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  _orbex_links_see_qt(result ${interface})
  set_property(GLOBAL PROPERTY _ORBEX_INTERFACE_SEES_QT_${target} ${result})
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(_orbex_links_see_qt out)
  foreach(dependency IN LISTS ARGN)
    if(dependency MATCHES "^Qt5::")
      set(${out} ON PARENT_SCOPE)
      return()
    endif()
    if(dependency MATCHES "^\\$<" OR NOT TARGET ${dependency})
      continue()
    endif()
    get_target_property(aliased ${dependency} ALIASED_TARGET)
    if(aliased)
      set(dependency ${aliased})
    endif()
    _orbex_interface_sees_qt(${dependency} sees_qt)
    if(sees_qt)
      set(${out} ON PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} OFF PARENT_SCOPE)
endfunction()

# One object library per kind builds the header the others reuse.
function(_orbex_pch_host name)
  cmake_parse_arguments(ARG "" "" "HEADERS;LINKS;OPTIONS" ${ARGN})
  set(anchor ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
  file(CONFIGURE OUTPUT ${anchor}
       CONTENT "// Compiled only to build the precompiled header its kind of target shares.\n")
  add_library(${name} OBJECT ${anchor})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  target_compile_options(${name} PRIVATE -fPIC ${ARG_OPTIONS})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

function(_orbex_reuse_pch target host)
  target_precompile_headers(${target} REUSE_FROM ${host})
  target_compile_options(${target} PRIVATE -fPIC)
endfunction()

# Called once, after the last folder: builds the hosts that some target
# needs and points every marked target at its kind's header.
function(orbex_assign_precompiled_headers)
  if(NOT ORBEX_PCH)
    return()
  endif()
  get_property(libraries GLOBAL PROPERTY ORBEX_PCH_LIBRARY_TARGETS)
  get_property(tests GLOBAL PROPERTY ORBEX_PCH_TEST_TARGETS)
  foreach(target IN LISTS libraries tests)
    get_target_property(links ${target} LINK_LIBRARIES)
    _orbex_links_see_qt(sees_qt ${links})
    if(target IN_LIST tests)
      set(kind test)
    else()
      set(kind library)
    endif()
    if(sees_qt)
      string(APPEND kind _qt)
    endif()
    list(APPEND targets_of_${kind} ${target})
  endforeach()

  foreach(kind library library_qt test test_qt)
    if(NOT targets_of_${kind})
      continue()
    endif()
    set(headers ${ORBEX_PCH_STANDARD_HEADERS})
    set(links "")
    set(options "")
    if(kind MATCHES "^test")
      list(APPEND headers ${ORBEX_PCH_TEST_HEADERS})
      list(APPEND links GTest::gtest)
      list(APPEND options ${ORBEX_TEST_OPTIMISATION})
    endif()
    if(kind MATCHES "_qt$")
      find_package(Qt5 COMPONENTS Core REQUIRED)
      list(APPEND headers ${ORBEX_PCH_QT_HEADERS})
      list(APPEND links Qt5::Core)
    endif()
    _orbex_pch_host(orbex_pch_${kind} HEADERS ${headers} LINKS ${links} OPTIONS ${options})
    foreach(target IN LISTS targets_of_${kind})
      _orbex_reuse_pch(${target} orbex_pch_${kind})
    endforeach()
  endforeach()
endfunction()
