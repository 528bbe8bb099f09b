qg_test(ribbon_commands_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/ribbon_commands_test.cpp
  LIBS qg_app)
if(TARGET ribbon_commands_test)
  target_compile_definitions(ribbon_commands_test PRIVATE QG_QUILLGRID_EXE="$<TARGET_FILE:quillgrid>"
    QG_APP_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures")
  add_dependencies(ribbon_commands_test quillgrid quillgrid-addin quillgrid-connector)
endif()
