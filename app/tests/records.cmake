qg_test(records_command_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/records_command_test.cpp
  LIBS qg_app)
if(TARGET records_command_test)
  target_compile_definitions(records_command_test PRIVATE QG_QUILLGRID_EXE="$<TARGET_FILE:quillgrid>")
  add_dependencies(records_command_test quillgrid)
endif()
