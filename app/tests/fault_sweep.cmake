qg_test(import_fault_sweep_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/import_fault_sweep_test.cpp
  LIBS qg_app)
if(TARGET import_fault_sweep_test)
  add_dependencies(import_fault_sweep_test quillgrid-addin)
endif()
