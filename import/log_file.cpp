#include "import/log_file.h"

#include <ctime>
#include <string>

#include "options/registry.h"
#include "platform/mfc/msgbox.h"
#include "platform/win/output_file.h"
#include "base/utf.h"
#include "res/resource.h"

namespace {
constexpr const WCHAR* kProduct = u"Quillgrid";
constexpr const WCHAR* kVersion = u"5.9.0.0";

// The extension of the last path component, dot included; empty when there is none.
CString PathExtension(const CString& path) {
  int slash = -1;
  for (int i = path.GetLength() - 1; i >= 0; --i) {
    if (path[i] == u'/' || path[i] == u'\\') {
      slash = i;
      break;
    }
  }
  int dot = path.ReverseFind(u'.');
  if (dot <= slash) return CString();
  return path.Mid(dot);
}

void ShowFileError(const CString& path) {
  CString message;
  message.Format(IDS_LOG_ACCESS_ERROR, static_cast<LPCWSTR>(path));
  AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
}
}  // namespace

CString FormatLogTime() {
  static constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s %02d, %04d %02d:%02d:%02d", kMonths[local.tm_mon], local.tm_mday,
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  return CString(Utf8ToUtf16(buf));
}

CLogFile::~CLogFile() { Close(); }

void CLogFile::Close() {
  if (!m_pFile) return;
  CString end;
  end.Format(u"Session end: %s\n", static_cast<LPCWSTR>(FormatLogTime()));
  WriteText(end);
  std::fclose(m_pFile);
  m_pFile = nullptr;
}

bool CLogFile::WriteText(const CString& text) {
  std::u16string units(static_cast<LPCWSTR>(text), text.GetLength());
  std::string bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t u : units) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return std::fwrite(bytes.data(), 1, bytes.size(), m_pFile) == bytes.size() && std::fflush(m_pFile) == 0;
}

BOOL CLogFile::Open(const CString& path) {
  Close();
  if (CRegistry::GetProfileInt(kGlobalSection, u"LogImport", 0) == 0) return TRUE;
  std::string why;  // the message box names the file; the cause is the system's
  m_pFile = qg_win::OpenStreamedOutput(Utf16ToUtf8(std::u16string(static_cast<LPCWSTR>(path), path.GetLength())), &why);
  if (!m_pFile) {
    ShowFileError(path);
    return FALSE;
  }
  std::fseek(m_pFile, 0, SEEK_END);
  CString header;
  header.Format(u"Product: %s.\r\nVersion %s.\r\nSession start: %s\r\n", kProduct, kVersion,
                static_cast<LPCWSTR>(FormatLogTime()));
  if (!WriteText(header)) {
    ShowFileError(path);
    std::fclose(m_pFile);
    m_pFile = nullptr;
    return FALSE;
  }
  return TRUE;
}

void CLogFile::Write(const CString& text, int number) {
  if (!m_pFile) return;
  CString ext = PathExtension(text);
  const bool useExtension = !ext.IsEmpty() && ext.CompareNoCase(u".xls") != 0 && ext.CompareNoCase(u".xlsx") != 0;
  CString line;
  line.Format(u"%s: %d\r\n", static_cast<LPCWSTR>(useExtension ? ext : text), number);
  if (!WriteText(line)) ShowFileError(CString(u"Quillgrid-Import.log"));
}
