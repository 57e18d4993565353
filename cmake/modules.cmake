# How the build keeps the layers apart. A module's headers are reachable only through its own
# target: the target publishes an include folder in the build tree that holds a link to its
# source folder alone, and no target has src/ itself as an include folder. So
# `#include "data/snippet.hpp"` compiles only in a target that depends on quillet_data, and an
# include that goes up or sideways fails with "No such file or directory" instead of adding an
# edge that nobody chose.

set(QUILLET_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include)

# quillet_publish_folder(target folder): `folder` is a path under src/ ("data", "backends/x11");
# its headers become includable as "<folder>/<name>.hpp" by the target and whoever links it.
function(quillet_publish_folder target folder)
  set(root ${QUILLET_INCLUDE_ROOT}/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  # A build folder from before a module's headers were published this way holds a real folder
  # of links there; it gives way to the one link.
  if(IS_DIRECTORY ${root}/${folder} AND NOT IS_SYMLINK ${root}/${folder})
    file(REMOVE_RECURSE ${root}/${folder})
  endif()
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  quillet_use_include_root(${target} ${root})
endfunction()

function(quillet_use_include_root target root)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# quillet_module(target folder [INTERFACE]): the library of one folder under src/, publishing
# that folder's headers, with the project's warnings. Its sources and dependencies are added
# by the folder's CMakeLists.txt.
function(quillet_module target folder)
  if(ARGN STREQUAL "INTERFACE")
    add_library(${target} INTERFACE)
  else()
    add_library(${target} STATIC)
    quillet_warnings(${target})
  endif()
  quillet_publish_folder(${target} ${folder})
endfunction()

# The layers, checked when the build is configured: a library may depend only on libraries of a
# lower layer, and only a backend may depend on a backend (the program and the tests put the
# backends behind the interfaces). So a dependency added to make an upward include compile
# fails here, not in review. quillet_layer(rank [BACKEND] targets...) places targets;
# quillet_check_layers() checks every placed target's direct dependencies.
function(quillet_layer rank)
  set(backend FALSE)
  foreach(target ${ARGN})
    if(target STREQUAL "BACKEND")
      set(backend TRUE)
    elseif(TARGET ${target})
      set_property(TARGET ${target} PROPERTY QUILLET_LAYER ${rank})
      set_property(TARGET ${target} PROPERTY QUILLET_BACKEND ${backend})
      set_property(GLOBAL APPEND PROPERTY QUILLET_LAYERED_TARGETS ${target})
    endif()
  endforeach()
endfunction()

function(quillet_check_layers)
  get_property(targets GLOBAL PROPERTY QUILLET_LAYERED_TARGETS)
  foreach(target ${targets})
    get_target_property(rank ${target} QUILLET_LAYER)
    get_target_property(backend ${target} QUILLET_BACKEND)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(dependencies ${target} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(dependencies ${target} LINK_LIBRARIES)
    endif()
    foreach(dependency ${dependencies})
      if(NOT TARGET ${dependency})
        continue()
      endif()
      get_target_property(dependency_rank ${dependency} QUILLET_LAYER)
      if(NOT dependency_rank AND NOT dependency_rank STREQUAL "0")
        continue()  # a library from outside the project
      endif()
      get_target_property(dependency_backend ${dependency} QUILLET_BACKEND)
      if(NOT dependency_rank LESS rank)
        message(FATAL_ERROR "${target} (layer ${rank}) must not depend on ${dependency} "
                            "(layer ${dependency_rank}): see docs/ARCHITECTURE.md")
      endif()
      if(dependency_backend AND NOT backend)
        message(FATAL_ERROR "${target} must not depend on the backend ${dependency}: only the "
                            "program and the tests choose backends (docs/ARCHITECTURE.md)")
      endif()
    endforeach()
  endforeach()
endfunction()
