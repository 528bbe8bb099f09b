qg_test(convert_command_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/convert_command_test.cpp
  LIBS qg_app)
if(TARGET convert_command_test)
  target_compile_definitions(convert_command_test PRIVATE QG_QUILLGRID_EXE="$<TARGET_FILE:quillgrid>"
    QG_APP_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures"
    QG_COMPANION_TEST_DIR="${CMAKE_SOURCE_DIR}/companion/tests" QG_SYSTEM_PYTHON="/usr/bin/python3")
  add_dependencies(convert_command_test quillgrid quillgrid-addin)
endif()

qg_test(convert_run_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/convert_run_test.cpp
  LIBS qg_app qg_res)
if(TARGET convert_run_test)
  add_dependencies(convert_run_test quillgrid-addin)
endif()

qg_benchmark(convert_benchmark
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/convert_benchmark.cpp
  LIBS qg_app qg_mfc)
if(TARGET convert_benchmark)
  target_compile_definitions(convert_benchmark PRIVATE QG_QUILLGRID_EXE="$<TARGET_FILE:quillgrid>")
  add_dependencies(convert_benchmark quillgrid quillgrid-addin)
endif()
