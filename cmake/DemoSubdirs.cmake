# DEMO_SKIP: folders (relative to the repository root, e.g. "tests/archive") left out of the
# build; handy while a piece is half-written. Empty by default. What a skipped folder defines
# is missing for the others, so skipping a library also needs skipping its users.
set(DEMO_SKIP "" CACHE STRING "Folders to leave out of the build")

# demo_add_subdirs(WHEN <bool> dir ...): adds the folders (relative to the repository root)
# in the order given when <bool> is true. A listed folder without a CMakeLists.txt is an
# error; so is a folder with one that no list names (see demo_check_subdirs).
function(demo_add_subdirs)
  cmake_parse_arguments(S "" "WHEN" "" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY DEMO_LISTED_SUBDIRS ${S_UNPARSED_ARGUMENTS})
  if(NOT S_WHEN)
    return()
  endif()
  foreach(dir IN LISTS S_UNPARSED_ARGUMENTS)
    if(NOT dir IN_LIST DEMO_SKIP)
      add_subdirectory(${PROJECT_SOURCE_DIR}/${dir} ${PROJECT_BINARY_DIR}/${dir})
    endif()
  endforeach()
endfunction()

# Every folder one or two levels down that has a CMakeLists.txt must be listed, or be the
# child of a listed folder (which adds it itself).
function(demo_check_subdirs)
  get_property(listed GLOBAL PROPERTY DEMO_LISTED_SUBDIRS)
  file(GLOB found RELATIVE ${PROJECT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/*/CMakeLists.txt ${PROJECT_SOURCE_DIR}/*/*/CMakeLists.txt)
  foreach(file IN LISTS found)
    get_filename_component(dir ${file} DIRECTORY)
    get_filename_component(parent ${dir} DIRECTORY)
    if(dir MATCHES "^build" OR dir IN_LIST listed OR (parent AND parent IN_LIST listed))
      continue()
    endif()
    message(FATAL_ERROR "${dir} has a CMakeLists.txt but is in no list of the top-level CMakeLists.txt")
  endforeach()
endfunction()
