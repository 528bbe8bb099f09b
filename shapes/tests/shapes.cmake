# The shape reader's tests run the add-in's code against the Excel stand-in, whose shapes are
# drawn for the clipboard by the picture library.
file(GLOB QG_SHAPES_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
set(QG_SHAPES_TEST_SUPPORT
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shape_test_support.cpp)
qg_test(shapes_tests SOURCES ${QG_SHAPES_TESTS} ${QG_SHAPES_TEST_SUPPORT}
  LIBS qg_addin_parts qg_host_picture qg_host_excel)
qg_benchmark(shapes_benchmark
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/read_shapes_benchmark.cpp ${QG_SHAPES_TEST_SUPPORT}
  LIBS qg_addin_parts qg_host_picture qg_host_excel GTest::gtest)
