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

# qx_clang_fuzzer(<target> TEST <test name> LABEL <test program> SEEDS <folder> RUNS <n> MAX_LEN <n>
#                 COMMENT <text> SOURCES <files>...)
# A libFuzzer program built with clang beside the main compiler, when clang and its fuzzer
# runtime are there, and a short run of it as a test. Each run starts from a fresh corpus
# seeded from SEEDS, so the test does not grow with what earlier runs found.
function(qx_clang_fuzzer target)
  cmake_parse_arguments(ARG "" "TEST;LABEL;SEEDS;RUNS;MAX_LEN;COMMENT" "SOURCES" ${ARGN})
  find_program(QX_CLANGXX NAMES clang++ clang++-14)
  if(NOT QX_CLANGXX)
    return()
  endif()
  if(NOT DEFINED CACHE{QX_CLANG_FUZZER_WORKS})
    set(probe ${CMAKE_BINARY_DIR}/fuzz_probe.cpp)
    file(WRITE ${probe} "#include <cstdint>\n#include <cstddef>\nextern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }\n")
    execute_process(COMMAND ${QX_CLANGXX} -fsanitize=fuzzer,address ${probe} -o ${CMAKE_BINARY_DIR}/fuzz_probe
                    RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
    if(probe_result EQUAL 0)
      set(QX_CLANG_FUZZER_WORKS ON CACHE INTERNAL "clang can build libFuzzer programs")
    else()
      set(QX_CLANG_FUZZER_WORKS OFF CACHE INTERNAL "clang can build libFuzzer programs")
    endif()
  endif()
  if(NOT QX_CLANG_FUZZER_WORKS)
    return()
  endif()
  set(fuzzer ${CMAKE_CURRENT_BINARY_DIR}/${target})
  add_custom_command(OUTPUT ${fuzzer}
    COMMAND ${QX_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
            -I${CMAKE_SOURCE_DIR} ${ARG_SOURCES} -o ${fuzzer}
    DEPENDS ${ARG_SOURCES}
    COMMENT "${ARG_COMMENT}")
  add_custom_target(${target}_build ALL DEPENDS ${fuzzer})
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${target}_corpus)
  add_test(NAME ${ARG_TEST}
    COMMAND sh -c "rm -rf '${corpus}' && mkdir -p '${corpus}' && exec '${fuzzer}' -runs=${ARG_RUNS} -seed=1 -max_len=${ARG_MAX_LEN} -artifact_prefix='${CMAKE_CURRENT_BINARY_DIR}/' '${corpus}' '${ARG_SEEDS}'"
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${ARG_TEST} PROPERTIES LABELS "${ARG_LABEL};fuzz" TIMEOUT 300)
endfunction()
