# Helpers that turn the folder layout into targets, so adding a source file needs no CMake edit.

# nordlys_module_at(name dir DEPS ... [EXCLUDE file.cpp ...]): library nordlys_<name> from dir/*.cpp
# less the excluded files. Include paths are from the project root: #include "pc/clock.h".
function(nordlys_module_at name dir)
  cmake_parse_arguments(M "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  foreach(excluded ${M_EXCLUDE})
    list(REMOVE_ITEM srcs ${CMAKE_SOURCE_DIR}/${dir}/${excluded})
  endforeach()
  add_library(nordlys_${name} STATIC ${srcs})
  target_include_directories(nordlys_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(nordlys_${name} PUBLIC ${M_DEPS})
endfunction()

function(nordlys_module name)
  nordlys_module_at(${name} ${name} ${ARGN})
endfunction()

# One precompiled header of the test framework, shared by every test program: most of a test
# file's compile time goes to those headers. Its target links what the test programs link, so
# the compile flags (and so the precompiled header) are the same for all of them.
function(nordlys_testpch)
  set(src ${CMAKE_BINARY_DIR}/testpch.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "// Compiles the shared precompiled header of the test programs.\n")
  endif()
  add_library(nordlys_testpch OBJECT ${src})
  target_link_libraries(nordlys_testpch PRIVATE ${ARGN} GTest::gtest GTest::gmock)
  target_precompile_headers(nordlys_testpch PRIVATE <gtest/gtest.h> <gmock/gmock.h>
                            <cstdint> <cstdio> <cstring> <string> <vector> <array> <filesystem>)
endfunction()

# nordlys_tests(folder DEPS ...): tests/<folder>/test_<x>.cpp becomes build/tests/test_<folder>_<x>.
function(nordlys_tests folder)
  cmake_parse_arguments(T "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/test_*.cpp)
  foreach(src ${srcs})
    get_filename_component(base ${src} NAME_WE)
    string(REGEX REPLACE "^test_" "" base ${base})
    set(t test_${folder}_${base})
    add_executable(${t} ${src})
    target_link_libraries(${t} PRIVATE ${T_DEPS} nordlys_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
    target_precompile_headers(${t} REUSE_FROM nordlys_testpch)
    set_target_properties(${t} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    gtest_discover_tests(${t} WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS ${folder})
  endforeach()
endfunction()

# nordlys_benches(folder DEPS ...): bench/<folder>/bench_<x>.cpp becomes build/bench/bench_<folder>_<x>.
# Built with everything, never run by the tests.
function(nordlys_benches folder)
  cmake_parse_arguments(B "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/${folder}/bench_*.cpp)
  foreach(src ${srcs})
    get_filename_component(base ${src} NAME_WE)
    string(REGEX REPLACE "^bench_" "" base ${base})
    set(b bench_${folder}_${base})
    add_executable(${b} ${src})
    target_link_libraries(${b} PRIVATE ${B_DEPS} benchmark::benchmark benchmark::benchmark_main)
    set_target_properties(${b} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  endforeach()
endfunction()

include(GoogleTest)
