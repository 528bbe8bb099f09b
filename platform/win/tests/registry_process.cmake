# Values of one process only (RegSetProcessValueW) over a temporary database, against a second
# process that shares it.
qg_test(registry_process_value_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/registry_process_value_test.cpp
  LIBS qg_win)
