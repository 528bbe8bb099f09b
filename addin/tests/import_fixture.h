// A sandbox for add-in tests: a private runtime folder for windows, a temporary registry and home
// folder, a scripted UI, the Excel stand-in over a built workbook, and a connected add-in.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "addin/xqg_addin.h"
#include "companion/session.h"
#include "host/excel/host.h"
#include "host/model/builder.h"
#include "link/cell_record.h"
#include "link/messages.h"
#include "options/registry.h"
#include "platform/mfc/scripted_driver.h"
#include "platform/win/registry.h"
#include "platform/win/window.h"

namespace qg::test {

namespace fs = std::filesystem;

// A companion window in this process that keeps every message it receives.
class RecordingCompanion {
 public:
  RecordingCompanion();
  ~RecordingCompanion();
  std::vector<companion::LinkMessage> messages;

 private:
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  HWND m_hwnd = nullptr;
};

class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens the workbook in the Excel stand-in and connects a new add-in to it.
  void Connect(std::unique_ptr<model::Workbook> workbook);
  // The cell records among messages, decoded.
  static std::vector<CellRecord> Records(const std::vector<companion::LinkMessage>& messages);
  static std::u16string Text(const WCHAR* field) { return std::u16string(field); }

  fs::path m_dir;
  CScriptedUiDriver m_ui;
  std::unique_ptr<CUiDriverGuard> m_uiGuard;
  std::unique_ptr<host::ExcelHost> m_host;
  CXQGAddin* m_addin = nullptr;
};

}  // namespace qg::test
