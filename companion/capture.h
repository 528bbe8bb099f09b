// Record captures: the companion's incoming messages saved to a file and read back.
//
// A capture file starts with a header of 12 bytes, the signature kCaptureSignature and the format
// version (uint32, 1), then holds a sequence of messages, each: message id (uint32), wParam
// (int64), lParam (int64), byte count (uint32) and that many bytes, all little-endian. For
// WM_COPYDATA, lParam holds the COPYDATASTRUCT's dwData and the bytes are the record; other
// messages have no bytes. `quillgrid companion --records FILE` writes one; the tests and
// `quillgrid records FILE` read them, one message at a time.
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

// The first bytes of every capture: "QGCAP", then CR LF and Ctrl-Z, which a file passed through a
// text conversion would lose or change. No text file starts so, nor a file of zeros.
inline constexpr char kCaptureSignature[8] = {'Q', 'G', 'C', 'A', 'P', '\r', '\n', '\x1a'};
inline constexpr std::uint32_t kCaptureVersion = 1;
inline constexpr std::size_t kCaptureHeaderSize = 12;

// The 12 bytes a capture file starts with.
std::string CaptureFileHeader();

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

// Reads a capture one message at a time, holding that message only: its memory stays within
// kMaxCaptureBytes and a little more, however large the file.
class CaptureReader {
 public:
  enum Result { kMessage, kEnd, kBroken };

  CaptureReader() = default;
  ~CaptureReader();
  CaptureReader(const CaptureReader&) = delete;
  CaptureReader& operator=(const CaptureReader&) = delete;

  // Opens the file and checks that it starts as a capture does. False with *error naming the file:
  // "FILE: not a capture file (...)" for an empty file, a folder or one without the signature.
  bool Open(const std::string& path, std::string* error);
  // The next message into *m (its byte buffer reused), or with m null past it without keeping its
  // bytes. kEnd after the last one; kBroken for an entry cut short, one announcing more than
  // kMaxCaptureBytes or a read error, with *error naming the file, the message's number and its
  // offset in the file.
  Result Next(LinkMessage* m, std::string* error);
  // Whether the file can be read again from its first message (a regular file, not a pipe).
  bool CanRewind() const { return m_regular; }
  // Back to the first message; false when the file cannot seek.
  bool Rewind();

 private:
  Result Broken(const std::string& what, std::string* error) const;

  std::FILE* m_file = nullptr;
  std::string m_path;
  bool m_regular = false;
  std::uint64_t m_size = 0;    // of a regular file
  std::uint64_t m_offset = 0;  // of the next message
  std::size_t m_index = 0;     // its number, from 0
};

// Reads a whole capture into memory (tests, small captures). On an entry the reader refuses
// returns false with its *error; the messages before it are kept in *out.
bool ReadCapture(const std::string& path, std::vector<LinkMessage>* out, std::string* error);

// Feeds every message to the session in order.
void ReplayCapture(const std::vector<LinkMessage>& messages, CompanionSession& session);

// Writes one JSON object per line for each message it is given, in order, with each record field
// as it lies on the wire (strings read within their fields), plus the row and column the session
// would give a cell record (so it follows the tables across messages). Refused records get an
// "error" member instead of fields.
class CaptureJsonWriter {
 public:
  explicit CaptureJsonWriter(std::ostream& out) : m_out(out) {}
  void Write(const LinkMessageView& message);

 private:
  std::ostream& m_out;
  std::int64_t m_count = 0;  // messages written
  int m_table = -1;
  std::int64_t m_rows = 0, m_columns = 0, m_cellIndex = 0;
};

}  // namespace qg::companion
