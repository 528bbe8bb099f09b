# quillgrid companion against hostile, silent and numerous peers, and a squatted message folder.
qg_test(companion_peer_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/companion_peer_test.cpp
  LIBS qg_app)
if(TARGET companion_peer_test)
  target_compile_definitions(companion_peer_test PRIVATE QG_QUILLGRID_EXE="$<TARGET_FILE:quillgrid>")
  add_dependencies(companion_peer_test quillgrid quillgrid-addin)
endif()
