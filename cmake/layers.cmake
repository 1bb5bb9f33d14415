# Layers: one shared library per layer, which may use only the layers it names and theirs.
#
#   lumipage_layer(NAME DIRS dir... [EXCLUDE path...] [DEPENDS layer...] [LIBS PUBLIC|PRIVATE lib...]
#                  [INCLUDES_FROM library...])
#       makes lumipage_NAME from every .cpp under DIRS (minus EXCLUDE); INCLUDES_FROM names the
#       outside libraries whose headers its files may include (OpenCV, FFmpeg, SDL, SQLite,
#       libsodium: see check_layers.cmake); no other layer may;
#   lumipage_uses(TARGET layer...)
#       lets another target (an executable, a test) use those layers.
#
# The build enforces the order twice: a layer links only the layers below it, and every build
# first checks that no file includes a header of a layer above its own, nor one of an outside
# library its layer does not name (check_layers.cmake).
# Shared libraries keep an edit cheap: touching one .cpp relinks its layer only, and the
# executables that load it are not relinked.

set(LUMIPAGE_LAYER_TABLE "")

# The folders a layer's files may include from: its own and, through its dependencies, those
# of every layer below it.
function(lumipage_visible_dirs out)
  set(dirs "")
  foreach(layer IN LISTS ARGN)
    get_property(own GLOBAL PROPERTY LUMIPAGE_DIRS_${layer})
    get_property(below GLOBAL PROPERTY LUMIPAGE_VISIBLE_${layer})
    list(APPEND dirs ${own} ${below})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()

function(lumipage_layer name)
  cmake_parse_arguments(L "" "" "DIRS;EXCLUDE;DEPENDS;LIBS;INCLUDES_FROM" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS L_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  foreach(path IN LISTS L_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${path}(/|$)")
  endforeach()
  if(NOT sources)  # a layer still to come
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty_layer.cpp)
  endif()

  set(target lumipage_${name})
  add_library(${target} SHARED ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE lumipage_warnings)
  foreach(dep IN LISTS L_DEPENDS)
    target_link_libraries(${target} PUBLIC lumipage_${dep})
  endforeach()
  if(L_LIBS)
    target_link_libraries(${target} ${L_LIBS})
  endif()

  set_property(GLOBAL PROPERTY LUMIPAGE_DIRS_${name} ${L_DIRS})
  lumipage_visible_dirs(below ${L_DEPENDS})
  set_property(GLOBAL PROPERTY LUMIPAGE_VISIBLE_${name} ${below})
  # One row per layer for the include check: its folders, what it excludes, what it may see.
  string(REPLACE ";" "," own "${L_DIRS}")
  string(REPLACE ";" "," excluded "${L_EXCLUDE}")
  string(REPLACE ";" "," visible "${L_DIRS};${below}")
  string(REPLACE ";" "," libraries "${L_INCLUDES_FROM}")
  set_property(GLOBAL APPEND PROPERTY LUMIPAGE_LAYER_TABLE "${name}|${own}|${excluded}|${visible}|${libraries}")
endfunction()

function(lumipage_uses target)
  foreach(layer IN LISTS ARGN)
    target_link_libraries(${target} PRIVATE lumipage_${layer})
  endforeach()
  target_link_libraries(${target} PRIVATE lumipage_warnings)
endfunction()

# Call once every layer is declared: a check that runs first in every build.
function(lumipage_check_layers)
  get_property(table GLOBAL PROPERTY LUMIPAGE_LAYER_TABLE)
  string(REPLACE ";" "#" table "${table}")
  add_custom_target(check_layers ALL
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} "-DLAYERS=${table}"
            -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake
    COMMENT "Checking that no layer includes from a layer above it" VERBATIM)
endfunction()

# Tests and other folders that are not layers follow the same rule: `dirs` may include from
# themselves, `extra` folders, the layers named and the outside libraries named.
function(lumipage_check_folder name)
  cmake_parse_arguments(F "" "" "DIRS;EXTRA;LAYERS;INCLUDES_FROM" ${ARGN})
  lumipage_visible_dirs(visible ${F_LAYERS})
  string(REPLACE ";" "," own "${F_DIRS}")
  string(REPLACE ";" "," visible "${F_DIRS};${F_EXTRA};${visible}")
  string(REPLACE ";" "," libraries "${F_INCLUDES_FROM}")
  set_property(GLOBAL APPEND PROPERTY LUMIPAGE_LAYER_TABLE "${name}|${own}||${visible}|${libraries}")
endfunction()
