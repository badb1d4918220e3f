find_package(GTest REQUIRED)
include(GoogleTest)

# Archives made by other tools, shared with other projects; the tests that read
# them skip, naming the folder, when it is not there.
set(KELM_SHARED_FIXTURES_DIR ${CMAKE_SOURCE_DIR}/../shared/fixtures CACHE PATH
  "Folder of the shared test fixtures (archives made by other tools)")
if(NOT IS_DIRECTORY ${KELM_SHARED_FIXTURES_DIR})
  message(STATUS "No shared fixtures at ${KELM_SHARED_FIXTURES_DIR}: the tests that read them will be skipped")
endif()

# Test support in two parts, so that a plain test drags in no graphics: the
# GL part makes GL contexts and goes to GL tests only.
kelm_library(kelm_test_support
  FILES
    tests/support/work_dir.cpp
  LINKS GTest::gtest GTest::gmock)
target_compile_definitions(kelm_test_support PUBLIC
  KELM_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  KELM_BINARY_DIR="${CMAKE_BINARY_DIR}"
  KELM_SHARED_FIXTURES="${KELM_SHARED_FIXTURES_DIR}")
kelm_library(kelm_test_support_gl
  FILES
    tests/support/gl_context.cpp
  LINKS kelm_test_support kelm_platform PkgConfig::GLEW PkgConfig::SDL2 OpenGL::GL)

# What each subsystem's tests link: its own library, and through it only what
# that library depends on, so a test that reaches past its subsystem's
# dependencies fails to link. Every folder has its row, empty ones too.
set(KELM_TEST_LIBS_platform kelm_platform)
set(KELM_TEST_LIBS_archive kelm_archive)
set(KELM_TEST_LIBS_anim kelm_anim)
set(KELM_TEST_LIBS_render kelm_render)
set(KELM_TEST_LIBS_audio kelm_audio kelm_wave_file)
set(KELM_TEST_LIBS_video kelm_video)
set(KELM_TEST_LIBS_settings kelm_settings)
set(KELM_TEST_LIBS_bitmap_font kelm_bitmap_font)
set(KELM_TEST_LIBS_logo_trace kelm_logo_trace)
set(KELM_TEST_LIBS_app kelm_app)
set(KELM_TEST_LIBS_scene kelm_scene)
set(KELM_TEST_LIBS_layers kelm_layers)
set(KELM_TEST_LIBS_editor kelm_editor)
set(KELM_TEST_LIBS_watch kelm_watch)
# The reload tests take the real layers, the editor included, through a reload
# and hold the picture against a fresh load.
set(KELM_TEST_LIBS_reload kelm_reload kelm_layers kelm_editor)
# The tool tests run the programs and read their output with the libraries the
# tools themselves are made of.
set(KELM_TEST_LIBS_tools kelm_gltf_writer kelm_scene_import kelm_anim kelm_scene_file kelm_mesh kelm_logo_trace kelm_archive kelm_platform_base)
# Outside decoders that some tests use to check what the code wrote, and
# Assimp's exporters, which write the FBX files the importer's tests read;
# never one of the project's libraries.
set(KELM_TEST_CHECKERS_platform PkgConfig::IL)
set(KELM_TEST_CHECKERS_tools PkgConfig::IL PkgConfig::SNDFILE PkgConfig::ASSIMP)

# gtest_discover_tests splits property values at ";", so each test gets one
# ENVIRONMENT entry here; scripts/test.sh exports the rest for the whole run.
set(KELM_DISPLAY_WRAPPER ${CMAKE_SOURCE_DIR}/tests/with-display.sh)

