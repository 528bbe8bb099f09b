# Hostile workbooks through the real program: each ends in bounded time and memory. The fixtures
# are built with the xlsx reader's package builder (libzip).
pkg_check_modules(QG_TEST_LIBZIP REQUIRED IMPORTED_TARGET libzip)
qg_test(bounded_work_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/bounded_work_test.cpp ${CMAKE_SOURCE_DIR}/host/xlsx/tests/package_builder.cpp
  LIBS qg_app PkgConfig::QG_TEST_LIBZIP)
if(TARGET bounded_work_test)
  target_compile_definitions(bounded_work_test PRIVATE QG_QUILLGRID_EXE="$<TARGET_FILE:quillgrid>")
  add_dependencies(bounded_work_test quillgrid quillgrid-addin)
endif()
