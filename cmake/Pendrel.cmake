# Shared build settings and helpers for every layer.

add_library(pendrel_options INTERFACE)
target_compile_options(pendrel_options INTERFACE -Wall -Wextra)
if(PENDREL_WERROR)
  target_compile_options(pendrel_options INTERFACE -Werror)
  # g++ 12 reports std::variant members as maybe-uninitialized at -O2 where they are not.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(pendrel_options INTERFACE -Wno-error=maybe-uninitialized)
  endif()
endif()
if(PENDREL_SANITIZE)
  target_compile_options(pendrel_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                   -fno-sanitize-recover=undefined)
  target_link_options(pendrel_options INTERFACE -fsanitize=address,undefined)
endif()

# pendrel_library(NAME <target> [SHARED] SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# One library per layer; its public headers live in include/<layer>/ beside its CMakeLists.txt.
function(pendrel_library)
  cmake_parse_arguments(A "SHARED" "NAME" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(A_SHARED)
    add_library(${A_NAME} SHARED ${A_SOURCES})
  else()
    add_library(${A_NAME} STATIC ${A_SOURCES})
  endif()
  target_include_directories(${A_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                       PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${A_NAME} PUBLIC ${A_PUBLIC_LIBS} PRIVATE pendrel_options ${A_PRIVATE_LIBS})
endfunction()

# pendrel_test(NAME <test> SOURCES ... [LIBS ...] [ENV ...] [LABELS ...] [TIMEOUT s])
# A GoogleTest program, run by ctest as one test.
find_package(GTest QUIET)
function(pendrel_test)
  cmake_parse_arguments(A "" "NAME;TIMEOUT" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE pendrel_options ${A_LIBS})
  if(NOT "Qt6::Test" IN_LIST A_LIBS)
    target_link_libraries(${A_NAME} PRIVATE GTest::gtest_main GTest::gmock)
  endif()
  add_test(NAME ${A_NAME} COMMAND ${A_NAME})
  set(env
    "QT_QPA_PLATFORM=offscreen"
    "PENDREL_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    "PENDREL_SHARED_FIXTURES=${PROJECT_SOURCE_DIR}/../shared/fixtures"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
    # The leak checker's scan of thread-local storage trips over the TLS blocks of libraries loaded
    # with dlopen on this glibc, so it is left out.
    "LSAN_OPTIONS=use_tls=0:suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    ${A_ENV})
  set_tests_properties(${A_NAME} PROPERTIES ENVIRONMENT "${env}")
  if(A_TIMEOUT)
    set_tests_properties(${A_NAME} PROPERTIES TIMEOUT ${A_TIMEOUT})
  else()
    set_tests_properties(${A_NAME} PROPERTIES TIMEOUT 600)
  endif()
  if(A_LABELS)
    set_tests_properties(${A_NAME} PROPERTIES LABELS "${A_LABELS}")
  endif()
endfunction()

# pendrel_bench(NAME <bench> SOURCES ... [LIBS ...])
# A Google Benchmark program in build/<preset>/bench/. ctest runs it once, briefly, so that every
# benchmark keeps working; the figures come from the release preset.
function(pendrel_bench)
  cmake_parse_arguments(A "" "NAME" "SOURCES;LIBS;SMOKE_ARGS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE pendrel_options benchmark::benchmark ${A_LIBS})
  set_target_properties(${A_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  if(NOT A_SMOKE_ARGS)
    set(A_SMOKE_ARGS --benchmark_min_time=0.01)
  endif()
  add_test(NAME ${A_NAME}_smoke COMMAND ${A_NAME} ${A_SMOKE_ARGS})
  set_tests_properties(${A_NAME}_smoke PROPERTIES
    LABELS bench TIMEOUT 900
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;PENDREL_BENCH_SMOKE=1;ASAN_OPTIONS=detect_leaks=0;PENDREL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# pendrel_fuzz(NAME <target> SOURCES ... LIBS ... CORPUS <dir>)
# Under the fuzz preset: a libFuzzer program. Elsewhere: a test that replays every file of the corpus.
function(pendrel_fuzz)
  cmake_parse_arguments(A "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  if(PENDREL_FUZZ)
    add_executable(${A_NAME} ${A_SOURCES})
    target_compile_options(${A_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${A_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${A_NAME} PRIVATE ${A_LIBS})
  else()
    add_executable(${A_NAME}_replay ${A_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    target_link_libraries(${A_NAME}_replay PRIVATE pendrel_options ${A_LIBS})
    add_test(NAME ${A_NAME}_replay COMMAND ${A_NAME}_replay ${A_CORPUS})
    set_tests_properties(${A_NAME}_replay PROPERTIES LABELS fuzz TIMEOUT 600)
  endif()
endfunction()
