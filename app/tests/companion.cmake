qg_test(companion_command_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/companion_command_test.cpp
  LIBS qg_app)
if(TARGET companion_command_test)
  target_compile_definitions(companion_command_test PRIVATE QG_QUILLGRID_EXE="$<TARGET_FILE:quillgrid>"
    QG_COMPANION_TEST_DIR="${CMAKE_SOURCE_DIR}/companion/tests" QG_SYSTEM_PYTHON="/usr/bin/python3")
  add_dependencies(companion_command_test quillgrid quillgrid-addin)
endif()
