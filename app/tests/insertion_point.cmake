qg_test(insertion_point_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/insertion_point_test.cpp
  LIBS qg_app)
