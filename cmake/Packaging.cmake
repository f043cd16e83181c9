# Install layout of a Linux desktop program and the Debian package.
include(GNUInstallDirs)
if(ND_CORE_ONLY OR NOT TARGET nimbledesk)
  return()
endif()

set(ND_APP_ID io.github.nimbledesk.Nimbledesk)
set(ND_HOMEPAGE_URL "https://nimbledesk.github.io" CACHE STRING "Project home page named in the package metadata")
set(ND_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(ND_STAGE_DIR ${PROJECT_BINARY_DIR}/packaging)

install(TARGETS nimbledesk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${ND_PACKAGING_DIR}/${ND_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

configure_file(${ND_PACKAGING_DIR}/${ND_APP_ID}.metainfo.xml.in ${ND_STAGE_DIR}/${ND_APP_ID}.metainfo.xml @ONLY)
install(FILES ${ND_STAGE_DIR}/${ND_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Icons: the SVG itself, and PNGs drawn from it for desktops that want pixels.
install(FILES ${ND_PACKAGING_DIR}/nimbledesk.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
find_program(ND_RSVG_CONVERT rsvg-convert)
if(NOT ND_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert not found: install librsvg2-bin to draw the icons")
endif()
set(ND_ICON_OUTPUTS)
foreach(size 16 22 24 32 48 64 128 256)
  set(png ${ND_STAGE_DIR}/icons/${size}x${size}/nimbledesk.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ND_STAGE_DIR}/icons/${size}x${size}
    COMMAND ${ND_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${ND_PACKAGING_DIR}/nimbledesk.svg
    DEPENDS ${ND_PACKAGING_DIR}/nimbledesk.svg
    VERBATIM)
  list(APPEND ND_ICON_OUTPUTS ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Manual pages, compressed as Debian ships them.
set(ND_MAN_OUTPUTS)
foreach(page nimbledesk.1 nimbledesk-doc.1)
  set(gz ${ND_STAGE_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ND_STAGE_DIR}/man
    COMMAND sh -c "gzip -n -9 -c \"$1\" > \"$2\"" sh ${ND_PACKAGING_DIR}/man/${page} ${gz}
    DEPENDS ${ND_PACKAGING_DIR}/man/${page}
    VERBATIM)
  list(APPEND ND_MAN_OUTPUTS ${gz})
  install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# The copyright file and the changelog every Debian package carries.
configure_file(${ND_PACKAGING_DIR}/copyright ${ND_STAGE_DIR}/copyright @ONLY)
install(FILES ${ND_STAGE_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/nimbledesk)
configure_file(${ND_PACKAGING_DIR}/changelog.in ${ND_STAGE_DIR}/changelog @ONLY)
set(ND_CHANGELOG_GZ ${ND_STAGE_DIR}/changelog.gz)
add_custom_command(OUTPUT ${ND_CHANGELOG_GZ}
  COMMAND sh -c "gzip -n -9 -c \"$1\" > \"$2\"" sh ${ND_STAGE_DIR}/changelog ${ND_CHANGELOG_GZ}
  DEPENDS ${ND_STAGE_DIR}/changelog
  VERBATIM)
install(FILES ${ND_CHANGELOG_GZ} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/nimbledesk)
add_custom_target(nd_packaging_files ALL DEPENDS ${ND_ICON_OUTPUTS} ${ND_MAN_OUTPUTS} ${ND_CHANGELOG_GZ})

set(CPACK_PACKAGE_NAME nimbledesk)
set(CPACK_PACKAGE_VENDOR "Nimbledesk")
set(CPACK_PACKAGE_CONTACT "Nimbledesk developers <nimbledesk@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop organizer for tasks, notes, contacts and web sites")
set(CPACK_PACKAGE_DESCRIPTION "Nimbledesk keeps one document of agenda items filed in a folder tree:
critical and warning items, tasks, questions, documents, notes, web sites and
contacts, with list and calendar views, alarm windows, rich-text notes, an
embedded web browser, an address book and weekday backups.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${ND_HOMEPAGE_URL})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The SVG icon engine is a plug-in Qt loads at run time, so no link names it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
# The notes reader uses a private Qt header when found: that binds the
# program to the very Qt version it was built with.
if(ND_QTEXTOBJECT_P_H)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", qt6-base-abi (= ${Qt6Gui_VERSION})")
endif()
# qt6-wayland: native windows on Wayland, matched to the desktop entry.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hunspell-en-us | hunspell-dictionary, qt6-wayland")
include(CPack)
