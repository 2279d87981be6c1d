# Helpers that keep each folder's CMakeLists.txt to one or two lines.

# qx_library(<name> [DEPS <targets>...])
# A static library of the .cpp files in the current folder (not its sub-folders).
# A folder with headers only becomes an interface library.
function(qx_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(sources)
    add_library(${name} STATIC ${sources} ${headers})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# qx_test(<name> [DEPS <targets>...])
# One GoogleTest program of the .cpp files below the current folder, except Bench*.cpp.
# Each test case is registered with ctest. Tests find their fixtures through QX_SOURCE_DIR.
# RESOURCE_LOCK names a shared thing (the sound server, say) whose tests must not run together.
function(qx_test name)
  cmake_parse_arguments(ARG "" "RESOURCE_LOCK" "DEPS;LABELS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/Bench[^/]*\\.cpp$")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    QX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    QX_BINARY_DIR="${CMAKE_BINARY_DIR}"
    QX_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/Tests/Fixtures")
  set(labels ${name} ${ARG_LABELS})
  string(REPLACE ";" "\\;" labels "${labels}")
  set(properties LABELS "${labels}")
  if(ARG_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${properties})
endfunction()

# qx_benchmark(<name> [DEPS <targets>...])
# One Google Benchmark program of the Bench*.cpp files below the current folder. Not a test.
function(qx_benchmark name)
  if(NOT QX_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Bench*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(${name} PRIVATE QX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()
