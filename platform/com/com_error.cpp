// _com_error and the system message texts of the HRESULTs this layer knows.
//
// The texts are worded as the system's message table words them, without the trailing line
// break the system appends. Codes of FACILITY_WIN32 (0x8007xxxx) and plain Win32 codes below
// 0x10000 share the Win32 table, as the system's lookup does; that is why S_FALSE (1) reads
// "Incorrect function.".
#include "platform/com/com_error.h"

#include <cstdio>

namespace {

struct MessageEntry {
  std::uint32_t code;
  const char16_t* text;
};

// HRESULTs outside FACILITY_WIN32.
constexpr MessageEntry kHResultMessages[] = {
    {0x8000FFFF, u"Catastrophic failure"},
    {0x80004001, u"Not implemented"},
    {0x80004002, u"No such interface supported"},
    {0x80004003, u"Invalid pointer"},
    {0x80004004, u"Operation aborted"},
    {0x80004005, u"Unspecified error"},
    {0x80010001, u"Call was rejected by callee."},
    {0x8001010A, u"The message filter indicated that the application is busy."},
    {0x80020001, u"Unknown interface."},
    {0x80020003, u"Member not found."},
    {0x80020004, u"Parameter not found."},
    {0x80020005, u"Type mismatch."},
    {0x80020006, u"Unknown name."},
    {0x80020007, u"No named arguments."},
    {0x80020008, u"Bad variable type."},
    {0x80020009, u"Exception occurred."},
    {0x8002000A, u"Out of present range."},
    {0x8002000B, u"Invalid index."},
    {0x8002000D, u"Memory is locked."},
    {0x8002000E, u"Invalid number of parameters."},
    {0x8002801D, u"Library not registered."},
    {0x8002802B, u"Element not found."},
    {0x80029C4A, u"Error loading type library/DLL."},
    {0x80040110, u"Class does not support aggregation (or class object is remote)"},
    {0x80040111, u"ClassFactory cannot supply requested class"},
    {0x80040150, u"Could not read key from registry"},
    {0x80040151, u"Could not write key to registry"},
    {0x80040154, u"Class not registered"},
    {0x800401F3, u"Invalid class string"},
    {0x800401F8, u"DLL for class not found"},
};

// Win32 error codes (also reached as HRESULT_FROM_WIN32 values).
constexpr MessageEntry kWin32Messages[] = {
    {0, u"The operation completed successfully."},
    {1, u"Incorrect function."},
    {2, u"The system cannot find the file specified."},
    {3, u"The system cannot find the path specified."},
    {5, u"Access is denied."},
    {6, u"The handle is invalid."},
    {8, u"Not enough memory resources are available to process this command."},
    {14, u"Not enough memory resources are available to complete this operation."},
    {29, u"The system cannot write to the specified device."},
    {30, u"The system cannot read from the specified device."},
    {32, u"The process cannot access the file because it is being used by another process."},
    {80, u"The file exists."},
    {87, u"The parameter is incorrect."},
    {122, u"The data area passed to a system call is too small."},
    {123, u"The filename, directory name, or volume label syntax is incorrect."},
    {126, u"The specified module could not be found."},
    {161, u"The specified path is invalid."},
    {183, u"Cannot create a file when that file already exists."},
    {234, u"More data is available."},
    {259, u"No more data is available."},
    {1009, u"The configuration registry database is corrupt."},
    {1010, u"The configuration registry key is invalid."},
    {1011, u"The configuration registry key could not be opened."},
    {1012, u"The configuration registry key could not be read."},
    {1013, u"The configuration registry key could not be written."},
    {1018, u"Illegal operation attempted on a registry key that has been marked for deletion."},
    {1400, u"Invalid window handle."},
    {1410, u"Class already exists."},
    {1411, u"Class does not exist."},
    {1418, u"Thread does not have a clipboard open."},
};

template <std::size_t N>
const char16_t* Find(const MessageEntry (&table)[N], std::uint32_t code) {
  for (const auto& e : table)
    if (e.code == code) return e.text;
  return nullptr;
}

// The system's text for hr, or null when it has none.
const char16_t* SystemMessage(HRESULT hr) {
  auto code = static_cast<std::uint32_t>(hr);
  if (code <= 0xFFFF) return Find(kWin32Messages, code);
  if ((code & 0xFFFF0000u) == 0x80070000u) return Find(kWin32Messages, code & 0xFFFF);
  return Find(kHResultMessages, code);
}

std::u16string Widen(const char* s) {
  std::u16string r;
  while (*s) r.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s++)));
  return r;
}

}  // namespace

_com_error::_com_error(HRESULT hr, std::u16string description) noexcept
    : m_hr(hr), m_description(std::move(description)) {}

WORD _com_error::WCode() const noexcept {
  auto code = static_cast<std::uint32_t>(m_hr);
  if (code >= 0x80040200u && code <= 0x8004FFFFu) return static_cast<WORD>(code - 0x80040200u);
  return 0;
}

const TCHAR* _com_error::ErrorMessage() const {
  if (m_message.empty()) m_message = FormatHResultMessage(m_hr);
  return m_message.c_str();
}

std::u16string _com_error::Description() const {
  if (!m_description.empty()) return m_description;
  return ErrorMessage();
}

std::u16string FormatHResultMessage(HRESULT hr) {
  if (const char16_t* text = SystemMessage(hr)) return text;
  auto code = static_cast<std::uint32_t>(hr);
  char buf[64];
  if (code >= 0x80040200u && code <= 0x8004FFFFu)
    std::snprintf(buf, sizeof buf, "IDispatch error #%d", static_cast<int>(code - 0x80040200u));
  else
    std::snprintf(buf, sizeof buf, "Unknown error 0x%0lX", static_cast<unsigned long>(code));
  return Widen(buf);
}

void _com_issue_error(HRESULT hr) { throw _com_error(hr); }

void _com_issue_errorex(HRESULT hr, IUnknown* source, REFIID riid) {
  // Objects of this layer carry no separate error information object; the HRESULT is the error.
  (void)source;
  (void)riid;
  throw _com_error(hr);
}
