# quillgrid convert on odd workbooks, built in the test with the reader tests' package builder.
pkg_check_modules(QG_APP_LIBZIP REQUIRED IMPORTED_TARGET libzip)
qg_test(odd_workbook_command_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/odd_workbook_command_test.cpp
          ${CMAKE_SOURCE_DIR}/host/xlsx/tests/package_builder.cpp
  LIBS qg_app PkgConfig::QG_APP_LIBZIP)
if(TARGET odd_workbook_command_test)
  target_compile_definitions(odd_workbook_command_test PRIVATE QG_QUILLGRID_EXE="$<TARGET_FILE:quillgrid>")
  add_dependencies(odd_workbook_command_test quillgrid quillgrid-addin)
endif()
