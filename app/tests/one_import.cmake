# One import at a time, whole or not at all, against real processes: imports that overlap in one
# companion, a killed one, a silent one, and forty conversions with pictures at once.
qg_test(one_import_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/one_import_test.cpp
  LIBS qg_app)
if(TARGET one_import_test)
  target_compile_definitions(one_import_test PRIVATE QG_QUILLGRID_EXE="$<TARGET_FILE:quillgrid>"
    QG_APP_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures"
    QG_COMPANION_TEST_DIR="${CMAKE_SOURCE_DIR}/companion/tests" QG_SYSTEM_PYTHON="/usr/bin/python3")
  add_dependencies(one_import_test quillgrid quillgrid-addin)
endif()
