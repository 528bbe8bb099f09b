# quillgrid convert over several workbooks or a folder, and --watch following a workbook's saves.
qg_test(convert_batch_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/convert_batch_test.cpp
  LIBS qg_app)
if(TARGET convert_batch_test)
  target_compile_definitions(convert_batch_test PRIVATE QG_QUILLGRID_EXE="$<TARGET_FILE:quillgrid>"
    QG_APP_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures" QG_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(convert_batch_test quillgrid quillgrid-addin)
endif()
