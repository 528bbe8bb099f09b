qg_test(filemap_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/filemap_test.cpp
  LIBS qg_win)
