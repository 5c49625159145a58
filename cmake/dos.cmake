# ZELKA.COM: the program for MS-DOS, built with the machine's g++ as 32-bit
# code for real-address mode (-m16) and linked into a flat .COM image.
#
# CMake knows only one C++ compiler, and other build directories add
# sanitizer flags to CMAKE_CXX_FLAGS, so the DOS objects are built by custom
# commands with their own complete flag list.

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  message(STATUS "ZELKA.COM skipped: it needs GNU g++ (found ${CMAKE_CXX_COMPILER_ID})")
  set(ZELKA_DOS_BUILT OFF)
  set(ZELKA_DOS_NOT_BUILT ": it needs GNU g++ (found ${CMAKE_CXX_COMPILER_ID})")
  return()
endif()

if(CMAKE_OBJCOPY)
  set(ZELKA_DOS_OBJCOPY ${CMAKE_OBJCOPY})
else()
  find_program(ZELKA_DOS_OBJCOPY objcopy REQUIRED)
endif()

set(ZELKA_DOS_DIR ${CMAKE_SOURCE_DIR}/platform/dos)
set(ZELKA_DOS_LINKER_SCRIPT ${ZELKA_DOS_DIR}/link.ld)

# The backend, shared by ZELKA.COM and the test programs.
set(ZELKA_DOS_PLATFORM_SOURCES
  crt0.S startup.cpp console.cpp timer.S files.cpp room.cpp
  memory.cpp machine.cpp dosname.cpp breaks.cpp breaks.S clib.cpp)
list(TRANSFORM ZELKA_DOS_PLATFORM_SOURCES PREPEND ${ZELKA_DOS_DIR}/)

# Code generation, for the compiler and for the link-time optimiser alike.
set(ZELKA_DOS_CODE_FLAGS
  -m16 -march=i386 -Oz -flto
  -fno-pic -fno-pie -fno-stack-protector -fcf-protection=none
  -fno-asynchronous-unwind-tables -fno-unwind-tables
  # Keep loops in the C functions from being turned into calls to themselves.
  -fno-tree-loop-distribute-patterns
  -mregparm=3 -mpreferred-stack-boundary=2
  # Data at its own alignment only: no padding of arrays to 32 bytes.
  -malign-data=abi
  # EBP is one more register; every DOS and BIOS call here keeps it.
  -fomit-frame-pointer
  # Measured smaller here: they trade speed the program never needs for bytes.
  -fno-expensive-optimizations -fno-thread-jumps -fno-tree-dominator-opts -fno-inline-small-functions
  -fno-ipa-vrp -fno-tree-sink -fno-caller-saves -fno-if-conversion
  -fno-tree-loop-ivcanon -fno-shrink-wrap -fno-tree-loop-im -fno-tree-tail-merge
)
set(ZELKA_DOS_CXX_FLAGS
  ${ZELKA_DOS_CODE_FLAGS} -std=c++17
  ${ZELKA_PROGRAM_FLAGS}
  -nostdlib -fno-threadsafe-statics
  -ffunction-sections -fdata-sections
)
set(ZELKA_DOS_LINK_FLAGS
  ${ZELKA_DOS_CODE_FLAGS} -ffreestanding -nostdlib -static -no-pie
  -Wl,--gc-sections -Wl,--build-id=none -Wl,-z,noexecstack -Wl,--no-warn-rwx-segments
)

# zelka_dos_com(<target> OUTPUT <file.COM> SOURCES <files...>
#               [INCLUDES <dirs...>] [DEFINES <names...>])
# Builds a .COM program from the given sources and the DOS backend.
function(zelka_dos_com target)
  cmake_parse_arguments(COM "" "OUTPUT" "SOURCES;INCLUDES;DEFINES" ${ARGN})
  set(objdir ${CMAKE_CURRENT_BINARY_DIR}/${target}.dir)
  set(flags ${ZELKA_DOS_CXX_FLAGS})
  foreach(dir ${COM_INCLUDES} ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/platform ${ZELKA_DOS_DIR})
    list(APPEND flags -I${dir})
  endforeach()
  foreach(def ${COM_DEFINES})
    list(APPEND flags -D${def})
  endforeach()
  set(objects)
  foreach(source ${COM_SOURCES} ${ZELKA_DOS_PLATFORM_SOURCES})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${source})
    string(REPLACE "/" "_" name ${rel})
    set(object ${objdir}/${name}.o)
    add_custom_command(
      OUTPUT ${object}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${objdir}
      COMMAND ${CMAKE_CXX_COMPILER} ${flags} -MD -MF ${object}.d -c ${source} -o ${object}
      DEPENDS ${source}
      DEPFILE ${object}.d
      COMMENT "DOS: compiling ${rel}"
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  get_filename_component(stem ${COM_OUTPUT} NAME_WE)
  set(elf ${objdir}/${stem}.elf)
  add_custom_command(
    OUTPUT ${COM_OUTPUT}
    COMMAND ${CMAKE_CXX_COMPILER} ${ZELKA_DOS_LINK_FLAGS} -Wl,-T,${ZELKA_DOS_LINKER_SCRIPT}
            -Wl,-Map,${objdir}/${stem}.map -o ${elf} ${objects}
    COMMAND ${ZELKA_DOS_OBJCOPY} -O binary -j .image ${elf} ${COM_OUTPUT}
    DEPENDS ${objects} ${ZELKA_DOS_LINKER_SCRIPT}
    COMMENT "DOS: linking ${COM_OUTPUT}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${COM_OUTPUT})
  set_target_properties(${target} PROPERTIES ZELKA_COM ${COM_OUTPUT} ZELKA_ELF ${elf})
endfunction()

set(ZELKA_COM ${CMAKE_BINARY_DIR}/ZELKA.COM)
zelka_dos_com(zelka_com
  OUTPUT ${ZELKA_COM}
  SOURCES ${ZELKA_PROGRAM_SOURCES} ${ZELKA_MAIN_SOURCE})
set(ZELKA_DOS_BUILT ON)
