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
# machines' (behaviour_e2e_test, a ctest test per gtest test), DOSBox's and
# DOSBox-X's (dos_e2e_test), QEMU's and Bochs's (boot_test). In the
# emulators' suites a behaviour is a group of its own, made from its one
# line below:
#   zelka_behaviour(<group> <gtest filter> [SUITES <dos|boot>...] [BOOT_PARTS <part>...])
# the ctest tests dos_e2e.<group>, dosboxx_e2e.<group> and
# boot.<emulator>.<group> run the filter's tests for each machine (a test's
# name after the '/' begins with its machine's). SUITES: the suites with a
# machine that can run it (default dos and boot; dos is DOSBox and
# DOSBox-X). BOOT_PARTS: a boot test per emulator and part instead
# (boot.<emulator>.<group>.<part>, the tests whose names end in <part>), so
# that those boots run side by side. The shared table (install_test.cpp)
# is split by the suites themselves.
file(GLOB ZELKA_BEHAVIOUR_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/behaviour/*_test.cpp)
function(zelka_behaviour group filter)
  cmake_parse_arguments(B "" "" "SUITES;BOOT_PARTS" ${ARGN})
  if(NOT B_SUITES)
    set(B_SUITES dos boot)
  endif()
  foreach(suite ${B_SUITES})
    set_property(GLOBAL APPEND PROPERTY ZELKA_BEHAVIOURS_${suite} ${group})
  endforeach()
  set_property(GLOBAL PROPERTY ZELKA_BEHAVIOUR_FILTER_${group} ${filter})
  set_property(GLOBAL PROPERTY ZELKA_BEHAVIOUR_PARTS_${group} ${B_BOOT_PARTS})
endfunction()
zelka_behaviour(AtABreak "AtABreak/Break.*" BOOT_PARTS before_the_copies during_a_copy during_the_wait)
zelka_behaviour(Room "OnASmallDrive/Room.*")
zelka_behaviour(Console "AtTheQuestion/Console.*" BOOT_PARTS ctrl_c escape a_letter)
zelka_behaviour(CriticalError "OnAnEmptyDrive/CriticalError.*" SUITES boot)
zelka_behaviour(ReadOnly "ReadOnly/ReadOnlyFile.*")
zelka_behaviour(Residents "UnderAResident/Resident.*")

# zelka_behaviours(<suite> <var>): the behaviour groups the suite runs.
function(zelka_behaviours suite var)
  get_property(groups GLOBAL PROPERTY ZELKA_BEHAVIOURS_${suite})
  set(${var} ${groups} PARENT_SCOPE)
endfunction()

# The gtest filter of a group of the DOSBox suite's test program (tests/dos),
# which runs on DOSBox and on DOSBox-X alike: a behaviour's (above), or
#   Ending      shared cases that end by themselves (a few DOSBox starts)
#   Restarting  shared cases that would restart the PC, refused by DOSBox's
#               own DOS (one DOSBox each)
#   EdrDos      the DR-DOS family's shared cases, EDRDOS.COM resident
#   Floppy      shared cases that copy, with C: a FAT floppy image
#   HardDisk    ... with C: a FAT hard-disk image
#   Platform    DOS-only behaviour of the start-up and the backend
#   Waits       the default wait and a long one, and the program after them
#   Breaks      break and critical-error handlers, the break test of the wait
#   Image       ZELKA.COM itself: size, 8086-only start
function(zelka_dos_group_filter group var)
  get_property(behaviour GLOBAL PROPERTY ZELKA_BEHAVIOUR_FILTER_${group})
  if(behaviour)
    set(filter ${behaviour})
  elseif(group STREQUAL Ending OR group STREQUAL Restarting)
    set(filter "${group}/Install.*/DOSBox_*")
  elseif(group STREQUAL Floppy OR group STREQUAL HardDisk)
    set(filter "Ending/Install.*/DOSBox${group}_*")
  elseif(group STREQUAL EdrDos)
    set(filter "*/Install.*/DOSBoxEdrDos*")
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
  target_link_libraries(${name} PRIVATE zelka_machines zelka_pc_fixture zelka_test_files ${gtest})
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
