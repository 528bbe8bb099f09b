# A conversion with the graphical driver on a virtual display (platform/mfc/qt/tests).
if(COMMAND qg_qt_test)
  qg_qt_test(convert_gui_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/convert_gui_test.cpp LIBS qg_app)
  if(TARGET convert_gui_test)
    add_dependencies(convert_gui_test quillgrid-addin)
  endif()
endif()
