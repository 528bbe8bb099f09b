qg_test(register_command_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/register_command_test.cpp
  LIBS qg_app)
if(TARGET register_command_test)
  target_compile_definitions(register_command_test PRIVATE QG_QUILLGRID_EXE="$<TARGET_FILE:quillgrid>"
    QG_ADDIN_LIBRARY="$<TARGET_FILE:quillgrid-addin>")
  add_dependencies(register_command_test quillgrid quillgrid-addin)
endif()
