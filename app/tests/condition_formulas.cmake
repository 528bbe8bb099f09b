# Conversions of workbooks whose conditional formats are stored as other programs write them, and
# of one that holds every kind of conditional format; the packages are built in the test, with the
# xlsx reader's package builder.
pkg_check_modules(QG_CF_LIBZIP REQUIRED IMPORTED_TARGET libzip)
qg_test(condition_formula_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/condition_formula_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/condition_kinds_test.cpp
          ${CMAKE_SOURCE_DIR}/host/xlsx/tests/package_builder.cpp
  LIBS qg_app PkgConfig::QG_CF_LIBZIP)
if(TARGET condition_formula_test)
  add_dependencies(condition_formula_test quillgrid-addin)
endif()
