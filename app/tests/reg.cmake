qg_test(reg_command_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/reg_command_test.cpp
  LIBS qg_app)
if(TARGET reg_command_test)
  target_compile_definitions(reg_command_test PRIVATE QG_QUILLGRID_EXE="$<TARGET_FILE:quillgrid>")
  add_dependencies(reg_command_test quillgrid)
endif()
