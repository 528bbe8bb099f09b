/*
 * Turns integers, doubles and strings into little-endian bytes of a CFile and back. The stream
 * operators build on the fixed-width helpers, which end in Write and ReadExactly; those two check
 * the archive's direction before they touch the file. Nothing is buffered, so the file's own
 * position is the only cursor, and values must be read in the order they were written. A wrong
 * direction or a short read leaves as a CArchiveException thrown by value, which builds its
 * message only when asked.
 */
#include "platform/mfc/archive.h"

#include <iconv.h>

#include <cstring>

#include "platform/mfc/msgbox.h"
#include "platform/mfc/resources.h"

namespace {

// Windows-1252 for the bytes 0x80 to 0x9F; the others are Latin-1 (0 marks the unassigned ones,
// taken as U+FFFD).
constexpr char16_t kCp1252High[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                      0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Outside 0x80 to 0x9F the byte value is the code point. Byte 0x80 takes entry 0, U+20AC, while
// 0x81 finds a 0 and becomes U+FFFD.
char16_t FromAnsi(BYTE b) {
  if (b < 0x80 || b >= 0xA0) return b;
  const char16_t c = kCp1252High[b - 0x80];
  return c ? c : 0xFFFD;
}

// 8-bit text in the ANSI code page of the user's language: Shift-JIS (code page 932) for
// Japanese, Windows-1252 otherwise (and for text that is not valid Shift-JIS).
std::u16string AnsiToUtf16(const std::vector<BYTE>& raw) {
  std::u16string text;
  if (mfc::GetUiLanguage() == LANGID_JAPANESE && !raw.empty()) {
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    if (cd != reinterpret_cast<iconv_t>(-1)) {
      std::vector<char> in(raw.begin(), raw.end());
      // A CP932 character of one or two bytes becomes one 16-bit unit, so two output bytes per
      // input byte are enough.
      std::vector<char> out(raw.size() * 2 + 2);
      char* inp = in.data();
      char* outp = out.data();
      std::size_t inLeft = in.size(), outLeft = out.size();
      // iconv returns -1 for an invalid or cut-off sequence. Nothing has been added to text by
      // then, so the fallback below decodes raw from its first byte. On success outp marks the end
      // of the converted bytes.
      const bool ok = iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
      iconv_close(cd);
      if (ok) {
        for (char* p = out.data(); p + 1 < outp; p += 2)
          text += static_cast<char16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8);
        return text;
      }
    }
  }
  for (BYTE b : raw) text += FromAnsi(b);
  return text;
}

}  // namespace

CString CArchiveException::GetErrorMessage() const {
  const WCHAR* text = u"An unexpected error occurred while reading %1.";
  switch (m_cause) {
    case readOnly: text = u"Tried to write to %1 which was opened for reading."; break;
    case endOfFile: text = u"Unexpected end of file while reading %1."; break;
    case writeOnly: text = u"Tried to read from %1 which was opened for writing."; break;
    case badIndex:
    case badClass:
    case badSchema: text = u"%1 has an incorrect format."; break;
    default: break;
  }
  CString s(text);
  // Replace does not search the text it has inserted, so a file name that itself contains %1 stays
  // as it is.
  s.Replace(u"%1", m_strFileName.IsEmpty() ? CString(u"an unnamed file") : m_strFileName);
  return s;
}

int CArchiveException::ReportError(UINT type) const { return AfxMessageBox(GetErrorMessage(), type); }

// Only the load bit counts; a mode without it stores. The archive does not own the file, which
// must outlive it.
CArchive::CArchive(CFile* file, UINT mode) : m_pFile(file), m_bLoading((mode & load) != 0) {}

void CArchive::CheckMode(bool loading) const {
  // The cause names the mode the archive is in, not the one asked for: reading from a storing
  // archive gives writeOnly.
  if (loading != m_bLoading)
    throw CArchiveException(loading ? CArchiveException::writeOnly : CArchiveException::readOnly, m_pFile->GetFilePath());
}

void CArchive::Write(const void* buffer, UINT count) {
  CheckMode(false);
  m_pFile->Write(buffer, count);
}

void CArchive::ReadExactly(void* buffer, UINT count) {
  CheckMode(true);
  if (m_pFile->Read(buffer, count) != count) throw CArchiveException(CArchiveException::endOfFile, m_pFile->GetFilePath());
}

void CArchive::Need(ULONGLONG bytes) {
  const ULONGLONG length = m_pFile->GetLength();
  const ULONGLONG position = m_pFile->GetPosition();
  // Testing position first keeps the unsigned subtraction from wrapping. With length 10 and
  // position 8, a need of 4 fails because only 2 remain.
  if (position > length || length - position < bytes)
    throw CArchiveException(CArchiveException::endOfFile, m_pFile->GetFilePath());
}

