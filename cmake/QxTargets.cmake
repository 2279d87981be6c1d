# Helpers that keep each folder's CMakeLists.txt to one or two lines.

# The command in front of a test that is not a test program (a Python or shell test): it runs
# the test in a mount namespace of its own with QX_TEST_TMPDIR covered by a tmpfs, as every test
# program runs, so that what the test leaves in its temporary folder goes with it however it ends.
set(QX_OWN_NAMESPACE python3 ${CMAKE_CURRENT_LIST_DIR}/../Tests/Support/own_namespace.py)

# qx_library(<name> [DEPS <targets>...])
# A static library of the .cpp files in the current folder (not its sub-folders).
# A folder with headers only becomes an interface library.
# In the QX_SANITIZE build it has a twin, <name>_unsanitized, built only for a program that runs
# inside the card tests' kernel (see qx_runs_in_test_kernel).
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
  if(QX_SANITIZE)
    qx_unsanitized_names(twin_deps ${ARG_DEPS})
    if(sources)
      add_library(${name}_unsanitized STATIC EXCLUDE_FROM_ALL ${sources} ${headers})
      target_link_libraries(${name}_unsanitized PUBLIC ${twin_deps})
      set_target_properties(${name}_unsanitized PROPERTIES QX_UNSANITIZED ON)
    else()
      add_library(${name}_unsanitized INTERFACE)
      target_link_libraries(${name}_unsanitized INTERFACE ${twin_deps})
    endif()
  endif()
endfunction()

# qx_unsanitized_names(<variable> <targets>...)
# The unsanitized twins of the targets: every target named without "::" is one of the project's
# libraries; a package's target (Threads::Threads, PkgConfig::GIO, ...) stays as it is.
function(qx_unsanitized_names variable)
  set(names)
  foreach(target IN LISTS ARGN)
    if(target MATCHES "::")
      list(APPEND names ${target})
    else()
      list(APPEND names ${target}_unsanitized)
    endif()
  endforeach()
  set(${variable} ${names} PARENT_SCOPE)
endfunction()

