// What the graphical driver's tests share: the virtual display's state (xvfb_main.cpp), the one
// driver of the process, and running code while a modal window is up.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>

#include "platform/mfc/qt/qt_driver.h"

namespace qttest {

// Why the tests are skipped (no Xvfb); empty when a display runs.
const std::string& SkipReason();

// The driver (and the QApplication) of the test process.
inline qtui::CQtUiDriver& Driver() {
  static qtui::CQtUiDriver* driver = [] {
    EXPECT_TRUE(qtui::EnsureApplication()) << "Qt did not reach the virtual display";
    return new qtui::CQtUiDriver();
  }();
  return *driver;
}

// Runs action once the event loop of the next modal window is running (and so the window is
// up); the action must end the window, or the test hangs until ctest's timeout.
inline void WhenModal(std::function<void()> action) {
  QTimer::singleShot(0, qApp, [action = std::move(action)] { action(); });
}

// The modal window that is up (a message box, a chooser), or null.
inline QWidget* ModalWindow() { return QApplication::activeModalWidget(); }

}  // namespace qttest

#define QT_TEST_NEEDS_DISPLAY()                                                       \
  do {                                                                                \
    if (!::qttest::SkipReason().empty()) GTEST_SKIP() << ::qttest::SkipReason();      \
  } while (0)
