#include "host/picture/wmf_writer.h"

#include <algorithm>

#include "base/codepages.h"

namespace qg::picture {

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kMaxPolyPoints = 32767;

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

}  // namespace

uint16_t WmfWriter::W(long long v) {
  return static_cast<uint16_t>(static_cast<int16_t>(std::clamp<long long>(v, -32768, 32767)));
}

void WmfWriter::Record(uint16_t function, std::initializer_list<uint16_t> params) {
  Record(function, std::vector<uint16_t>(params));
}

void WmfWriter::Record(uint16_t function, const std::vector<uint16_t>& params) {
  const uint32_t words = static_cast<uint32_t>(3 + params.size());
  Put32(m_body, words);
  Put16(m_body, function);
  for (uint16_t p : params) Put16(m_body, p);
  m_maxRecordWords = std::max(m_maxRecordWords, words);
}

void WmfWriter::StretchDib(int x, int y, int w, int h, int pixelWidth, int pixelHeight, const std::vector<uint8_t>& rows) {
  if (pixelWidth <= 0 || pixelHeight <= 0 || pixelWidth > 32767 || pixelHeight > 32767) return;
  const std::size_t stride = (static_cast<std::size_t>(pixelWidth) * 3 + 3) / 4 * 4;
  if (rows.size() < stride * pixelHeight || stride * pixelHeight > (std::size_t(1) << 30)) return;
  std::vector<uint16_t> params = {0x0020, 0x00CC, 0,  // SRCCOPY, DIB_RGB_COLORS
                                  static_cast<uint16_t>(pixelHeight), static_cast<uint16_t>(pixelWidth), 0, 0,
                                  W(h), W(w), W(y), W(x)};
  // BITMAPINFOHEADER: size, width, height (bottom-up), planes, bits, BI_RGB, image size, ...
  std::vector<uint8_t> dib;
  Put32(dib, 40);
  Put32(dib, static_cast<uint32_t>(pixelWidth));
  Put32(dib, static_cast<uint32_t>(pixelHeight));
  Put16(dib, 1);
  Put16(dib, 24);
  Put32(dib, 0);
  Put32(dib, static_cast<uint32_t>(stride * pixelHeight));
  for (int i = 0; i < 4; ++i) Put32(dib, 0);
  dib.insert(dib.end(), rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(stride * pixelHeight));
  for (std::size_t i = 0; i < dib.size(); i += 2) params.push_back(static_cast<uint16_t>(dib[i] | (dib[i + 1] << 8)));
  Record(kMetaStretchDib, params);
}

int WmfWriter::AddObject() {
  for (std::size_t i = 0; i < m_slots.size(); ++i) {
    if (!m_slots[i]) {
      m_slots[i] = true;
      return static_cast<int>(i);
    }
  }
  m_slots.push_back(true);
  return static_cast<int>(m_slots.size() - 1);
}

int WmfWriter::CreatePen(int style, int width, uint32_t bgr) {
  Record(kMetaCreatePenIndirect, {W(style), W(std::max(width, 0)), 0, U(bgr), U((bgr >> 16) & 0xFF)});
  return AddObject();
}

int WmfWriter::CreateBrush(int style, uint32_t bgr, int hatch) {
  Record(kMetaCreateBrushIndirect, {W(style), U(bgr), U((bgr >> 16) & 0xFF), W(hatch)});
  return AddObject();
}

int WmfWriter::CreateFont(const WmfFont& font) {
  std::vector<uint16_t> p = {W(font.height), 0, W(font.escapement), W(font.escapement), W(font.weight)};
  p.push_back(static_cast<uint16_t>((font.italic ? 1 : 0) | ((font.underline ? 1 : 0) << 8)));
  p.push_back(static_cast<uint16_t>((font.strikeout ? 1 : 0) | (font.charset << 8)));
  p.push_back(0);  // output and clip precision: defaults
  p.push_back(0);  // quality, pitch and family: defaults
  std::string face = EncodeAnsi(font.face.substr(0, 31), font.charset);
  face.push_back('\0');
  if (face.size() % 2) face.push_back('\0');
  for (std::size_t i = 0; i < face.size(); i += 2)
    p.push_back(static_cast<uint16_t>(static_cast<uint8_t>(face[i]) | (static_cast<uint8_t>(face[i + 1]) << 8)));
  Record(kMetaCreateFontIndirect, p);
  return AddObject();
}

