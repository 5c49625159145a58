# Extras outside the ordinary build, each in a build directory of its own:
#   ZELKA_FUZZ   libFuzzer targets (clang++), in build-fuzz
#   ZELKA_BENCH  the benchmark driver, in build-bench
option(ZELKA_FUZZ "Build the libFuzzer targets (needs clang++)" OFF)
option(ZELKA_BENCH "Build the benchmark driver" OFF)

if(ZELKA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZELKA_FUZZ needs clang++: configure with CXX=clang++")
  endif()
  set(ZELKA_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  set(ZELKA_FUZZ_DIR ${CMAKE_SOURCE_DIR}/fuzz)

  # The program's code, instrumented for coverage as well.
  add_library(zelka_fuzz_program STATIC ${ZELKA_PROGRAM_SOURCES})
  target_include_directories(zelka_fuzz_program PUBLIC src platform)
  target_compile_options(zelka_fuzz_program PRIVATE ${ZELKA_PROGRAM_FLAGS}
    -fsanitize=fuzzer-no-link ${ZELKA_FUZZ_SANITIZERS})

  # The references, the in-memory PC and the checks, shared with the unit
  # tests and the replay (tests/support/). The expected console texts are
  # the end-to-end tests' own.
  set(ZELKA_SUPPORT_DIR ${CMAKE_SOURCE_DIR}/tests/support)
  add_library(zelka_fuzz_common OBJECT ${ZELKA_FUZZ_DIR}/fuzz_check.cpp ${ZELKA_SUPPORT_DIR}/reference.cpp
    ${ZELKA_SUPPORT_DIR}/run_input.cpp ${ZELKA_SUPPORT_DIR}/dos_paths.cpp ${ZELKA_SUPPORT_DIR}/bytes.cpp
    ${ZELKA_SUPPORT_DIR}/expect.cpp ${ZELKA_SUPPORT_DIR}/memory_pc.cpp)
  target_include_directories(zelka_fuzz_common PUBLIC fuzz src platform tests/support)
  target_compile_options(zelka_fuzz_common PRIVATE -Wall -Wextra ${ZELKA_FUZZ_SANITIZERS})

  # The parsers' set-up of the PC: whatever they must never touch aborts.
  add_library(zelka_fuzz_parser_pc OBJECT ${ZELKA_FUZZ_DIR}/parser_pc.cpp)
  target_include_directories(zelka_fuzz_parser_pc PUBLIC fuzz src platform tests/support)
  target_compile_options(zelka_fuzz_parser_pc PRIVATE -Wall -Wextra ${ZELKA_FUZZ_SANITIZERS})

  # The whole run's feedback, and the program's main under another name,
  # since libFuzzer has the process's own.
  add_library(zelka_fuzz_run_feedback OBJECT ${ZELKA_FUZZ_DIR}/run_feedback.cpp)
  target_include_directories(zelka_fuzz_run_feedback PUBLIC fuzz src platform tests/support)
  target_compile_options(zelka_fuzz_run_feedback PRIVATE -Wall -Wextra ${ZELKA_FUZZ_SANITIZERS})
  add_library(zelka_fuzz_main OBJECT ${ZELKA_MAIN_SOURCE})
  target_include_directories(zelka_fuzz_main PRIVATE src platform)
  target_compile_definitions(zelka_fuzz_main PRIVATE main=zelka_main)
  target_compile_options(zelka_fuzz_main PRIVATE ${ZELKA_PROGRAM_FLAGS}
    -fsanitize=fuzzer-no-link ${ZELKA_FUZZ_SANITIZERS})

  # The one list of the targets; fuzz/run.sh reads it from the build tree.
  set(ZELKA_FUZZ_TARGETS checkargs checkenv fullpath trim delayvalue run)
  string(REPLACE ";" " " targets_line "${ZELKA_FUZZ_TARGETS}")
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz_targets.txt "${targets_line}\n")
  add_custom_target(fuzzers)
  foreach(t ${ZELKA_FUZZ_TARGETS})
    add_executable(fuzz_${t} ${ZELKA_FUZZ_DIR}/fuzz_${t}.cpp)
    target_compile_options(fuzz_${t} PRIVATE -Wall -Wextra -fsanitize=fuzzer ${ZELKA_FUZZ_SANITIZERS})
    target_link_options(fuzz_${t} PRIVATE -fsanitize=fuzzer ${ZELKA_FUZZ_SANITIZERS})
    # Objects, not an archive: the program's code and the platform call each other.
    if(t STREQUAL "run")
      target_link_libraries(fuzz_${t} PRIVATE zelka_fuzz_run_feedback zelka_fuzz_main zelka_fuzz_common
        zelka_fuzz_program)
    else()
      target_link_libraries(fuzz_${t} PRIVATE zelka_fuzz_parser_pc zelka_fuzz_common zelka_fuzz_program)
    endif()
    add_dependencies(fuzzers fuzz_${t})
  endforeach()
endif()

if(ZELKA_BENCH)
  # The driver starts each program as a process of its own; the floor is
  # plain C with nothing but the copies.
  enable_language(C)
  add_executable(zelka_bench ${CMAKE_SOURCE_DIR}/bench/bench.cpp)
  target_compile_options(zelka_bench PRIVATE -Wall -Wextra)
  add_executable(zelka_floor ${CMAKE_SOURCE_DIR}/bench/floor.c)
  set_target_properties(zelka_floor PROPERTIES C_STANDARD 99)
  target_compile_options(zelka_floor PRIVATE -O2 -Wall -Wextra)
  # The raw floor: its own entry point and system calls, no C library at all.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    add_executable(zelka_rawfloor ${CMAKE_SOURCE_DIR}/bench/rawfloor.c)
    set_target_properties(zelka_rawfloor PROPERTIES C_STANDARD 99)
    set(ZELKA_RAWFLOOR_FLAGS -O2 -fno-stack-protector -fno-pie -fcf-protection=none -fno-asynchronous-unwind-tables)
    target_compile_options(zelka_rawfloor PRIVATE ${ZELKA_RAWFLOOR_FLAGS} -Wall -Wextra)
    target_link_options(zelka_rawfloor PRIVATE -nostdlib -static -no-pie)
  endif()
endif()
