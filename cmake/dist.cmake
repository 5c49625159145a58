# The release: build/dist/ZELKA.ZIP and build/dist/ZELKA.IMG, made from the
# built ZELKA.COM and the files kept in dist/ and samples/.
# cmake --build build --target dist
if(NOT ZELKA_DOS_BUILT)
  return()
endif()

set(ZELKA_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
set(ZELKA_ZIP ${ZELKA_DIST_DIR}/ZELKA.ZIP)
set(ZELKA_IMG ${ZELKA_DIST_DIR}/ZELKA.IMG)
file(GLOB ZELKA_SAMPLE_PAIRS ${CMAKE_SOURCE_DIR}/samples/pc/C/ZELKA/*)

add_custom_command(
  OUTPUT ${ZELKA_ZIP} ${ZELKA_IMG}
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/dist.sh ${ZELKA_COM} ${ZELKA_DIST_DIR}
  DEPENDS ${ZELKA_COM} ${CMAKE_SOURCE_DIR}/scripts/dist.sh
          ${CMAKE_SOURCE_DIR}/dist/README.TXT.in ${CMAKE_SOURCE_DIR}/dist/ZELKA.LSM.in
          ${CMAKE_SOURCE_DIR}/LICENSE
          ${ZELKA_SAMPLE_PAIRS}
  COMMENT "Packing ZELKA.ZIP and ZELKA.IMG"
  VERBATIM)
add_custom_target(dist DEPENDS ${ZELKA_ZIP} ${ZELKA_IMG})
# The release is for both kinds of user: the Linux program comes with it.
if(TARGET zelka)
  add_dependencies(dist zelka)
endif()
