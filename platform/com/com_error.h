// _com_error: the exception that every failing call into an Automation object raises, with the
// system's message text for its HRESULT.
#pragma once

#include <string>

#include "platform/com/unknown.h"

class _com_error {
 public:
  explicit _com_error(HRESULT hr, std::u16string description = {}) noexcept;
  _com_error(const _com_error&) = default;
  _com_error& operator=(const _com_error&) = default;
  virtual ~_com_error() = default;

  HRESULT Error() const noexcept { return m_hr; }
  // The system's message text for the HRESULT without a trailing line break; for codes the
  // system has no text for, "IDispatch error #%d" with WCode() for codes 0x80040200..0x8004FFFF,
  // otherwise "Unknown error 0x%0lX".
  const TCHAR* ErrorMessage() const;
  // The description the object supplied, else ErrorMessage().
  std::u16string Description() const;
  // Code of a dispatch-facility error (0x80040200 + n gives n), else 0.
  WORD WCode() const noexcept;

 private:
  HRESULT m_hr;
  std::u16string m_description;
  mutable std::u16string m_message;
};

// Throws _com_error(hr). Never returns.
[[noreturn]] void _com_issue_error(HRESULT hr);
[[noreturn]] void _com_issue_errorex(HRESULT hr, IUnknown* source, REFIID riid);

// Throws when hr is a failure; returns hr otherwise.
inline HRESULT ThrowIfFailed(HRESULT hr) {
  if (FAILED(hr)) _com_issue_error(hr);
  return hr;
}

// The message text of an HRESULT as _com_error::ErrorMessage gives it.
std::u16string FormatHResultMessage(HRESULT hr);
