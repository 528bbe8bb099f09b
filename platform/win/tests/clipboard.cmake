qg_test(clipboard_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/clipboard_test.cpp
  LIBS qg_win)
