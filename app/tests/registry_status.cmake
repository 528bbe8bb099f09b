qg_test(registry_status_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/registry_status_test.cpp
  LIBS qg_app)
if(TARGET registry_status_test)
  target_compile_definitions(registry_status_test PRIVATE QG_QUILLGRID_EXE="$<TARGET_FILE:quillgrid>"
    QG_APP_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures")
  add_dependencies(registry_status_test quillgrid quillgrid-addin)
endif()
