if(QG_BUILD_TESTS)
  add_test(NAME IndependentCaptureDecode
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/independent_capture_check.py
            $<TARGET_FILE:quillgrid> ${CMAKE_SOURCE_DIR}/examples/report.xlsx)
endif()