# Parameterised tests are named by their case (each suite gives its cases
# names), never by a dump of the parameter's bytes, which holds pointers and
# changes from run to run.
# One test binary per subsystem for plain tests (*_test.cpp), one more for the
# tests that need a GL context (*_gl_test.cpp), run with a display.
foreach(sub platform archive settings anim render audio video bitmap_font app watch reload scene logo_trace layers editor
        tools)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${sub}/*_test.cpp)
  set(plain "")
  set(gl "")
  foreach(f ${all})
    if(f MATCHES "_gl_test\\.cpp$")
      list(APPEND gl ${f})
    else()
      list(APPEND plain ${f})
    endif()
  endforeach()
  if(NOT DEFINED KELM_TEST_LIBS_${sub})
    message(FATAL_ERROR "tests/${sub} has no KELM_TEST_LIBS_${sub} in cmake/KelmTests.cmake")
  endif()
  if(plain)
    add_executable(tests_${sub} ${plain})
    target_link_libraries(tests_${sub} PRIVATE ${KELM_TEST_LIBS_${sub}} ${KELM_TEST_CHECKERS_${sub}} kelm_test_support GTest::gtest_main)
    gtest_discover_tests(tests_${sub} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
      PROPERTIES ENVIRONMENT KELM_AUTOMATED=1)
  endif()
  if(gl)
    add_executable(gltests_${sub} ${gl})
    target_link_libraries(gltests_${sub} PRIVATE ${KELM_TEST_LIBS_${sub}} ${KELM_TEST_CHECKERS_${sub}} kelm_test_support_gl GTest::gtest_main)
    if(KELM_SANITIZE)
      # LeakSanitizer's exit-time scan stops every thread, and now and then
      # crashes in its own tracer while Mesa's threads wind down: the small
      # pictures of the GL tests render on the calling thread, with no shader
      # cache thread, and a test whose scan crashed all the same runs again.
      set_target_properties(gltests_${sub} PROPERTIES CROSSCOMPILING_EMULATOR
        "env;LP_NUM_THREADS=0;MESA_SHADER_CACHE_DISABLE=true;${CMAKE_SOURCE_DIR}/tests/retry-on-tool-crash.sh;${KELM_DISPLAY_WRAPPER}")
    else()
      set_target_properties(gltests_${sub} PROPERTIES CROSSCOMPILING_EMULATOR ${KELM_DISPLAY_WRAPPER})
    endif()
    gtest_discover_tests(gltests_${sub} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
      PROPERTIES ENVIRONMENT KELM_AUTOMATED=1 LABELS gl)
  endif()
endforeach()

# Makes large allocations fail for the end-to-end test of running out of
# memory (LD_PRELOAD); a sanitizer's own allocator would not have it.
set_property(GLOBAL APPEND PROPERTY KELM_LIBRARY_FILES tests/support/failing_malloc.cpp)
if(NOT KELM_SANITIZE)
  add_library(kelm_test_failing_malloc SHARED ${CMAKE_SOURCE_DIR}/tests/support/failing_malloc.cpp)
  set_target_properties(kelm_test_failing_malloc PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-support)
endif()

# End-to-end scripts: tests/e2e/*.sh, each run with the build folder as argument
# on an X display of its own, so that window searches see only its program.
# -noreset: Xvfb otherwise resets whenever its last client leaves, and a
# program connecting during the reset finds no display.
file(GLOB e2e_scripts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/*.sh)
foreach(script ${e2e_scripts})
  get_filename_component(stem ${script} NAME_WE)
  add_test(NAME e2e.${stem}
    COMMAND xvfb-run -a -s "-screen 0 1920x1200x24 +extension GLX -noreset" bash ${script} ${CMAKE_BINARY_DIR})
  set_tests_properties(e2e.${stem} PROPERTIES LABELS e2e TIMEOUT 600 ENVIRONMENT "KELM_AUTOMATED=1")
  if(KELM_SANITIZE)
    # The whole program's exit-time leak scan now and then crashes inside
    # LeakSanitizer's own thread tracer (signal 11, a fatal error of the tool,
    # not a leak). End-to-end runs keep the address and undefined-behaviour
    # checks; leaks are checked by every unit, GL and corpus test.
    set_property(TEST e2e.${stem} APPEND PROPERTY ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
  endif()
endforeach()

# The README's table of contents lists its headings.
add_test(NAME scripts.readme_contents
  COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/readme-contents.py --check ${CMAKE_SOURCE_DIR}/README.md)

# The beat-driven blocks of the sync text are what the beat script writes from
# the soundtrack's own bar and section starts.
add_test(NAME scripts.sync_beat_keys
  COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/sync-beat-keys.py --build ${CMAKE_BINARY_DIR}
          --check ${CMAKE_SOURCE_DIR}/tools/kelm-assets/data_pack/demosynch.txt)
