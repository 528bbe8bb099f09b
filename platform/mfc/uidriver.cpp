#include "platform/mfc/uidriver.h"

#include "platform/mfc/terminal_driver.h"

namespace {

IUiDriver*& Installed() {
  static IUiDriver* driver = nullptr;
  return driver;
}

IUiDriver& Terminal() {
  static CTerminalUiDriver terminal;
  return terminal;
}

}  // namespace

IUiDriver& AfxGetUiDriver() {
  IUiDriver* d = Installed();
  return d ? *d : Terminal();
}

IUiDriver* AfxSetUiDriver(IUiDriver* driver) {
  IUiDriver* previous = Installed();
  Installed() = driver;
  return previous;
}
