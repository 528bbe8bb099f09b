// The shape reader's test bench: an add-in object connected to the fake Excel, a window that
// stands for the companion and keeps every shape record sent to it, a scripted UI driver for
// message boxes and the progress window, and a private registry and pictures folder per test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "addin/module.h"
#include "addin/xqg_addin.h"
#include "host/model/shape.h"
#include "link/shape_record.h"
#include "link/signal_dialog.h"
#include "platform/mfc/scripted_driver.h"
#include "shapes/read_shapes.h"
#include "shapes/tests/fake_excel.h"

namespace shape_test {

namespace fs = std::filesystem;
namespace qm = qg::model;

// The records the stand-in companion received, in order.
std::vector<ShapeRecord>& Received();
// Its window (created on first use).
HWND CompanionWindow();

std::u16string Text(const WCHAR* field);
std::string Utf8(const WCHAR* field);

// Model shapes as the host would report them.
qm::Shape Rect(std::u16string name, double left, double top, double width, double height);
qm::Shape AutoShape(std::u16string name, int32_t autoShapeType, double left, double top, double width, double height);
qm::Shape TextBox(std::u16string name, std::u16string text, double left, double top, double width, double height);
qm::Shape Line(std::u16string name, double left, double top, double width, double height);
qm::Shape Picture(std::u16string name, double left, double top, double width, double height,
                  int32_t autoShapeType = -2);
qm::Shape Chart(std::u16string name, double left, double top, double width, double height);
qm::Shape Group(std::u16string name, std::vector<qm::Shape> members);
qm::Shape FormControl(std::u16string name, int32_t controlType, double left, double top);
qm::Shape ActiveX(std::u16string name, std::u16string typeName, std::u16string value, double left, double top);

class ShapeReaderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs ReadShapes over the shapes with the range (left, top, width, height).
  LONG Read(int importObj = 0x17F, BOOL selectedRange = FALSE, double left = 0, double top = 0, double width = 1000,
            double height = 1000, int funcState = 0);
  // The pictures folder of this test (set as PicturesFolder), with its trailing separator.
  std::u16string PicturesFolder() const;

  fake::Host m_host;
  std::vector<qm::Shape> m_shapes;
  CXQGAddin* m_addin = nullptr;
  CSignalDialog* m_link = nullptr;
  CScriptedUiDriver m_ui;
  std::unique_ptr<CUiDriverGuard> m_guard;
  std::unique_ptr<CModuleStateGuard> m_module;  // the add-in's resources, as its entry points make current
  fs::path m_dir;
  CString m_workbookPath;
  CString m_workbookName = u"Book1";
  LONG m_nShape = -1;
};

}  // namespace shape_test
