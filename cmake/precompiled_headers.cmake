# Precompiled headers (GCC): the standard library, GoogleTest and Qt headers that most of our
# files include are parsed once per build instead of once per file.
#
# Four small object libraries each precompile one set of headers ("kinds"):
#   std      the standard library headers            every target without Qt or GoogleTest
#   gtest    std + GoogleTest                         the test programs without Qt
#   qt       std + the common Qt Widgets headers      the Qt libraries and programs
#   qt_test  qt + GoogleTest                          the window tests
# captools_precompile_all() (called once, at the end of the top-level CMakeLists.txt) gives every
# target of the tree the kind that matches what it links, so a new target needs nothing.
# The precompiled header is only valid for files compiled with the same flags as its object
# library (GCC checks, and -Winvalid-pch, an error in our presets, reports a mismatch), which is
# why the kind follows the libraries whose usage requirements add flags (Qt: -fPIC and its
# macros; GoogleTest: its macros).
#
# Every file loads its precompiled header, which costs time in proportion to its size: the sets
# hold the headers that many files include, not every header some file includes. A target with
# the property DISABLE_PRECOMPILE_HEADERS gets none.
#
# CAPTOOLS_PCH=OFF compiles every file on its own includes (scripts/package.sh does, which also
# shows that no file relies on the precompiled headers for an include it lacks).

option(CAPTOOLS_PCH "Precompile the standard, GoogleTest and Qt headers most files include" ON)

set(captools_pch_std_headers
  <algorithm> <array> <atomic> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
  <functional> <map> <memory> <mutex> <optional> <span> <string> <string_view> <utility>
  <vector>)
set(captools_pch_gtest_headers <gtest/gtest.h>)
set(captools_pch_qt_headers
  <QApplication> <QColor> <QImage> <QKeyEvent> <QLabel> <QMouseEvent> <QObject> <QPainter>
  <QPixmap> <QString> <QTimer> <QWidget>)

function(captools_pch_enabled out)
  if(CAPTOOLS_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()

# captools_add_pch_host(<kind> HEADERS <header>... LIBS <library>...)
# The object library that precompiles <kind>'s headers with the flags <library>... bring.
function(captools_add_pch_host kind)
  captools_pch_enabled(enabled)
  if(NOT enabled)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "HEADERS;LIBS")
  set(host captools_pch_${kind})
  add_library(${host} OBJECT EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/pch_host.cpp)
  target_link_libraries(${host} PRIVATE ${arg_LIBS} captools_warnings)
  target_precompile_headers(${host} PRIVATE ${arg_HEADERS})
endfunction()

# The libraries <target> links, with those their usage requirements pass on (not the ones a
# static library only links: they add no compile flags).
function(captools_pch_linked target out)
  set(seen "")
  get_target_property(queue ${target} LINK_LIBRARIES)
  if(NOT queue)
    set(queue "")
  endif()
  while(queue)
    list(POP_FRONT queue item)
    if(item MATCHES "^\\$<" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(TARGET ${item})
      get_target_property(aliased ${item} ALIASED_TARGET)
      if(aliased)
        list(APPEND queue ${aliased})
      endif()
      get_target_property(next ${item} INTERFACE_LINK_LIBRARIES)
      if(next)
        list(APPEND queue ${next})
      endif()
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(captools_pch_kind target out)
  captools_pch_linked(${target} linked)
  set(qt OFF)
  set(widgets OFF)
  set(gtest OFF)
  foreach(item ${linked})
    if(item MATCHES "^Qt6::")
      set(qt ON)
    endif()
    if(item STREQUAL "Qt6::Widgets")
      set(widgets ON)
    endif()
    if(item MATCHES "^GTest::")
      set(gtest ON)
    endif()
  endforeach()
  set(kind "")
  if(widgets AND gtest)
    set(kind qt_test)
  elseif(widgets)
    set(kind qt)
  elseif(qt)
    set(kind "")  # Qt without its widgets (a build tool): not worth a kind of its own
  elseif(gtest)
    set(kind gtest)
  else()
    set(kind std)
  endif()
  set(${out} ${kind} PARENT_SCOPE)
endfunction()

# Whether <target> compiles any of our own C++ files (not only generated ones, such as the
# object library of a Qt resource file).
function(captools_pch_has_own_sources target out)
  set(result OFF)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  foreach(source ${sources})
    if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${source})
      set(source ${dir}/${source})
    endif()
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${source} NORMALIZE generated)
    if(NOT generated)
      set(result ON)
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(captools_pch_targets_in dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    captools_pch_targets_in(${subdir} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(captools_precompile_all)
  captools_pch_enabled(enabled)
  if(NOT enabled)
    return()
  endif()
  captools_pch_targets_in(${PROJECT_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$"
       OR target MATCHES "^captools_pch_")
      continue()
    endif()
    get_target_property(disabled ${target} DISABLE_PRECOMPILE_HEADERS)
    if(disabled)
      continue()
    endif()
    captools_pch_has_own_sources(${target} own)
    captools_pch_kind(${target} kind)
    if(own AND kind AND TARGET captools_pch_${kind})
      target_precompile_headers(${target} REUSE_FROM captools_pch_${kind})
    endif()
  endforeach()
endfunction()
