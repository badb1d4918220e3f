# Installed like a Linux program (cmake --install, or the Debian package that
# `cpack -G DEB` or the `package` target makes): the programs in bin/, the run
# folder's read-only data in share/kelm/ (the program finds them as
# ../share/kelm from its own file, and writes only into the user's run
# folder), the manual pages, the desktop entry with its icon, and the README.
include(GNUInstallDirs)
set(KELM_INSTALLED_PROGRAMS kelm kelm-pack kelm-sync kelm-assets)
foreach(program ${KELM_INSTALLED_PROGRAMS})
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

# Each program writes its manual page from its option table (--man-page).
set(KELM_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(KELM_MAN_PAGES "")
foreach(program ${KELM_INSTALLED_PROGRAMS})
  add_custom_command(
    OUTPUT ${KELM_MAN_DIR}/${program}.1 ${KELM_MAN_DIR}/${program}.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KELM_MAN_DIR}
    COMMAND ${CMAKE_COMMAND} -E env LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp
            ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DOUT=${KELM_MAN_DIR}/${program}.1
            -P ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
    DEPENDS ${program} ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
    COMMENT "Writing the manual page of ${program}"
    VERBATIM)
  list(APPEND KELM_MAN_PAGES ${KELM_MAN_DIR}/${program}.1.gz)
endforeach()
add_custom_target(man-pages ALL DEPENDS ${KELM_MAN_PAGES})
install(FILES ${KELM_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(TARGET data-pack)
  # Only what the data pack makes: what a run left in build/run (copies of
  # archive members, journals, snapshots, screenshots) stays behind.
  set(KELM_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/kelm)
  install(FILES ${KELM_RUN_DIR}/data/data.rar ${KELM_RUN_DIR}/data/music.ogg ${KELM_RUN_DIR}/data/icon.png
          ${KELM_RUN_DIR}/data/dialog.png ${KELM_RUN_DIR}/data/example.kelm
          DESTINATION ${KELM_DATA_INSTALL_DIR}/data)
  install(DIRECTORY ${KELM_RUN_DIR}/data/example DESTINATION ${KELM_DATA_INSTALL_DIR}/data)
  install(DIRECTORY ${KELM_RUN_DIR}/editor/ DESTINATION ${KELM_DATA_INSTALL_DIR}/editor
          FILES_MATCHING PATTERN "soundtrack.wav" PATTERN "button-*.png")
  # The dialog's icon (32 x 32) is the desktop entry's too.
  install(FILES ${KELM_RUN_DIR}/data/icon.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps
          RENAME kelm.png)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/kelm.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: kelm_VERSION_ARCH.deb. Its Depends come from the
# libraries the programs link (dpkg-shlibdeps), with what they open without
# linking it: the font the text is drawn with. The GL driver and EGL (for
# capture without a display) come with any desktop; they are recommended.
set(KELM_PACKAGE_MAINTAINER "Kelm developers <kelm@example.org>" CACHE STRING "The Debian package's Maintainer")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelm)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KELM_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time demo of layered OpenGL effects in sync with its music")
set(CPACK_PACKAGE_DESCRIPTION
  "A four-minute audiovisual demo: one music track and, in sync with it, a fixed
timeline of layered OpenGL effects passed through a post-processing stage.
Started with -editor, the same program shows an editor for shaping its
controller curves to the music. With kelm-pack, kelm-sync and kelm-assets, the
tools for its data.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, libegl1, libegl-mesa0")
# gzip keeps packing quick; the soundtrack, most of the bytes, hardly shrinks.
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_STRIP_FILES ON)
set(CPACK_SET_DESTDIR OFF)
include(CPack)
