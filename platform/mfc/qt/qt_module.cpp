/*
 * Exports the driver's factory under an unmangled name, for lookup with dlsym.
 */
#include "platform/mfc/qt/qt_module.h"

#include "platform/mfc/qt/qt_driver.h"

extern "C" __attribute__((visibility("default"))) IUiDriver* QgCreateQtUiDriver() {
  if (!qtui::EnsureApplication()) return nullptr;
  return new qtui::CQtUiDriver();
}
