#include "addin/tests/import_fixture.h"

#include <cstring>

namespace qg::test {

RecordingCompanion::RecordingCompanion() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &RecordingCompanion::Proc;
  wc.lpszClassName = u"QuillgridRecordingCompanion";
  RegisterClassW(&wc);  // a second registration fails harmlessly
  m_hwnd = CreateWindowExW(0, wc.lpszClassName, kCompanionWindowCaption, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                           nullptr);
  SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

RecordingCompanion::~RecordingCompanion() { DestroyWindow(m_hwnd); }

LRESULT RecordingCompanion::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<RecordingCompanion*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self || (msg != WM_TABLE_SIZE && msg != WM_COMPANION_SIGNAL && msg != WM_COPYDATA))
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  companion::LinkMessage m;
  m.id = msg;
  m.wParam = static_cast<std::int64_t>(wParam);
  m.lParam = static_cast<std::int64_t>(lParam);
  if (msg == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    m.lParam = static_cast<std::int64_t>(data->dwData);
    const auto* bytes = static_cast<const std::uint8_t*>(data->lpData);
    m.bytes.assign(bytes, bytes + data->cbData);
  }
  self->messages.push_back(std::move(m));
  return 0;
}

void ImportTest::SetUp() {
  m_dir = fs::temp_directory_path() / ("qg-addin-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(m_dir);
  fs::create_directories(m_dir / "home" / "Documents");
  // Windows of this test process must not meet those of tests running beside it. The window
  // layer settles on its folder at its first use, so the folder is the process's, not the test's.
  static const fs::path runDir = [] {
    fs::path dir = fs::temp_directory_path() / ("qg-addin-run-" + std::to_string(getpid()));
    fs::create_directories(dir);
    ::chmod(dir.c_str(), 0700);
    std::atexit([] { std::error_code ec; fs::remove_all(fs::temp_directory_path() / ("qg-addin-run-" + std::to_string(getpid())), ec); });
    return dir;
  }();
  setenv("XDG_RUNTIME_DIR", runDir.c_str(), 1);
  setenv("HOME", (m_dir / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (m_dir / "home" / "config").c_str(), 1);
  setenv("QUILLGRID_REGISTRY", (m_dir / "registry.sqlite3").c_str(), 1);
  RegSetDatabasePath((m_dir / "registry.sqlite3").string());
  CRegistry::SetRegistryKey(HKEY_CURRENT_USER, kCompanyKey);
  m_uiGuard = std::make_unique<CUiDriverGuard>(m_ui);
}

void ImportTest::TearDown() {
  if (m_addin) {
    m_addin->UninitApp();
    m_addin->Release();
    m_addin = nullptr;
  }
  m_host.reset();
  m_uiGuard.reset();
  RegSetDatabasePath("");
  fs::remove_all(m_dir);
}

void ImportTest::Connect(std::unique_ptr<model::Workbook> workbook) {
  m_host = std::make_unique<host::ExcelHost>(std::move(workbook));
  m_addin = new CXQGAddin;
  m_addin->AddRef();
  ASSERT_EQ(m_addin->InitApp(m_host->Application()), S_OK);
  ASSERT_NE(m_addin->m_pSignalDlg, nullptr);
}

std::vector<CellRecord> ImportTest::Records(const std::vector<companion::LinkMessage>& messages) {
  std::vector<CellRecord> records;
  for (const auto& m : messages) {
    if (m.id != WM_COPYDATA || m.bytes.size() != sizeof(CellRecord)) continue;
    CellRecord r;
    std::memcpy(&r, m.bytes.data(), sizeof r);
    records.push_back(r);
  }
  return records;
}

}  // namespace qg::test
