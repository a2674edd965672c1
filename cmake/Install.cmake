# Installation: cmake --install (make install PREFIX=...) and the Debian
# package (make package). The programs go to lib/pyx32 with the sounds the
# program plays from its own directory, links to them to bin, the shipped
# resources to share/pyx32, where the programs find them upwards from their
# own directory without PYX_RESOURCES.
set(PYX_PROGRAMS PYX32 pyxsetup pyxgen pyxmove pyxterm)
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
install(FILES packaging/pyx32.desktop DESTINATION share/applications)
install(FILES resources/bitmaps/1.png DESTINATION share/icons/hicolor/32x32/apps RENAME pyx32.png)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pyx32)
set(CPACK_PACKAGE_VENDOR "PYX32")
set(CPACK_PACKAGE_CONTACT "PYX32 <pyx32@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Attendance and project time recording")
set(CPACK_PACKAGE_DESCRIPTION "Clocking in and out on a subject, booking correction and splitting,\n timesheets, appointments, working-time models, reports, attendance lists\n and requests with approval, over a shared directory of DBF tables.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# Shared libraries by dpkg-shlibdeps; Qt's platform plugins and the fonts the
# reports are measured in are loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, postgresql-client")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
