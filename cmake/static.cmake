# The zelka executable. Linked statically by default: a dynamic program
# spends most of a run's time in the loader and the C library's start-up.
# musl (Debian's musl-tools) where g++ can use it, measured faster to start
# than a static glibc; static glibc otherwise. Sanitizers and libFuzzer need
# the dynamic runtime, so their flags turn static linking off.
set(ZELKA_STATIC_DEFAULT ON)
if("${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}" MATCHES "-fsanitize" OR ZELKA_FUZZ)
  set(ZELKA_STATIC_DEFAULT OFF)
endif()
option(ZELKA_STATIC "Link zelka statically (off with sanitizer flags)" ${ZELKA_STATIC_DEFAULT})
if(ZELKA_STATIC AND "${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}" MATCHES "-fsanitize")
  message(STATUS "zelka linked dynamically: sanitizers need their shared runtime")
  set(ZELKA_STATIC OFF CACHE BOOL "Link zelka statically (off with sanitizer flags)" FORCE)
endif()

option(ZELKA_MUSL "Link a static zelka against musl where musl-gcc's specs are found" ON)
set(ZELKA_MUSL_SPECS "")
if(ZELKA_STATIC AND ZELKA_MUSL AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  find_file(ZELKA_MUSL_SPECS_FILE musl-gcc.specs
    PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/../x86_64-linux-musl /usr/lib/x86_64-linux-musl /usr/lib/musl/lib
    NO_DEFAULT_PATH)
  if(ZELKA_MUSL_SPECS_FILE)
    set(ZELKA_MUSL_SPECS ${ZELKA_MUSL_SPECS_FILE})
  endif()
endif()

if(ZELKA_MUSL_SPECS)
  # Every object of the executable against musl's headers: the program and
  # the backend once more, apart from the glibc ones the tests link.
  message(STATUS "zelka: static, musl (${ZELKA_MUSL_SPECS})")
  add_executable(zelka ${ZELKA_MAIN_SOURCE} ${ZELKA_PROGRAM_SOURCES} ${ZELKA_HOST_PLATFORM_SOURCES}
    ${CMAKE_SOURCE_DIR}/platform/host/startup.cpp)
  target_include_directories(zelka PRIVATE src platform)
  # Freestanding as src/ must be; the backend asks nothing of the C++ library.
  # Unwind tables and unused sections are dropped (nothing throws or unwinds):
  # a smaller image to map at every start, the same code. RELRO and the
  # separate code segment stay: the few page faults they cost are not worth
  # the protection.
  target_compile_options(zelka PRIVATE -specs=${ZELKA_MUSL_SPECS} ${ZELKA_PROGRAM_FLAGS} -fno-threadsafe-statics
    -ffunction-sections -fdata-sections -fno-asynchronous-unwind-tables -fno-unwind-tables)
  target_link_options(zelka PRIVATE -specs=${ZELKA_MUSL_SPECS} -static -Wl,--gc-sections
    -Wl,--build-id=none -Wl,-O1)
else()
  add_executable(zelka ${ZELKA_MAIN_SOURCE})
  target_compile_options(zelka PRIVATE ${ZELKA_PROGRAM_FLAGS})
  target_link_libraries(zelka PRIVATE zelka_program zelka_host_platform zelka_host_startup)
  if(ZELKA_STATIC)
    message(STATUS "zelka: static, the C library of the compiler")
    target_link_options(zelka PRIVATE -static)
  else()
    # The program uses no C++ library: without it (and libm) the loader has
    # two libraries fewer to map at every start.
    target_link_options(zelka PRIVATE -Wl,--as-needed)
  endif()
endif()
