qg_test(options_command_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/options_command_test.cpp
  LIBS qg_app qg_options qg_util qg_res)
if(TARGET options_command_test)
  target_compile_definitions(options_command_test PRIVATE QG_QUILLGRID_EXE="$<TARGET_FILE:quillgrid>")
  add_dependencies(options_command_test quillgrid)
endif()
