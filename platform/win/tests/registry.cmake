qg_test(registry_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/registry_test.cpp
  LIBS qg_win)
qg_benchmark(registry_benchmark
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/registry_benchmark.cpp
  LIBS qg_win)
