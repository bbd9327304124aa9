enable_testing()
include(GoogleTest)

# demo_test(NAME name SOURCES a.cpp ... LIBS lib ... [LABEL unit|gl|e2e] [ENV VAR=value ...]
#           [DEFINES NAME=value ...] [DEPENDS target ...] [TIMEOUT seconds])
# One GoogleTest executable; its cases are registered with CTest individually. DEPENDS names
# the programs the test runs, built before it.
# Tests labelled gl or e2e are left out of the sanitizer build (DEMO_UNIT_ONLY).
function(demo_test)
  cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS;ENV;DEFINES;DEPENDS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(DEMO_UNIT_ONLY AND NOT T_LABEL STREQUAL "unit")
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${T_NAME} PRIVATE
    DEMO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    DEMO_SHARED_DIR="${PROJECT_SOURCE_DIR}/../shared"
    DEMO_BINARY_DIR="${PROJECT_BINARY_DIR}"
    ${T_DEFINES})
  if(T_DEPENDS)
    add_dependencies(${T_NAME} ${T_DEPENDS})
  endif()
  set(env ${T_ENV})
  if(T_LABEL STREQUAL "gl")
    list(APPEND env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy)
  endif()
  gtest_discover_tests(${T_NAME}
    PROPERTIES LABELS ${T_LABEL} ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT}
    DISCOVERY_TIMEOUT 60)
endfunction()

# demo_fuzz(NAME name SOURCES a.cpp ... LIBS lib ... CORPUS dir ...)
# A libFuzzer target and a CTest case (label fuzz) that runs it for DEMO_FUZZ_SECONDS on a
# scratch copy of its seed corpus folders.
set(DEMO_FUZZ_SECONDS 30 CACHE STRING "Length of each fuzz target's CI run")
function(demo_fuzz)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS;CORPUS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}-corpus)
  # New inputs go to the scratch folder (the first); the seed folders are only read.
  set(seeds "")
  foreach(dir IN LISTS F_CORPUS)
    string(APPEND seeds " '${dir}'")
  endforeach()
  add_test(NAME ${F_NAME}
    COMMAND sh -c "rm -rf '${work}' && mkdir -p '${work}' && $<TARGET_FILE:${F_NAME}> -max_total_time=${DEMO_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 '${work}'${seeds}")
  set_tests_properties(${F_NAME} PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()