# qx_runs_in_test_kernel(<target> [DEPS <targets>...])
# A program, or a library preloaded into one, that runs inside the user-mode Linux kernel of the
# card tests (Tests/Card/uml_run.py), linked with DEPS (as qx_library takes them).
# AddressSanitizer cannot lay out its shadow memory in that kernel's address space, so in the
# QX_SANITIZE build the target and the project's libraries among DEPS are built without the
# sanitizers (their _unsanitized twins); the host-side tests run the same code sanitized. In any
# other build this only links DEPS.
function(qx_runs_in_test_kernel target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  set(deps ${ARG_DEPS})
  if(QX_SANITIZE)
    qx_unsanitized_names(deps ${ARG_DEPS})
    set_target_properties(${target} PROPERTIES QX_UNSANITIZED ON)
  endif()
  target_link_libraries(${target} PRIVATE ${deps})
endfunction()

# The cost ctest gives a test of a program under a RESOURCE_LOCK before it has measured one: above
# every other test's, so that the chain of locked tests starts at once (see qx_test).
set(QX_LOCKED_TEST_COST 100000)

# qx_test(<name> [DEPS <targets>...])
# One GoogleTest program of the .cpp files below the current folder, except Bench*.cpp.
# Each test case is registered with ctest, which runs it as a process of its own; every program
# enters a mount namespace of its own as it starts (Tests/Support/OwnMountNamespace.cpp), so the
# volumes a test mounts go with its process. Tests find their fixtures through QX_SOURCE_DIR.
# RESOURCE_LOCK names a shared thing (the sound server, say) whose tests must not run together.
# FULL_LEAK_STACKS: the program writes PDF files, whose leak reports need whole stacks (see
# cmake/lsan-suppressions.txt).
# IN_TEST_KERNEL: the sources (with what they need) of the tests that start their program again
# inside the card tests' kernel, as QX_IN_TEST_KERNEL_PROGRAM names it: the test program itself,
# or in the QX_SANITIZE build <name>_unsanitized, a program of those sources alone built without
# the sanitizers (see qx_runs_in_test_kernel).
function(qx_test name)
  cmake_parse_arguments(ARG "FULL_LEAK_STACKS" "RESOURCE_LOCK" "DEPS;LABELS;IN_TEST_KERNEL" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/Bench[^/]*\\.cpp$")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(programs ${name})
  set(in_kernel ${name})
  if(ARG_IN_TEST_KERNEL AND QX_SANITIZE)
    set(in_kernel ${name}_unsanitized)
    list(APPEND programs ${in_kernel})
    add_executable(${in_kernel} ${ARG_IN_TEST_KERNEL})
    target_link_libraries(${in_kernel} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
    qx_runs_in_test_kernel(${in_kernel} DEPS ${ARG_DEPS})
    add_dependencies(${name} ${in_kernel})
  endif()
  foreach(program IN LISTS programs)
    if(program STREQUAL in_kernel AND NOT program STREQUAL name)
      # Compiled without the sanitizers, which the shared objects and headers have.
      target_sources(${program} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Support/OwnMountNamespace.cpp)
    else()
      target_link_libraries(${program} PRIVATE qx_test_support)
      target_precompile_headers(${program} REUSE_FROM qx_test_support)
    endif()
    target_compile_definitions(${program} PRIVATE
      QX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      QX_BINARY_DIR="${CMAKE_BINARY_DIR}"
      QX_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/Tests/Fixtures")
    if(ARG_IN_TEST_KERNEL)
      target_compile_definitions(${program} PRIVATE QX_IN_TEST_KERNEL_PROGRAM="$<TARGET_FILE:${in_kernel}>")
    endif()
  endforeach()
  set(labels ${name} ${ARG_LABELS})
  string(REPLACE ";" "\\;" labels "${labels}")
  set(properties LABELS "${labels}")
  if(ARG_RESOURCE_LOCK)
    # The tests that share a lock run one after another, the longest chain of the run: ctest
    # takes the costliest first, so each slot that frees goes to the next of them while the
    # other slots take the rest, and a run with no costs measured yet does not leave the chain
    # to the end.
    list(APPEND properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK} COST ${QX_LOCKED_TEST_COST})
  endif()
  if(QX_TSAN)
    # A report fails the test; only libpulse's own races are suppressed.
    list(APPEND properties ENVIRONMENT
         "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/tsan-suppressions.txt halt_on_error=1 exitcode=66")
  endif()
  if(QX_SANITIZE)
    # A leak fails the test; only the system libraries' own are suppressed (the programs read
    # cmake/lsan-suppressions.txt themselves). The toolkit's accessibility bridge, which the tests
    # never use, is left out: its lost strings show in the leak checker's stacks as GLib's alone,
    # which no line could suppress without hiding ours.
    list(APPEND properties ENVIRONMENT_MODIFICATION "NO_AT_BRIDGE=set:1")
    if(ARG_FULL_LEAK_STACKS)
      list(APPEND properties ENVIRONMENT "${QX_FULL_LEAK_STACKS}")
    endif()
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

# qx_clang_fuzzer(<target> TEST <test name> LABEL <test program> RUNS <n> MAX_LEN <n> COMMENT <text>
#                 [SEEDS <folder>] [SEED_TOOL <command>...] [ENTRY <function>]
#                 [LINK_TARGETS <static libraries>...] [LIBRARIES <files or flags>...] SOURCES <files>...)
# A libFuzzer program built with clang beside the main compiler, whatever that is, and a short
# run of it as a test (label "fuzz"). Each run starts from a fresh corpus seeded from SEEDS, or
# from the files SEED_TOOL writes into the folder named by its last argument, so the test does
# not grow with what earlier runs found. A run ends after RUNS inputs or 200 s, whichever comes
# first, well inside the test's limit: a loaded machine tries fewer inputs but never fails it. ENTRY names the fuzz function of a source shared with
# a test program, `int <function>(const std::uint8_t*, std::size_t)`, which cmake/FuzzEntry.cpp
# hands to libFuzzer; without it a source defines LLVMFuzzerTestOneInput itself. The parts under
# test are SOURCES, compiled with the fuzzer's coverage; LINK_TARGETS are libraries of this
# build linked as the main compiler made them, for what the parts under test merely call.
# Without clang and its fuzzer runtime the programs are left out, unless QX_FUZZ asks for them:
# then configuring stops with an error.
#
# The sources are compiled a batch of one folder's at a time (one at a time without
# QX_UNITY_BUILD), so the build runs the batches side by side, and the fuzzers of one folder share
# the batches they have in common: a single command that compiled them all ran alone on one core
# for minutes after the rest of a build was done. Sources see QX_FUZZER_BUILD; only
# the entry's own object is told ENTRY. Line tables are all the debug information the sanitizers'
# reports need for file and line, and full information made the compiles four times as long.
function(qx_clang_fuzzer target)
  cmake_parse_arguments(ARG "" "TEST;LABEL;SEEDS;RUNS;MAX_LEN;COMMENT;ENTRY" "SOURCES;SEED_TOOL;LIBRARIES;LINK_TARGETS" ${ARGN})
  find_program(QX_CLANGXX NAMES clang++ clang++-19 clang++-18 clang++-17 clang++-16 clang++-15 clang++-14)
  if(QX_CLANGXX AND NOT DEFINED CACHE{QX_CLANG_FUZZER_WORKS})
    set(probe ${CMAKE_BINARY_DIR}/fuzz_probe.cpp)
    file(WRITE ${probe} "#include <cstdint>\n#include <cstddef>\nextern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }\n")
    execute_process(COMMAND ${QX_CLANGXX} -fsanitize=fuzzer,address,undefined ${probe} -o ${CMAKE_BINARY_DIR}/fuzz_probe
                    RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
    if(probe_result EQUAL 0)
      set(QX_CLANG_FUZZER_WORKS ON CACHE INTERNAL "clang can build libFuzzer programs")
    else()
      set(QX_CLANG_FUZZER_WORKS OFF CACHE INTERNAL "clang can build libFuzzer programs")
    endif()
  endif()
  if(NOT QX_CLANGXX OR NOT QX_CLANG_FUZZER_WORKS)
    if(QX_FUZZ)
      message(FATAL_ERROR "QX_FUZZ needs clang++ with its libFuzzer runtime (clang and libclang-rt-dev "
                          "or the clang package of the distribution) to build ${target}; none was found "
                          "or it could not build a fuzzer")
    endif()
    return()
  endif()
  set(compile ${QX_CCACHE} ${QX_CLANGXX} -std=c++20 -gline-tables-only -O1
      -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
      -DQX_FUZZER_BUILD -DQX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" -DQX_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/Tests/Fixtures"
      -I${CMAKE_SOURCE_DIR} -I${CMAKE_BINARY_DIR}/generated)
  set(objects_folder ${CMAKE_CURRENT_BINARY_DIR}/fuzz_objects)
  get_directory_property(made QX_FUZZ_OBJECTS)
  set(objects)
  set(units)
  # With QX_UNITY_BUILD the sources of each folder are compiled a batch at a time, as the main
  # build's are: a batch is one unit, named by what it holds, so that the fuzzers of a folder that
  # take the same batch share its object.
  set(folders)
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(folder ${source} DIRECTORY)
    list(APPEND folders ${folder})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  foreach(folder IN LISTS folders)
    set(members)
    foreach(source IN LISTS ARG_SOURCES)
      get_filename_component(its ${source} DIRECTORY)
      if(its STREQUAL folder)
        list(APPEND members ${source})
      endif()
    endforeach()
    list(SORT members)
    file(RELATIVE_PATH relative_folder ${CMAKE_SOURCE_DIR} ${folder})
    set(batch_size 1)
    if(QX_UNITY_BUILD)
      set(batch_size ${CMAKE_UNITY_BUILD_BATCH_SIZE})
    endif()
    list(LENGTH members count)
    math(EXPR last "${count} - 1")
    foreach(first RANGE 0 ${last} ${batch_size})
      list(SUBLIST members ${first} ${batch_size} batch)
      list(LENGTH batch in_batch)
      if(in_batch EQUAL 1)
        file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${batch})
        list(APPEND units ${batch} ${objects_folder}/${relative}.o "")
        continue()
      endif()
      string(SHA1 id "${batch}")
      string(SUBSTRING ${id} 0 12 id)
      set(unity ${objects_folder}/${relative_folder}/unity_${id}.cpp)
      set(content "")
      foreach(member IN LISTS batch)
        string(APPEND content "#include \"${member}\"\n")
      endforeach()
      file(CONFIGURE OUTPUT ${unity} CONTENT "${content}")
      list(APPEND units ${unity} ${objects_folder}/${relative_folder}/unity_${id}.o "")
    endforeach()
  endforeach()
  if(ARG_ENTRY)
    list(APPEND units ${CMAKE_SOURCE_DIR}/cmake/FuzzEntry.cpp ${objects_folder}/${target}_entry.o
         -DQX_FUZZ_ENTRY=${ARG_ENTRY})
  endif()
  list(LENGTH units count)
  math(EXPR last "${count} - 1")
  foreach(index RANGE 0 ${last} 3)
    math(EXPR at_object "${index} + 1")
    math(EXPR at_define "${index} + 2")
    list(GET units ${index} source)
    list(GET units ${at_object} object)
    list(GET units ${at_define} define)
    list(APPEND objects ${object})
    if(object IN_LIST made)
      continue()
    endif()
    list(APPEND made ${object})
    file(RELATIVE_PATH shown ${CMAKE_BINARY_DIR} ${object})
    add_custom_command(OUTPUT ${object}
      COMMAND ${compile} ${define} -MD -MF ${object}.d -c ${source} -o ${object}
      DEPENDS ${source}
      DEPFILE ${object}.d
      COMMENT "Building the fuzzers' object ${shown} with clang"
      VERBATIM)
  endforeach()
  set_directory_properties(PROPERTIES QX_FUZZ_OBJECTS "${made}")
  set(archives)
  foreach(library IN LISTS ARG_LINK_TARGETS)
    list(APPEND archives $<TARGET_FILE:${library}>)
  endforeach()
  set(fuzzer ${CMAKE_CURRENT_BINARY_DIR}/${target})
  add_custom_command(OUTPUT ${fuzzer}
    COMMAND ${QX_CLANGXX} -fsanitize=fuzzer,address,undefined
            ${objects} -Wl,--start-group ${archives} -Wl,--end-group ${ARG_LIBRARIES} -o ${fuzzer}
    DEPENDS ${objects} ${ARG_LINK_TARGETS}
    COMMENT "${ARG_COMMENT}"
    VERBATIM)
  add_custom_target(${target}_build ALL DEPENDS ${fuzzer})
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${target}_corpus)
  set(seeds ${ARG_SEEDS})
  set(prepare "rm -rf '${corpus}' && mkdir -p '${corpus}'")
  if(ARG_SEED_TOOL)
    set(seeds ${CMAKE_CURRENT_BINARY_DIR}/${target}_seeds)
    list(JOIN ARG_SEED_TOOL "' '" tool)
    string(APPEND prepare " && rm -rf '${seeds}' && mkdir -p '${seeds}' && '${tool}' '${seeds}' >/dev/null")
  endif()
  add_test(NAME ${ARG_TEST}
    COMMAND ${QX_OWN_NAMESPACE} sh -c "${prepare} && exec '${fuzzer}' -runs=${ARG_RUNS} -max_total_time=200 -seed=1 -max_len=${ARG_MAX_LEN} -timeout=30 -artifact_prefix='${CMAKE_CURRENT_BINARY_DIR}/${target}-' '${corpus}' '${seeds}'"
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${ARG_TEST} PROPERTIES LABELS "${ARG_LABEL};fuzz" TIMEOUT 300)
endfunction()
