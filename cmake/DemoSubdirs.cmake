# DEMO_SKIP: folders (relative to the repository root, e.g. "tests/archive") left out of the
# build; handy while a piece is half-written. Empty by default.
set(DEMO_SKIP "" CACHE STRING "Folders to leave out of the build")

# Adds every subfolder of the current folder that has a CMakeLists.txt, in name order.
function(demo_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  file(RELATIVE_PATH here ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt
       AND NOT "${here}/${child}" IN_LIST DEMO_SKIP)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
