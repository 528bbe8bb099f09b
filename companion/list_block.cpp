#include "companion/list_block.h"

#include <algorithm>
#include <cctype>

#include "companion/aci.h"
#include "companion/build.h"
#include "companion/text.h"
#include "link/messages.h"

namespace qg::companion {

std::vector<std::string> LayersForListBlock(const DrawingOptions& o) {
  std::vector<std::string> out{"0"};
  const auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
  };
  for (const std::string* l : {&o.BorderLayer, &o.TextLayer, &o.AutoShapeLayer, &o.ImageLayer,
                               &o.FillLayer}) {
    const std::string name = LayerName(*l);
    if (std::none_of(out.begin(), out.end(), [&](const std::string& x) { return lower(x) == lower(name); }))
      out.push_back(name);
  }
  return out;
}

std::u16string CompanionListBlockText(const std::vector<std::string>& layers) {
  std::u16string text = kListBlockLayerMarker;
  text += u':';
  bool first = true;
  for (const std::string& l : layers) {
    if (l.empty() || l.find_first_of("|\n\r") != std::string::npos) continue;
    if (!first) text += u'|';
    text += Utf8ToUtf16(l);
    first = false;
  }
  text += u'\n';
  text += kListBlockColorMarker;
  text += u':';
  for (int aci = 1; aci <= 256; ++aci) {
    const std::uint32_t rgb = aci == 256 ? 0xFFFFFF : kAciRgb[aci];
    const std::uint32_t colorref = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
    if (aci > 1) text += u'|';
    text += Utf8ToUtf16(std::to_string(colorref));
  }
  text += u'\n';
  return text;
}

}  // namespace qg::companion
