qg_test(shell_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/shell_test.cpp
  LIBS qg_win)
