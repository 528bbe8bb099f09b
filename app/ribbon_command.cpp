// quillgrid ribbon [--lang en|ja]: what Excel shows of the add-in. Connects the registered
// add-in to the Excel stand-in as Excel does, reads the ribbon it gives (GetCustomUI), and prints
// its tab, its group and each button: id, label, the callback pressing it calls, and its image
// (a built-in image's name, or the picture its getImage callback answers).
#include <cstdio>
#include <memory>
#include <string>

#include "app/command.h"
#include "app/excel_addin.h"
#include "app/registry_check.h"
#include "base/utf.h"
#include "host/excel/host.h"
#include "platform/mfc/resources.h"

namespace qg_app {
namespace {

struct RibbonOptions {
  std::string language;
};

int Fail(const std::string& message) {
  std::fprintf(stderr, "quillgrid ribbon: %s\n", message.c_str());
  return kExitFailure;
}

std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

// The image of a button as a line's end: "imageMso TableInsert", or the picture of getImage.
std::string ImageOf(qg::host::Ribbon& ribbon, const qg::host::RibbonButton& b) {
  if (b.getImage.empty()) return b.imageMso.empty() ? "none" : "imageMso " + U8(b.imageMso);
  IPictureDisp* picture = nullptr;
  const HRESULT hr = ribbon.Image(b.id, &picture);
  std::string text = "getImage " + U8(b.getImage);
  CComPtr<IPicture> p(AdoptRef(picture).p());
  OLE_XSIZE_HIMETRIC w = 0;
  OLE_YSIZE_HIMETRIC h = 0;
  if (hr == S_OK && p && SUCCEEDED(p->get_Width(&w)) && SUCCEEDED(p->get_Height(&h))) {
    // HIMETRIC back to pixels at 96 per inch.
    char size[64];
    std::snprintf(size, sizeof size, " (a %ld x %ld picture)", long((w * 96 + 1270) / 2540), long((h * 96 + 1270) / 2540));
    return text + size;
  }
  return text + " (no picture: " + HResultText(hr) + ")";
}

int RunRibbon(const RibbonOptions& o) {
  if (o.language == "ja") mfc::SetUiLanguageOverride(LANGID_JAPANESE);
  else if (o.language == "en") mfc::SetUiLanguageOverride(LANGID_ENGLISH_US);
  std::string error;
  if (!CheckRegistry(&error)) return Fail(error);
  qg::host::ExcelHost host;
  ExcelAddin addin(host);
  if (!addin.Connect(&error)) return Fail(error);
  qg::host::Ribbon& ribbon = host.AddInRibbon();
  if (ribbon.Tabs().empty()) return Fail("the add-in gave Excel no ribbon");
  for (const qg::host::RibbonTab* tab : ribbon.Tabs()) {
    std::printf("tab %s \"%s\"\n", U8(tab->id).c_str(), U8(tab->label).c_str());
    for (const qg::host::RibbonGroup& group : tab->groups) {
      std::printf("  group %s \"%s\"\n", U8(group.id).c_str(), U8(group.label).c_str());
      for (const qg::host::RibbonButton& b : group.buttons)
        std::printf("    button %s \"%s\" onAction %s, %s\n", U8(b.id).c_str(), U8(b.label).c_str(),
                    U8(b.onAction).c_str(), ImageOf(ribbon, b).c_str());
    }
  }
  return kExitOk;
}

CommandAction SetupRibbon(CLI::App& command) {
  auto o = std::make_shared<RibbonOptions>();
  command.add_option("--lang", o->language, "The user interface language (default: the user's locale)")
      ->check(CLI::IsMember({"en", "ja"}));
  return [o]() { return RunRibbon(*o); };
}

CommandRegistration g_ribbon("ribbon", "Print the add-in's ribbon tab and buttons as Excel reads them", SetupRibbon);

}  // namespace
}  // namespace qg_app
