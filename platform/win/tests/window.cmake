# Windows and window messages: same-process tests, cross-process tests against window_helper
# (a real second process), and the benchmark.
set(QG_WINDOW_TESTS ${CMAKE_CURRENT_LIST_DIR})
if(QG_BUILD_TESTS OR QG_BUILD_BENCHMARKS)
  add_executable(window_helper ${QG_WINDOW_TESTS}/window_helper.cpp)
  target_link_libraries(window_helper PRIVATE qg_win)
  target_compile_definitions(window_helper PRIVATE QG_WINDOW_HELPER="$<TARGET_FILE:window_helper>")
endif()

qg_test(window_test SOURCES ${QG_WINDOW_TESTS}/window_test.cpp ${QG_WINDOW_TESTS}/message_test.cpp
  ${QG_WINDOW_TESTS}/message_peer_test.cpp LIBS qg_win)
if(TARGET window_test)
  target_compile_definitions(window_test PRIVATE QG_WINDOW_HELPER="$<TARGET_FILE:window_helper>")
  add_dependencies(window_test window_helper)
endif()

qg_benchmark(window_benchmark SOURCES ${QG_WINDOW_TESTS}/window_benchmark.cpp LIBS qg_win)
if(TARGET window_benchmark)
  target_compile_definitions(window_benchmark PRIVATE QG_WINDOW_HELPER="$<TARGET_FILE:window_helper>")
  add_dependencies(window_benchmark window_helper)
endif()
