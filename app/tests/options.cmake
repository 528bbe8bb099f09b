qg_test(options_command_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/options_command_test.cpp
  LIBS qg_app qg_options qg_util qg_res)
if(TARGET options_command_test)
  target_compile_definitions(options_command_test PRIVATE QG_QUILLGRID_EXE="$<TARGET_FILE:quillgrid>")
  add_dependencies(options_command_test quillgrid)
endif()

# The options sheet's changes, found in converted drawings.
qg_test(options_drawing_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/options_drawing_test.cpp
  LIBS qg_app qg_options qg_util qg_res)
if(TARGET options_drawing_test)
  target_compile_definitions(options_drawing_test PRIVATE QG_QUILLGRID_EXE="$<TARGET_FILE:quillgrid>"
    QG_APP_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures" QG_APP_TESTS="${CMAKE_CURRENT_SOURCE_DIR}/tests"
    QG_SYSTEM_PYTHON="/usr/bin/python3")
  add_dependencies(options_drawing_test quillgrid quillgrid-addin)
endif()
