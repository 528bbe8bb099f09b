qg_test(output_file_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/output_file_test.cpp
  LIBS qg_win)
