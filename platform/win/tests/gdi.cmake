qg_test(gdi_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/gdi_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/gdi_metafile_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/gdi_enhmetafile_test.cpp
  LIBS qg_win)
