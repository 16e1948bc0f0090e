# Installation and packages.
#
#   cmake --install BUILD --prefix P    P/bin/tellmar, P/bin/tellmar-stats,
#                                       P/share/man/man1/tellmar.1, tellmar-stats.1,
#                                       P/share/doc/tellmar/README.md, copyright, docs/ and
#                                       examples/
#   cpack -G DEB   (Release build)      tellmar_VERSION_ARCH.deb, the same under /usr with the
#                                       man pages gzip-compressed
#   cpack -G ZIP   (mingw-w64 build)    tellmar-VERSION-win64.zip: both .exe, README.md,
#                                       LICENSE, docs/ and examples/ at the top, nothing to install
#
# The version everywhere is the project version: the packages, the man pages and
# `tellmar-stats --version`.

set(TELLMAR_PROGRAMS tellmar tellmar-stats)
# The data only: a run in examples/ leaves its result files there.
set(TELLMAR_EXAMPLE_FILES
  examples/files.in examples/run01.txt examples/run02.txt examples/run03.txt examples/run04.txt)
# What README.md links to and shows, beside it as in the repository.
set(TELLMAR_DOC_FILES docs/development.md docs/examples_plot.svg docs/spec_plot.svg)

if(WIN32)
  install(TARGETS ${TELLMAR_PROGRAMS} RUNTIME DESTINATION .)
  install(FILES README.md LICENSE DESTINATION .)
  install(FILES ${TELLMAR_EXAMPLE_FILES} DESTINATION examples)
  install(FILES ${TELLMAR_DOC_FILES} DESTINATION docs)
else()
  include(GNUInstallDirs)
  install(TARGETS ${TELLMAR_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${TELLMAR_DOC_FILES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
  # The licence as Debian wants it: share/doc/PACKAGE/copyright in its machine-readable format,
  # the text of LICENSE as the body of the License paragraph (each line indented, " ." for an
  # empty one). Debian calls the MIT licence "Expat".
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
  file(STRINGS LICENSE licence_lines)
  list(REMOVE_AT licence_lines 0 1 2 3)  # the title and the copyright line: in the fields
  set(licence_body "")
  foreach(line IN LISTS licence_lines)
    if(line STREQUAL "")
      set(line ".")
    endif()
    string(APPEND licence_body " ${line}\n")
  endforeach()
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/copyright
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: tellmar\n"
    "\n"
    "Files: *\n"
    "Copyright: 2026 The Tellmar developers\n"
    "License: Expat\n"
    "${licence_body}")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${TELLMAR_EXAMPLE_FILES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

  set(TELLMAR_MAN_PAGES tellmar.1 tellmar-stats.1)
  foreach(page IN LISTS TELLMAR_MAN_PAGES)
    configure_file(man/${page}.in man/${page} @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  # Debian ships man pages compressed with `gzip -9n` (no name or time stamp inside, so the
  # package comes out the same each time). cpack turns this on for DEB only (packaging_run.cmake);
  # a plain install leaves the pages as they are.
  list(TRANSFORM TELLMAR_MAN_PAGES PREPEND ${CMAKE_INSTALL_MANDIR}/man1/ OUTPUT_VARIABLE installed)
  install(CODE "set(tellmar_man_pages \"${installed}\")")
  install(CODE [[
    if(TELLMAR_GZIP_MAN_PAGES)
      foreach(page IN LISTS tellmar_man_pages)
        execute_process(COMMAND gzip -9nf "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${page}"
                        COMMAND_ERROR_IS_FATAL ANY)
      endforeach()
    endif()
  ]])
endif()

set(TELLMAR_MAINTAINER "Tellmar maintainers <tellmar@example.org>"
  CACHE STRING "Maintainer named in the packages")

set(CPACK_PACKAGE_NAME tellmar)
set(CPACK_PACKAGE_VENDOR Tellmar)
set(CPACK_PACKAGE_CONTACT "${TELLMAR_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "average PSD curves and compute their statistics")
# Lines of at most 80 columns, as Debian's control files want them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "tellmar averages power spectral density (PSD) curves point by point: it reads"
  "the curve files listed in files.in, checks that they share the same"
  "frequencies and writes a status report and the average curve."
  "tellmar-stats reads the same files and tells why tellmar would refuse them,"
  "tabulates statistics over the curves (mean, dB mean, median, percentiles,"
  "envelope, normal tolerance limit), integrates their rms over frequency bands"
  "and plots them as SVG.")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR DEB)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/packaging_run.cmake)
include(CPack)
