# Fails when a unit under src/ includes a header of a higher layer.
#
#   cmake -DSOURCE_DIR=<tree with src/> -P CheckLayers.cmake
#       checks that tree;
#   cmake -DSOURCE_DIR=<fixture> -DEXPECTED=<file> -P CheckLayers.cmake
#       checks that the findings for the fixture are exactly the lines of <file> (in any
#       order), so the check itself is shown to catch what it should.
#
# Each folder of src/ is a layer; a unit may include headers of its own rank or lower.
# Files directly in src/ (the start-up registration, the umbrella header) are above all.
cmake_minimum_required(VERSION 3.25)

set(LAYER_RANKS
  platform=0
  canvas=1 filters=1
  panel=2
  engine=3
  chart=4 series=4
  export=5 import=5 store=5 functions=5
  editor=6
  qt=7)
set(TOP_RANK 100)

# The start-up hook: the component constructor and the class lookup by name make sure every
# layer's classes are registered (see src/Initialize.h). No other upward include is allowed.
set(ALLOWED_UPWARD_INCLUDES
  "platform/Component.cpp -> Initialize.h"
  "platform/TypeInfo.cpp -> Initialize.h")

# The rank of a path relative to src/ ("panel/PloPanel.h", "Initialize.h"), or an error
# finding when its folder has no layer.
function(layer_rank path out_rank out_error)
  set(${out_error} "" PARENT_SCOPE)
  if(NOT path MATCHES "/")
    set(${out_rank} ${TOP_RANK} PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "/.*" "" folder "${path}")
  foreach(entry ${LAYER_RANKS})
    if(entry MATCHES "^${folder}=([0-9]+)$")
      set(${out_rank} ${CMAKE_MATCH_1} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out_rank} ${TOP_RANK} PARENT_SCOPE)
  set(${out_error} "src/${folder}/ has no layer: add it to LAYER_RANKS in cmake/CheckLayers.cmake" PARENT_SCOPE)
endfunction()

# Every finding for the tree at `root`, one line each.
function(layer_findings root out_findings)
  set(findings "")
  file(GLOB_RECURSE units RELATIVE ${root}/src ${root}/src/*.h ${root}/src/*.cpp)
  list(SORT units)
  foreach(unit ${units})
    layer_rank("${unit}" unit_rank error)
    if(error)
      list(APPEND findings "${error}")
    endif()
    file(STRINGS ${root}/src/${unit} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
      # A bare name that is not in src/ itself is a sibling in the unit's own folder.
      if(NOT header MATCHES "/" AND NOT EXISTS ${root}/src/${header})
        get_filename_component(dir "${unit}" DIRECTORY)
        set(header "${dir}/${header}")
      endif()
      layer_rank("${header}" header_rank error)
      if(header_rank GREATER unit_rank AND NOT "${unit} -> ${header}" IN_LIST ALLOWED_UPWARD_INCLUDES)
        list(APPEND findings "src/${unit} includes ${header}, a higher layer")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES findings)
  set(${out_findings} "${findings}" PARENT_SCOPE)
endfunction()

file(REAL_PATH "${SOURCE_DIR}" root)
layer_findings(${root} findings)
if(DEFINED EXPECTED)
  file(STRINGS ${EXPECTED} expected)
  list(SORT expected)
  list(SORT findings)
  if(NOT findings STREQUAL expected)
    string(REPLACE ";" "\n  " found "${findings}")
    string(REPLACE ";" "\n  " wanted "${expected}")
    message(FATAL_ERROR "The layer check found:\n  ${found}\nbut should have found:\n  ${wanted}")
  endif()
elseif(findings)
  string(REPLACE ";" "\n  " found "${findings}")
  message(FATAL_ERROR "Units include headers of higher layers:\n  ${found}")
endif()
