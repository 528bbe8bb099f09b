# The options sheet with the graphical driver on a virtual display (platform/mfc/qt/tests).
if(COMMAND qg_qt_test)
  qg_qt_test(options_gui_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/options_gui_test.cpp LIBS qg_addin_parts)
endif()