std::uint32_t CArchive::ReadU32() {
  BYTE b[4];
  ReadExactly(b, 4);
  // Widening before the shift matters for b[3]: as an int, a byte of 0x80 or more would run into
  // the sign bit.
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 | static_cast<std::uint32_t>(b[2]) << 16 |
         static_cast<std::uint32_t>(b[3]) << 24;
}

std::uint16_t CArchive::ReadU16() {
  BYTE b[2];
  ReadExactly(b, 2);
  return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

BYTE CArchive::ReadU8() {
  BYTE b = 0;
  ReadExactly(&b, 1);
  return b;
}

void CArchive::WriteU32(std::uint32_t v) {
  const BYTE b[4] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 24)};
  Write(b, 4);
}

void CArchive::WriteU16(std::uint16_t v) {
  const BYTE b[2] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8)};
  Write(b, 2);
}

void CArchive::WriteU8(BYTE v) { Write(&v, 1); }

CArchive& CArchive::operator<<(int value) {
  WriteU32(static_cast<std::uint32_t>(value));
  return *this;
}

CArchive& CArchive::operator<<(DWORD value) {
  WriteU32(value);
  return *this;
}

CArchive& CArchive::operator<<(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, 8);
  // The low half goes first, as operator>> expects: 1.0 is stored as 00 00 00 00 00 00 F0 3F.
  WriteU32(static_cast<std::uint32_t>(bits));
  WriteU32(static_cast<std::uint32_t>(bits >> 32));
  return *this;
}

CArchive& CArchive::operator<<(const CString& value) {
  // The Unicode tag, then the length in characters, then UTF-16LE.
  WriteU8(0xFF);
  WriteU16(0xFFFE);
  const std::uint32_t n = static_cast<std::uint32_t>(value.GetLength());
  // Each limit stops short of the values used as markers. Length 300 is written as FF 2C 01;
  // length 0xFFFE would look like the tag in 16 bits, so it takes the 32-bit form FF FF FF FE FF
  // 00 00.
  if (n < 0xFF) {
    WriteU8(static_cast<BYTE>(n));
  } else if (n < 0xFFFE) {
    WriteU8(0xFF);
    WriteU16(static_cast<std::uint16_t>(n));
  } else {
    WriteU8(0xFF);
    WriteU16(0xFFFF);
    WriteU32(n);
  }
  for (std::uint32_t i = 0; i < n; ++i) WriteU16(value[static_cast<int>(i)]);
  return *this;
}

CArchive& CArchive::operator>>(int& value) {
  value = static_cast<int>(ReadU32());
  return *this;
}

CArchive& CArchive::operator>>(DWORD& value) {
  value = ReadU32();
  return *this;
}

CArchive& CArchive::operator>>(double& value) {
  const std::uint64_t lo = ReadU32();
  const std::uint64_t hi = ReadU32();
  const std::uint64_t bits = lo | hi << 32;
  std::memcpy(&value, &bits, 8);
  return *this;
}

CArchive& CArchive::operator>>(CString& value) {
  bool unicode = false;
  // The length prefix; a 16-bit 0xFFFE where a length would be is the Unicode tag, after
  // which the prefix starts over.
  std::uint32_t n = ReadU8();
  if (n == 0xFF) {
    n = ReadU16();
    if (n == 0xFFFE) {
      unicode = true;
      n = ReadU8();
      if (n == 0xFF) n = ReadU16();
    }
    // Serves tagged and tagless strings alike; a length that fitted in one byte can't match.
    if (n == 0xFFFF) n = ReadU32();
  }
  // Computed in 64 bits, since doubling a 32-bit count could wrap to a small number and slip past
  // Need.
  const ULONGLONG bytes = static_cast<ULONGLONG>(n) * (unicode ? 2 : 1);
  Need(bytes);
  std::u16string text;
  text.reserve(n);
  if (unicode) {
    std::vector<BYTE> raw(static_cast<std::size_t>(bytes));
    if (n) ReadExactly(raw.data(), static_cast<UINT>(bytes));
    for (std::uint32_t i = 0; i < n; ++i) text += static_cast<char16_t>(raw[2 * i] | raw[2 * i + 1] << 8);
  } else {
    std::vector<BYTE> raw(n);
    if (n) ReadExactly(raw.data(), n);
    text = AnsiToUtf16(raw);
  }
  // Assigned last, so value keeps its old text when a read throws.
  value = CString(std::move(text));
  return *this;
}
