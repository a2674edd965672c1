# Installation: cmake --install (make install PREFIX=...) and the Debian
# package (make package). The programs go to lib/pyx32 with the sounds the
# program plays from its own directory, links to them to bin, the shipped
# resources to share/pyx32, where the programs find them upwards from their
# own directory without PYX_RESOURCES.
set(PYX_PROGRAMS PYX32 pyxsetup pyxgen pyxmove pyxterm)
# The install (and cpack) takes what is built and builds nothing itself:
# make install and make package build the programs first, not the tests.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
set(PYX_PROGRAM_DIR lib/pyx32)
set(PYX_SHARE_DIR share/pyx32)

install(TARGETS ${PYX_PROGRAMS} RUNTIME DESTINATION ${PYX_PROGRAM_DIR})
install(FILES resources/sounds/VYK1.wav resources/sounds/post.wav DESTINATION ${PYX_PROGRAM_DIR})
install(DIRECTORY resources/ DESTINATION ${PYX_SHARE_DIR} PATTERN sounds EXCLUDE)

# Relative links, so the tree works wherever it is unpacked (dpkg -x, DESTDIR).
set(links ${PROJECT_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${links})
foreach(p IN LISTS PYX_PROGRAMS)
  file(CREATE_LINK ../${PYX_PROGRAM_DIR}/${p} ${links}/${p} SYMBOLIC)
  install(FILES ${links}/${p} DESTINATION bin)
endforeach()

install(PROGRAMS packaging/pyx32 DESTINATION bin)
# The launcher's file that names the data directory, commented, so that
# /etc/pyx32 is there to write the name into. A system installation (the
# package) puts it into /etc, one under another prefix beside its tree.
install(CODE "set(pyx_datadir_file \"${CMAKE_CURRENT_SOURCE_DIR}/packaging/datadir\")")
install(CODE [[
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(pyx_etc /etc/pyx32)
  else()
    set(pyx_etc "${CMAKE_INSTALL_PREFIX}/etc/pyx32")
  endif()
  file(INSTALL "${pyx_datadir_file}" DESTINATION "${pyx_etc}")
]])
install(FILES packaging/pyx32.desktop DESTINATION share/applications)
install(FILES resources/bitmaps/1.png DESTINATION share/icons/hicolor/32x32/apps RENAME pyx32.png)

# Manual pages, the copyright and the changelog, gzipped as Debian wants them
# (-n: no name or time stamp in the header, so the same page gives the same
# bytes). Made at configure time; an edit of a source file configures again.
set(PYX_PACKAGING_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(PYX_DOC_OUT ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${PYX_DOC_OUT}/man)
function(pyx_gzip source target)
  execute_process(COMMAND gzip -9nc ${source} OUTPUT_FILE ${target} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${source}: ${rc}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()
set(VERSION ${PROJECT_VERSION})
foreach(page IN ITEMS ${PYX_PROGRAMS} pyx32)
  configure_file(${PYX_PACKAGING_DIR}/man/${page}.1 ${PYX_DOC_OUT}/man/${page}.1 @ONLY)
  pyx_gzip(${PYX_DOC_OUT}/man/${page}.1 ${PYX_DOC_OUT}/man/${page}.1.gz)
  install(FILES ${PYX_DOC_OUT}/man/${page}.1.gz DESTINATION share/man/man1)
endforeach()
# The package is native (no Debian revision): its changelog is changelog.gz.
# A new version needs its entry first.
file(STRINGS ${PYX_PACKAGING_DIR}/changelog top LIMIT_COUNT 1)
if(NOT top MATCHES "^pyx32 \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with '${top}': it needs an entry for ${PROJECT_VERSION}")
endif()
pyx_gzip(${PYX_PACKAGING_DIR}/changelog ${PYX_DOC_OUT}/changelog.gz)
install(FILES ${PYX_PACKAGING_DIR}/copyright ${PYX_DOC_OUT}/changelog.gz DESTINATION share/doc/pyx32)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pyx32)
set(CPACK_PACKAGE_VENDOR "PYX32")
# The address the package names as its maintainer; an installation that
# builds its own package puts its own here.
set(PYX_PACKAGE_CONTACT "PYX32 maintainers <maintainers@pyx32.invalid>" CACHE STRING
  "Maintainer of the Debian package")
set(CPACK_PACKAGE_CONTACT "${PYX_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Attendance and project time recording")
set(CPACK_PACKAGE_DESCRIPTION "Clocking in and out on a subject, booking correction and splitting,\n timesheets, appointments, working-time models, reports, attendance lists\n and requests with approval, over a shared directory of DBF tables.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# Shared libraries by dpkg-shlibdeps; Qt's platform plugins and the fonts the
# reports are measured in are loaded at run time, so they are named here; the
# launcher shows its message with xmessage where no other dialog program is.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2, x11-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, postgresql-client")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# A changed datadir is the workstation's own: an upgrade keeps it.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/packaging/conffiles)
# Debian ships programs stripped (the build type may keep debug information).
set(CPACK_STRIP_FILES ON)
include(CPack)
