// Record captures: the companion's incoming messages saved to a file and read back.
//
// A capture file is a sequence of messages, each: message id (uint32), wParam (int64), lParam
// (int64), byte count (uint32) and that many bytes, all little-endian, with no header. For
// WM_COPYDATA, lParam holds the COPYDATASTRUCT's dwData and the bytes are the record; other
// messages have no bytes. `quillgrid companion --records FILE` writes one; the tests and
// `quillgrid records FILE` read them.
#pragma once

#include <cstdio>
#include <iosfwd>
#include <string>
#include <vector>

#include "companion/session.h"
#include "platform/win/output_file.h"

namespace qg::companion {

// The largest byte count a capture may give for one message.
inline constexpr std::uint32_t kMaxCaptureBytes = 1 << 20;

// Writes messages to `path` through an output file (a temporary that Close puts in place), so a
// capture that was not closed leaves no half file under the final name. The capture is kept when
// the program is asked to stop (qg_win::CancelOutputs): it shows what arrived.
class CaptureWriter {
 public:
  CaptureWriter() = default;
  ~CaptureWriter();  // abandons an unclosed capture (removes the temporary file)
  CaptureWriter(const CaptureWriter&) = delete;
  CaptureWriter& operator=(const CaptureWriter&) = delete;

  // Opens the temporary file; false with *error set when it cannot be created.
  bool Open(const std::string& path, std::string* error);
  // Appends one message; false when the write failed (the capture is then abandoned at Close).
  bool Write(const LinkMessageView& message);
  // Flushes, closes and renames; false with *error set on any failure.
  bool Close(std::string* error);
  // Closes and removes the temporary file; nothing appears under the final name.
  void Abandon();
  bool IsOpen() const { return m_file.IsOpen(); }

 private:
  qg_win::OutputFile m_file;
};

// Serialises one message in the capture format.
std::string EncodeCaptureMessage(const LinkMessage& message);

// Reads a whole capture. On a truncated or oversized entry returns false with *error naming the
// message number and file offset; the messages before it are kept in *out.
bool ReadCapture(const std::string& path, std::vector<LinkMessage>* out, std::string* error);
// Same, from bytes in memory.
bool ParseCapture(const std::string& bytes, std::vector<LinkMessage>* out, std::string* error);

// Feeds every message to the session in order.
void ReplayCapture(const std::vector<LinkMessage>& messages, CompanionSession& session);

// Writes one JSON object per line for every message, with each record field as it lies on the
// wire (strings read within their fields), plus the row and column the session would give a cell
// record. Refused records get an "error" member instead of fields.
void DumpCaptureJson(const std::vector<LinkMessage>& messages, std::ostream& out);

}  // namespace qg::companion
