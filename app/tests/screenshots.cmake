# The documentation's screenshots (scripts/screenshots.sh): not a test, a tool on the graphical
# driver and the add-in's dialog classes.
if(TARGET qg_virtual_display)
  find_package(Qt6 COMPONENTS Test REQUIRED)
  add_executable(qg_screenshots ${CMAKE_CURRENT_SOURCE_DIR}/tests/screenshots_tool.cpp)
  target_link_libraries(qg_screenshots PRIVATE qg_virtual_display quillgrid-qt qg_addin_parts Qt6::Test)
endif()
