#include "companion/image_info.h"

#include <cstdint>
#include <fstream>
#include <vector>

namespace qg::companion {
namespace {

std::uint32_t BE(const std::vector<unsigned char>& b, std::size_t o, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | b[o + i];
  return v;
}
std::uint32_t LE(const std::vector<unsigned char>& b, std::size_t o, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | b[o + i];
  return v;
}

bool Jpeg(std::ifstream& in, int* w, int* h) {
  in.seekg(2);
  for (int guard = 0; guard < 10000; ++guard) {
    unsigned char m[4];
    if (!in.read(reinterpret_cast<char*>(m), 2)) return false;
    if (m[0] != 0xFF) return false;
    const int marker = m[1];
    if (marker == 0xFF) {
      in.seekg(-1, std::ios::cur);
      continue;
    }
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;
    if (!in.read(reinterpret_cast<char*>(m), 2)) return false;
    const int len = m[0] << 8 | m[1];
    if (len < 2) return false;
    const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                     marker != 0xCC;
    if (sof) {
      unsigned char s[5];
      if (!in.read(reinterpret_cast<char*>(s), 5)) return false;
      *h = s[1] << 8 | s[2];
      *w = s[3] << 8 | s[4];
      return true;
    }
    in.seekg(len - 2, std::ios::cur);
  }
  return false;
}

}  // namespace

bool ImagePixelSize(const std::string& path, int* width, int* height) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<unsigned char> b(32, 0);
  in.read(reinterpret_cast<char*>(b.data()), 32);
  const std::size_t n = std::size_t(in.gcount());
  in.clear();
  int w = 0, h = 0;
  if (n >= 24 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') {
    w = int(BE(b, 16, 4));
    h = int(BE(b, 20, 4));
  } else if (n >= 10 && b[0] == 'G' && b[1] == 'I' && b[2] == 'F') {
    w = int(LE(b, 6, 2));
    h = int(LE(b, 8, 2));
  } else if (n >= 26 && b[0] == 'B' && b[1] == 'M') {
    w = int(std::int32_t(LE(b, 18, 4)));
    h = int(std::int32_t(LE(b, 22, 4)));
    if (h < 0) h = -h;
  } else if (n >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
    if (!Jpeg(in, &w, &h)) return false;
  } else {
    return false;
  }
  if (w <= 0 || h <= 0 || w > 1000000 || h > 1000000) return false;
  *width = w;
  *height = h;
  return true;
}

}  // namespace qg::companion
