# Every fuzz/<name>.cpp defines LLVMFuzzerTestOneInput. With KELM_FUZZ (clang)
# it becomes a libFuzzer binary fuzz_<name>, and the test fuzz.<name> runs it
# for KELM_FUZZ_SECONDS from the kept corpus fuzz/corpus/<name>/ (new inputs go
# to the build folder, crashes into the corpus). In every test build it is also
# linked with a replay driver that runs the kept corpus.
# The library of each parser: a target links it and what it depends on. A new
# target gets its row here; until then it links everything.
set(KELM_FUZZ_LIBS_archive_reader kelm_archive)
set(KELM_FUZZ_LIBS_extraction_journal kelm_archive)
set(KELM_FUZZ_LIBS_settings kelm_settings)
set(KELM_FUZZ_LIBS_sync_file kelm_anim)
set(KELM_FUZZ_LIBS_scene_file kelm_scene_animation)
set(KELM_FUZZ_LIBS_mesh_obj kelm_mesh)
set(KELM_FUZZ_LIBS_mesh_cache kelm_mesh)
set(KELM_FUZZ_LIBS_wave_file kelm_wave_file)
set(KELM_FUZZ_LIBS_markers kelm_editor_markers)
set(KELM_FUZZ_LIBS_logo_trace kelm_logo_trace)
set(KELM_FUZZ_LIBS_scene_import kelm_scene_import)
set(KELM_FUZZ_LIBS_piece_record kelm_video)

if(KELM_FUZZ)
  set(KELM_FUZZ_SECONDS 20 CACHE STRING "How long the fuzz.<name> tests run each target, in seconds")
  enable_testing()
endif()

file(GLOB fuzz_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
list(REMOVE_ITEM fuzz_sources ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
foreach(src ${fuzz_sources})
  get_filename_component(stem ${src} NAME_WE)
  if(DEFINED KELM_FUZZ_LIBS_${stem})
    set(fuzz_libs ${KELM_FUZZ_LIBS_${stem}})
  else()
    set(fuzz_libs ${KELM_ALL_LIBS})
  endif()
  if(KELM_FUZZ)
    add_executable(fuzz_${stem} ${src})
    target_compile_options(fuzz_${stem} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(fuzz_${stem} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(fuzz_${stem} PRIVATE ${fuzz_libs})
    set(fuzz_work ${CMAKE_BINARY_DIR}/fuzz-work/${stem})
    file(MAKE_DIRECTORY ${fuzz_work})
    add_test(NAME fuzz.${stem}
      COMMAND fuzz_${stem} -max_total_time=${KELM_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=10
              -artifact_prefix=${CMAKE_SOURCE_DIR}/fuzz/corpus/${stem}/crash- ${fuzz_work}
              ${CMAKE_SOURCE_DIR}/fuzz/corpus/${stem})
    set_tests_properties(fuzz.${stem} PROPERTIES LABELS fuzz TIMEOUT 600 ENVIRONMENT "KELM_AUTOMATED=1")
  endif()
  if(KELM_TESTS)
    add_executable(replay_${stem} ${src} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
    target_link_libraries(replay_${stem} PRIVATE ${fuzz_libs})
    add_test(NAME fuzz_replay.${stem} COMMAND replay_${stem} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${stem})
    set_tests_properties(fuzz_replay.${stem} PROPERTIES ENVIRONMENT "KELM_AUTOMATED=1")
    # A parser's library needs no window system or graphics; the fuzz target links what this one does.
    add_test(NAME fuzz_replay.${stem}.links_no_graphics
      COMMAND sh -c "! ldd \"$1\" | grep -E 'lib(GL|GLU|GLEW|GLX|OpenGL|SDL2)[.-]'" sh $<TARGET_FILE:replay_${stem}>)
  endif()
endforeach()
