# The run directory: bin/ beside it holds the programs, run/ holds data/ and
# editor/ as the demo expects them. kelm-assets makes every file from source.
set(KELM_RUN_DIR ${CMAKE_BINARY_DIR}/run)
if(KELM_DATA_PACK AND TARGET kelm-assets AND TARGET kelm-pack AND TARGET kelm-sync)
  add_custom_command(
    OUTPUT ${KELM_RUN_DIR}/data/data.rar
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KELM_RUN_DIR}
    COMMAND ${CMAKE_COMMAND} -E env LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp
            $<TARGET_FILE:kelm-assets> --out ${KELM_RUN_DIR}
            --sync-source ${CMAKE_SOURCE_DIR}/tools/kelm-assets/data_pack/demosynch.txt
            --kelm-sync $<TARGET_FILE:kelm-sync> --kelm-pack $<TARGET_FILE:kelm-pack>
    DEPENDS kelm-assets kelm-pack kelm-sync ${CMAKE_SOURCE_DIR}/tools/kelm-assets/data_pack/demosynch.txt
    COMMENT "Building the data pack"
    VERBATIM)
  # The import path's bundled example: a glTF scene written from code and
  # imported as an author would, loose in data/ beside the archive. The demo
  # does not schedule it; a scene section with SCENE=data/example.kelm shows it.
  set(KELM_EXAMPLE_SOURCE ${CMAKE_BINARY_DIR}/example-scene)
  add_custom_command(
    OUTPUT ${KELM_RUN_DIR}/data/example.kelm
    COMMAND ${CMAKE_COMMAND} -E env LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp
            $<TARGET_FILE:kelm-assets> example-gltf ${KELM_EXAMPLE_SOURCE}
    COMMAND ${CMAKE_COMMAND} -E env LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp
            $<TARGET_FILE:kelm-assets> import-scene ${KELM_EXAMPLE_SOURCE}/example.gltf
            ${KELM_RUN_DIR}/data/example.kelm
    DEPENDS kelm-assets ${KELM_RUN_DIR}/data/data.rar
    COMMENT "Importing the example scene"
    VERBATIM)
  add_custom_target(data-pack ALL DEPENDS ${KELM_RUN_DIR}/data/data.rar ${KELM_RUN_DIR}/data/example.kelm)
endif()

# The timeline for the scripts and the frame checks: the schedule's entries
# with the second at which each is captured (tests/e2e/lib/capture_seconds.txt).
if(TARGET kelm-assets AND (KELM_DATA_PACK OR KELM_TESTS))
  set(KELM_CAPTURE_SECONDS ${CMAKE_SOURCE_DIR}/tests/e2e/lib/capture_seconds.txt)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/schedule_times.txt
    COMMAND ${CMAKE_COMMAND} -E env LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp
            $<TARGET_FILE:kelm-assets> schedule-times ${KELM_CAPTURE_SECONDS} ${CMAKE_BINARY_DIR}/schedule_times.txt
    DEPENDS kelm-assets ${KELM_CAPTURE_SECONDS}
    COMMENT "Writing the schedule's times"
    VERBATIM)
  add_custom_target(schedule-times ALL DEPENDS ${CMAKE_BINARY_DIR}/schedule_times.txt)
endif()
