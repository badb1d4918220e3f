# cmake --install: the programs into bin/, the run folder that the data pack
# built into share/kelm/run/, the README into the documentation folder. The
# program writes into its run folder while it runs (extracted copies, the
# journal, the editor's snapshots), so a user runs a copy of it.
include(GNUInstallDirs)
foreach(program kelm kelm-pack kelm-sync kelm-assets kelm-framecheck)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
if(TARGET data-pack)
  # Only what the data pack makes: what a run left in build/run (copies of
  # archive members, journals, snapshots, screenshots) stays behind.
  set(KELM_RUN_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/kelm/run)
  install(FILES ${KELM_RUN_DIR}/data/data.rar ${KELM_RUN_DIR}/data/music.ogg ${KELM_RUN_DIR}/data/icon.png
          ${KELM_RUN_DIR}/data/dialog.png ${KELM_RUN_DIR}/data/example.kelm
          DESTINATION ${KELM_RUN_INSTALL_DIR}/data)
  install(DIRECTORY ${KELM_RUN_DIR}/data/example DESTINATION ${KELM_RUN_INSTALL_DIR}/data)
  install(DIRECTORY ${KELM_RUN_DIR}/editor/ DESTINATION ${KELM_RUN_INSTALL_DIR}/editor
          FILES_MATCHING PATTERN "soundtrack.wav" PATTERN "button-*.png")
endif()
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
