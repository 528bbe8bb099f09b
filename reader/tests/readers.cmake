# Tests of the per-cell readers. They link the reader's objects through a static library, so a
# test pulls in only the readers it calls and not the grid walk with its dependencies.
add_library(qg_reader_cells STATIC $<TARGET_OBJECTS:qg_reader>)
target_include_directories(qg_reader_cells PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qg_reader_cells PUBLIC qg_base qg_util qg_excel_api qg_link qg_mfc qg_win qg_com)

qg_test(reader_tests
  SOURCES tests/escape_test.cpp tests/char_font_test.cpp tests/variant_value_test.cpp
          tests/formula_rewrite_test.cpp tests/condition_expression_test.cpp tests/condition_ranges_test.cpp
  LIBS qg_reader_cells qg_res)

# The readers against the Excel stand-in.
qg_test(reader_host_tests
  SOURCES tests/cell_text_test.cpp tests/cell_font_test.cpp tests/cell_fill_borders_test.cpp tests/conditional_formats_test.cpp
  LIBS qg_reader_cells qg_host_excel qg_res)

qg_benchmark(reader_benchmark SOURCES tests/readers_benchmark.cpp LIBS qg_reader_cells qg_host_excel)

# The readers' add-in entry points, linked with the whole add-in.
qg_test(reader_addin_tests SOURCES tests/addin_entry_test.cpp LIBS qg_addin_parts qg_host_excel)
