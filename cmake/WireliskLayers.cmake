# The program's layers as CMake targets. Each folder of sources becomes one static library that
# links only the layers below it. A folder's headers are seen through a view in the build tree
# (one symbolic link per header) that only the library and the targets linking it have on their
# include path, so including a header of a layer one does not link fails to compile.

# Folders that hold sources but are not layers: the executables, the tests and tools around them.
set(WIRELISK_NOT_LAYERS app/main.cpp cli/main.cpp capture/helper/main.cpp tests bench fuzz examples cmake include scripts packaging)

# wirelisk_layer(<folder> [LINKS <targets>...] [SOURCES_EXCLUDE <regex>])
# Defines the library wirelisk_<folder with / as _> from <folder>/*.cpp.
function(wirelisk_layer folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SOURCES_EXCLUDE" "LINKS")
  string(REPLACE "/" "_" flat "${folder}")
  set(target wirelisk_${flat})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  if(arg_SOURCES_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${arg_SOURCES_EXCLUDE}")
  endif()

  # Rebuilt on every configure so a removed header's link goes too.
  set(view ${CMAKE_BINARY_DIR}/layers/${flat})
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view}/${folder})
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${view}/${folder}/${name} SYMBOLIC)
  endforeach()

  add_library(${target} STATIC ${sources} ${headers})
  target_include_directories(${target} PUBLIC ${view})
  target_link_libraries(${target} PUBLIC ${arg_LINKS})
  target_compile_options(${target} PRIVATE ${WIRELISK_WARNINGS})
  set_property(GLOBAL APPEND PROPERTY WIRELISK_LAYER_FOLDERS ${folder})
endfunction()

# Fails the configure when a folder with sources is neither a layer nor one of the known others,
# so a new folder cannot be left out of the build (or its tests out of the test run).
function(wirelisk_check_every_folder_is_built)
  get_property(layers GLOBAL PROPERTY WIRELISK_LAYER_FOLDERS)
  file(GLOB tops RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/*)
  set(missing "")
  foreach(top IN LISTS tops)
    if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${top} OR top IN_LIST WIRELISK_NOT_LAYERS OR top MATCHES "^(build.*|\\..*)$")
      continue()
    endif()
    file(GLOB_RECURSE files RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${top}/*.cpp ${CMAKE_SOURCE_DIR}/${top}/*.h)
    foreach(rel IN LISTS files)
      get_filename_component(dir ${rel} DIRECTORY)
      # Without the widget layer (sanitizer builds) the ui folders and app/ are not built.
      if(NOT WIRELISK_GUI AND (dir MATCHES "(^|/)ui$" OR top STREQUAL "app"))
        continue()
      endif()
      if(NOT dir IN_LIST layers AND NOT rel IN_LIST WIRELISK_NOT_LAYERS)
        list(APPEND missing ${rel})
      endif()
    endforeach()
  endforeach()
  if(missing)
    list(JOIN missing "\n  " text)
    message(FATAL_ERROR "Sources outside every layer (add the folder with wirelisk_layer):\n  ${text}")
  endif()
endfunction()
