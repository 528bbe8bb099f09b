# --ui through the real program, with and without a display.
qg_test(ui_choice_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/ui_choice_test.cpp
  LIBS qg_app)
if(TARGET ui_choice_test)
  target_compile_definitions(ui_choice_test PRIVATE QG_QUILLGRID_EXE="$<TARGET_FILE:quillgrid>"
    QG_APP_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures")
  add_dependencies(ui_choice_test quillgrid quillgrid-addin)
  if(TARGET quillgrid-qt)
    add_dependencies(ui_choice_test quillgrid-qt)
  endif()
endif()
