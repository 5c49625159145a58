# What every test folder builds its tests with: the suites left out, the
# guest programs' nasm builder, the test programs that drive a machine, and
# a ctest test made of a group of gtest tests.

# Suites left out because a tool or the compiler they need is missing:
# scripts/test.sh reports each one, instead of a green run that lacks them.
set(ZELKA_DROPPED_SUITES ${CMAKE_BINARY_DIR}/dropped-suites.txt)
file(WRITE ${ZELKA_DROPPED_SUITES} "")
function(zelka_drop_suite suite reason)
  message(STATUS "${suite} tests left out: ${reason}")
  file(APPEND ${ZELKA_DROPPED_SUITES} "${suite}: ${reason}\n")
endfunction()

# The guest programs (tests/guest) are built into one folder, which the
# harnesses copy them from.
set(ZELKA_GUEST_SOURCE_DIR ${CMAKE_SOURCE_DIR}/tests/guest)
set(ZELKA_GUEST_DIR ${CMAKE_BINARY_DIR}/tests/guest)
set(ZELKA_RUNCAP_COM ${ZELKA_GUEST_DIR}/RUNCAP.COM)

find_program(ZELKA_NASM nasm)

# zelka_nasm_com(<source.asm> <output>): one guest program assembled by
# nasm, with tests/guest as its include folder (resident.inc).
function(zelka_nasm_com source output)
  get_filename_component(name ${output} NAME)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${ZELKA_NASM} -f bin -i ${ZELKA_GUEST_SOURCE_DIR}/ -o ${output} ${source}
    DEPENDS ${source} ${ZELKA_GUEST_SOURCE_DIR}/resident.inc
    COMMENT "nasm: ${name}"
    VERBATIM)
endfunction()

# The behaviour tests (tests/behaviour/*_test.cpp): each is written once,
# against machine.h, and built into every machine's test program: the Linux
# machines' (behaviour_e2e_test), DOSBox's and DOSBox-X's
# (dos_behaviour_test), QEMU's and Bochs's (boot_test).
file(GLOB ZELKA_BEHAVIOUR_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/behaviour/*_test.cpp)

# The gtest filter of a group of the DOSBox suite's test program (tests/dos),
# which runs on DOSBox and on DOSBox-X alike:
#   Ending      shared cases that end by themselves (a few DOSBox starts)
#   Restarting  shared cases that restart the PC (one DOSBox each)
#   Floppy      shared cases that copy, with C: a FAT floppy image
#   HardDisk    ... with C: a FAT hard-disk image
#   AtABreak    the break test, on each drive
#   Room        the room test (tests/behaviour/room_test.cpp), on a floppy image
#   Console     the console test (tests/behaviour/console_test.cpp): keys at the question
#   ReadOnly    the read-only test (tests/behaviour/read_only_test.cpp), on the images
#   Residents   the resident test (tests/behaviour/resident_test.cpp): the wait under RUNWITH
#   Platform    DOS-only behaviour of the start-up and the backend
#   Waits       the default wait and a long one, and the program after them
#   Breaks      break and critical-error handlers, the break test of the wait
#   Image       ZELKA.COM itself: size, 8086-only start
function(zelka_dos_group_filter group var)
  if(group STREQUAL Ending OR group STREQUAL Restarting)
    set(filter "${group}/Install.*/DOSBox_*")
  elseif(group STREQUAL Floppy OR group STREQUAL HardDisk)
    set(filter "Ending/Install.*/DOSBox${group}_*")
  elseif(group STREQUAL AtABreak)
    set(filter "AtABreak/*")
  elseif(group STREQUAL Room)
    set(filter "OnASmallDrive/Room.*")
  elseif(group STREQUAL Console)
    set(filter "AtTheQuestion/Console.*")
  elseif(group STREQUAL ReadOnly)
    set(filter "ReadOnly/ReadOnlyFile.*")
  elseif(group STREQUAL Residents)
    set(filter "UnderAResident/Resident.*")
  else()
    set(filter "${group}*")
  endif()
  set(${var} ${filter} PARENT_SCOPE)
endfunction()

# A filter that selects no test would pass with nothing run.
set(ZELKA_NO_TEST_RAN "\\[==========\\] 0 tests from")

# zelka_machine_test(<name> SOURCES <files...> [DEFINES <defs...>]
#                    [DEPENDS <targets...>] [NO_GTEST_MAIN] [NO_GTEST])
# A test program that runs ZELKA (the Linux build, ZELKA.COM and the guest
# programs) on machines: the shared cases and the expected texts, the host's
# files and time, and where the builds are (ZELKA_BINARY, ZELKA_COM_PATH,
# RUNCAP_COM_PATH).
function(zelka_machine_test name)
  cmake_parse_arguments(T "NO_GTEST_MAIN;NO_GTEST" "" "SOURCES;DEFINES;DEPENDS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/e2e)
  target_compile_definitions(${name} PRIVATE
    ZELKA_BINARY="$<TARGET_FILE:zelka>"
    ZELKA_COM_PATH="${ZELKA_COM}"
    RUNCAP_COM_PATH="${ZELKA_RUNCAP_COM}"
    ${T_DEFINES})
  set(gtest GTest::gtest_main)
  if(T_NO_GTEST_MAIN)
    set(gtest GTest::gtest)
  elseif(T_NO_GTEST)
    set(gtest)
  endif()
  target_link_libraries(${name} PRIVATE zelka_machines zelka_test_files ${gtest})
  add_dependencies(${name} zelka zelka_com ${T_DEPENDS})
endfunction()

# zelka_group_test(<ctest name> <binary> <gtest filter> <label> <timeout> [<property> <value>...])
# One ctest test that runs the gtest tests the filter selects, and fails when
# it selects none.
function(zelka_group_test name binary filter label timeout)
  add_test(NAME ${name} COMMAND ${binary} --gtest_filter=${filter})
  set_tests_properties(${name} PROPERTIES LABELS ${label} TIMEOUT ${timeout}
    FAIL_REGULAR_EXPRESSION "${ZELKA_NO_TEST_RAN}" ${ARGN})
  set_property(TARGET ${binary} APPEND PROPERTY ZELKA_GTEST_GROUPS ${filter})
endfunction()

# A test that fails when gtest binary $1 holds a test that none of the
# filters in its property ZELKA_GTEST_GROUPS selects: such a test would never
# run. Read when the build is generated, after every group is known.
function(zelka_gtest_groups_test name binary)
  add_test(NAME ${name} COMMAND bash ${CMAKE_SOURCE_DIR}/tests/scripts/gtest_groups.sh
    $<TARGET_FILE:${binary}> "$<JOIN:$<TARGET_PROPERTY:${binary},ZELKA_GTEST_GROUPS>,:>")
  set_tests_properties(${name} PROPERTIES LABELS unit)
endfunction()
