# Tests of the COM and OLE Automation stand-in.
qg_test(com_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/bstr_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/variant_change_type_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/variant_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/safearray_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/com_error_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/comutil_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/object_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dispatch_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/picture_test.cpp
  LIBS qg_com)

qg_benchmark(com_benchmarks
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/com_benchmark.cpp
  LIBS qg_com)
