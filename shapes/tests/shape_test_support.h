// The shape reader's test bench: an add-in object connected to the Excel stand-in (its shapes
// drawn by the picture library when copied), a window that stands for the companion and keeps
// every shape record sent to it, a scripted UI driver for message boxes and the progress window,
// and a private registry and pictures folder per test.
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
#include "host/excel/host.h"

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
// A picture whose image is `bytes` in `format` ("png", "jpeg", "gif"; "" for none).
qm::Shape Picture(std::u16string name, double left, double top, double width, double height,
                  int32_t autoShapeType = -2, std::string format = "png", std::string bytes = "png bytes");
qm::Shape Chart(std::u16string name, double left, double top, double width, double height);
qm::Shape Group(std::u16string name, std::vector<qm::Shape> members);
qm::Shape FormControl(std::u16string name, int32_t controlType, double left, double top);
qm::Shape ActiveX(std::u16string name, std::u16string typeName, std::u16string value, double left, double top);

class ShapeReaderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs ReadShapes over m_shapes in a new host (m_excel) with the range (left, top, width,
  // height); m_cells fill the sheet, m_zoom its window, m_faults are planned on the host.
  // Builds the host over m_shapes, m_cells, m_zoom and m_faults and connects the add-in to it;
  // returns its active sheet.
  CComPtr<excel::_Worksheet> Prepare();
  LONG Read(int importObj = 0x17F, BOOL selectedRange = FALSE, double left = 0, double top = 0, double width = 1000,
            double height = 1000, int funcState = 0);
  // The pictures folder of this test (set as PicturesFolder), with its trailing separator.
  std::u16string PicturesFolder() const;

  struct Fault {
    std::u16string member;  // "Shape.Left", "TextFrame.HorizontalAlignment", ...
    uint64_t nth;           // the nth call of the member fails
    HRESULT hr;
  };
  std::vector<qm::Shape> m_shapes;
  std::vector<std::pair<std::string, std::u16string>> m_cells;  // (A1 address, text)
  std::vector<Fault> m_faults;
  int32_t m_zoom = 100;
  std::u16string m_version = u"16.0";
  // The active sheet's zoom each time a shape was drawn for the clipboard.
  std::vector<int32_t> m_zoomAtCopy;
  std::unique_ptr<qg::host::ExcelHost> m_excel;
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
