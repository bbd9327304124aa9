# DEMO_SKIP: folders (relative to the repository root, e.g. "tests/archive") left out of the
# build; handy while a piece is half-written. Empty by default. What a skipped folder defines
# is missing for the others, so skipping a library also needs skipping its users.
set(DEMO_SKIP "" CACHE STRING "Folders to leave out of the build")

# demo_add_subdirs(dir ...): adds the folders (relative to the repository root) in the order
# given. A folder without a CMakeLists.txt is an error.
function(demo_add_subdirs)
  foreach(dir IN LISTS ARGN)
    if(NOT dir IN_LIST DEMO_SKIP)
      add_subdirectory(${PROJECT_SOURCE_DIR}/${dir} ${PROJECT_BINARY_DIR}/${dir})
    endif()
  endforeach()
endfunction()