void WmfWriter::DeleteObject(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= m_slots.size() || !m_slots[index]) return;
  Record(kMetaDeleteObject, {W(index)});
  m_slots[index] = false;
}

void WmfWriter::Arc(int l, int t, int r, int b, WmfPoint start, WmfPoint end) {
  Record(kMetaArc, {W(end.y), W(end.x), W(start.y), W(start.x), W(b), W(r), W(t), W(l)});
}

void WmfWriter::Pie(int l, int t, int r, int b, WmfPoint start, WmfPoint end) {
  Record(kMetaPie, {W(end.y), W(end.x), W(start.y), W(start.x), W(b), W(r), W(t), W(l)});
}

void WmfWriter::Poly(uint16_t function, const std::vector<WmfPoint>& points) {
  if (points.size() < 2) return;
  const std::size_t n = std::min(points.size(), kMaxPolyPoints);
  std::vector<uint16_t> p;
  p.reserve(1 + 2 * n);
  p.push_back(static_cast<uint16_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    p.push_back(W(points[i].x));
    p.push_back(W(points[i].y));
  }
  Record(function, p);
}

std::string WmfWriter::EncodeAnsi(std::u16string_view text, uint8_t charset) {
  return codepage::Encode(text, charset == kRussianCharset ? codepage::kCyrillic : codepage::kWestern);
}

uint8_t WmfWriter::CharsetFor(std::u16string_view text) {
  if (codepage::Holds(text, codepage::kWestern)) return 0;
  return codepage::Holds(text, codepage::kCyrillic) ? kRussianCharset : 0;
}

void WmfWriter::TextOut(int x, int y, std::u16string_view text, uint8_t charset) {
  std::string bytes = EncodeAnsi(text.substr(0, 8000), charset);
  const std::size_t count = bytes.size();
  if (bytes.size() % 2) bytes.push_back('\0');
  std::vector<uint16_t> p = {static_cast<uint16_t>(count)};
  for (std::size_t i = 0; i < bytes.size(); i += 2)
    p.push_back(static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)));
  p.push_back(W(y));
  p.push_back(W(x));
  Record(kMetaTextOut, p);
}

void WmfWriter::ExtTextOut(int x, int y, std::u16string_view text, uint8_t charset) {
  std::string bytes = EncodeAnsi(text.substr(0, 8000), charset);
  const std::size_t count = bytes.size();
  if (bytes.size() % 2) bytes.push_back('\0');
  std::vector<uint16_t> p = {W(y), W(x), static_cast<uint16_t>(count), 0};
  for (std::size_t i = 0; i < bytes.size(); i += 2)
    p.push_back(static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)));
  Record(kMetaExtTextOut, p);
}

std::vector<uint8_t> WmfWriter::Finish() const {
  std::vector<uint8_t> out;
  out.reserve(18 + m_body.size() + 6);
  const uint32_t words = static_cast<uint32_t>((18 + m_body.size() + 6) / 2);
  Put16(out, 1);       // in memory
  Put16(out, 9);       // header size in words
  Put16(out, 0x0300);  // version
  Put32(out, words);
  Put16(out, static_cast<uint16_t>(m_slots.size()));
  Put32(out, m_maxRecordWords);
  Put16(out, 0);
  out.insert(out.end(), m_body.begin(), m_body.end());
  Put32(out, 3);
  Put16(out, kMetaEof);
  return out;
}

std::vector<uint8_t> WmfWriter::FinishPlaceable(int left, int top, int right, int bottom, int unitsPerInch) const {
  std::vector<uint8_t> out;
  Put32(out, kPlaceableKey);
  Put16(out, 0);
  Put16(out, W(left));
  Put16(out, W(top));
  Put16(out, W(right));
  Put16(out, W(bottom));
  Put16(out, static_cast<uint16_t>(std::clamp(unitsPerInch, 1, 65535)));
  Put32(out, 0);
  uint16_t checksum = 0;
  for (std::size_t i = 0; i < out.size(); i += 2) checksum ^= static_cast<uint16_t>(out[i] | (out[i + 1] << 8));
  Put16(out, checksum);
  const std::vector<uint8_t> body = Finish();
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace qg::picture
