/*
 * Shows, checks and stores the target layers and the way border and text colours are chosen. The
 * companion's lists fill the combos first; the active registry section or an option file then sets
 * what is chosen in them. Radio, colour and check values live in members that UpdateData moves to
 * and from the controls, while the five layer names have no member and are read and written on the
 * combos themselves. Applying checks the names, takes the controls into the members and then
 * writes the section, so a refusal at either earlier step stores nothing.
 */
#include "options/layer_color_page.h"

#include <algorithm>

#include "options/colour_table.h"
#include "options/list_block_reader.h"
#include "options/options_sheet.h"
#include "options/registry.h"
#include "platform/mfc/msgbox.h"
#include "res/resource.h"

namespace {

// The characters a layer name may not hold, in the order they are looked for.
constexpr const WCHAR* kInvalidLayerChars = u"<>/\":?*|,=`";

// Widths of the open layer lists, in dialog units: a dialog unit is a quarter of the font's
// average character, a vertical scroll bar 17 pixels and a window edge 2 (1.5 pixels a unit).
constexpr int kAverageCharWidth = 4;
// 17 pixels at 1.5 pixels a unit are 11.3, cut to 11; the edge's 2 pixels are 1.3, cut to 1.
constexpr int kScrollBarWidth = 11;
constexpr int kEdgeWidth = 1;

}  // namespace

BEGIN_MESSAGE_MAP(CLayerColorPage, COptionPage)
  ON_BN_CLICKED(IDC_BORDER_BY_LAYER, OnBorderColourMode)
  ON_BN_CLICKED(IDC_BORDER_ACI, OnBorderColourMode)
  ON_BN_CLICKED(IDC_BORDER_BY_LINEWEIGHT, OnBorderColourMode)
  ON_BN_CLICKED(IDC_TEXT_BY_LAYER, OnTextColourMode)
  ON_BN_CLICKED(IDC_TEXT_ACI, OnTextColourMode)
  ON_BN_CLICKED(IDC_TEXT_BY_FONT_STYLE, OnTextColourMode)
  ON_CBN_SELCHANGE(IDC_THIN_COLOR, OnChanged)
  ON_CBN_SELCHANGE(IDC_THICK_COLOR, OnChanged)
  ON_CBN_SELCHANGE(IDC_REGULAR_COLOR, OnChanged)
  ON_CBN_SELCHANGE(IDC_BOLD_COLOR, OnChanged)
  ON_CBN_SELCHANGE(IDC_BORDER_LAYER, OnChanged)
  ON_CBN_SELCHANGE(IDC_TEXT_LAYER, OnChanged)
  ON_CBN_SELCHANGE(IDC_SHAPE_LAYER, OnChanged)
  ON_CBN_SELCHANGE(IDC_IMAGE_LAYER, OnChanged)
  ON_CBN_EDITCHANGE(IDC_BORDER_LAYER, OnChanged)
  ON_CBN_EDITCHANGE(IDC_TEXT_LAYER, OnChanged)
  ON_CBN_EDITCHANGE(IDC_SHAPE_LAYER, OnChanged)
  ON_CBN_EDITCHANGE(IDC_IMAGE_LAYER, OnChanged)
END_MESSAGE_MAP()

CLayerColorPage::CLayerColorPage() : COptionPage(u"A1346D70-03DD-4abf-86FC-E8E3EE16685E") {}

void CLayerColorPage::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, IDC_TEXT_LAYER, m_cbTextLayer);
  DDX_Control(pDX, IDC_BORDER_LAYER, m_cbBorderLayer);
  DDX_Control(pDX, IDC_SHAPE_LAYER, m_cbShapeLayer);
  DDX_Control(pDX, IDC_FILL_LAYER, m_cbFillLayer);
  DDX_Control(pDX, IDC_IMAGE_LAYER, m_cbImageLayer);
  DDX_Control(pDX, IDC_THIN_COLOR, m_cbThinColor);
  DDX_Control(pDX, IDC_THICK_COLOR, m_cbThickColor);
  DDX_Control(pDX, IDC_REGULAR_COLOR, m_cbRegularColor);
  DDX_Control(pDX, IDC_BOLD_COLOR, m_cbBoldColor);
  DDX_Radio(pDX, IDC_BORDER_BY_LAYER, m_nLineClrOpt);
  DDX_Radio(pDX, IDC_TEXT_BY_LAYER, m_nTextClrOpt);
  // The index lines come after the DDX_Control lines because a position can only be selected in a
  // filled list, and the colour combos are filled when they are attached.
  DDX_CBIndex(pDX, IDC_THIN_COLOR, m_nThinColor);
  DDX_CBIndex(pDX, IDC_THICK_COLOR, m_nThickColor);
  DDX_CBIndex(pDX, IDC_REGULAR_COLOR, m_nRegularColor);
  DDX_CBIndex(pDX, IDC_BOLD_COLOR, m_nBoldColor);
  DDX_Check(pDX, IDC_FILL_COLOR_BY_LAYER, m_nFillColorByLayer);
}

BOOL CLayerColorPage::OnInitDialog() {
  // Must precede the base call: the combos fill themselves from this table while they are being
  // attached.
  InstallColourTable();
  COptionPage::OnInitDialog();  // attaches the controls: the colour combos fill themselves
  LoadFromRegistry();
  BorderColourRule();
  TextColourRule();
  return TRUE;
}

void CLayerColorPage::LoadFromRegistry() {
  CompanionLists lists;
  // Without a block the layer lists get no names and the colour combos keep the colour table; the
  // stored values below are loaded in both cases.
  if (ReadCompanionListBlock(lists)) {
    CComboBox* combos[] = {&m_cbBorderLayer, &m_cbTextLayer, &m_cbShapeLayer, &m_cbImageLayer, &m_cbFillLayer};
    for (const CString& name : lists.layers)
      for (CComboBox* c : combos) c->AddString(name);
    // A layer line that added no names still counts here.
    if (!lists.layerLines.empty()) {
      // Wide enough for the longest name of the Border list (texts measured in average characters).
      int widest = 0;
      // Each name counts 4 per character plus 4 spare: a longest name of 20 characters gives 84,
      // and with the scroll bar and two edges 84 + 11 + 2 = 97.
      for (int i = 0; i < m_cbBorderLayer.GetCount(); ++i)
        widest = std::max(widest, m_cbBorderLayer.GetLBTextLen(i) * kAverageCharWidth + kAverageCharWidth);
      for (CComboBox* c : combos) c->SetDroppedWidth(widest + kScrollBarWidth + 2 * kEdgeWidth);
    }
    if (lists.hasColours) {
      // Replaces the contents of all four lists, so it has to happen before UpdateData(FALSE)
      // below selects the stored positions in them.
      for (CColourPickerCB* c : {&m_cbThinColor, &m_cbThickColor, &m_cbRegularColor, &m_cbBoldColor}) c->SetColours(lists.colours);
    }
  }
  const CString section = ActiveSection();
  struct Layer {
    const WCHAR* entry;
    CComboBox* combo;
  } layers[] = {{u"BorderLayer", &m_cbBorderLayer},
                {u"TextLayer", &m_cbTextLayer},
                {u"AutoShapeLayer", &m_cbShapeLayer},
                {u"FillLayer", &m_cbFillLayer},
                {u"ImageLayer", &m_cbImageLayer}};
  for (const Layer& l : layers) {
    CString name = CRegistry::GetProfileString(section, l.entry, u"");
    // SaveToRegistry writes "*" for an empty name, so it is shown as empty again. No name that
    // passed CheckValues is lost by this, because "*" is among the characters refused there.
    if (name.Find(u'*') >= 0) name.Empty();
    l.combo->SetWindowText(name);
  }
  // The member's present value is the default, so a missing entry leaves the choice as it is (1 on
  // a new page).
  m_nLineClrOpt = static_cast<int>(CRegistry::GetProfileInt(section, u"LineClrOpt", m_nLineClrOpt));
  m_nTextClrOpt = static_cast<int>(CRegistry::GetProfileInt(section, u"TextClrOpt", m_nTextClrOpt));
  auto position = [&](const WCHAR* entry) {
    // The registry holds position + 1: a stored 7 selects position 6. A missing entry reads as 0,
    // gives -1 and is raised to position 0, the first colour.
    const int p = static_cast<int>(CRegistry::GetProfileInt(section, entry, 0)) - 1;
    return p < 0 ? 0 : p;
  };
  m_nThinColor = position(u"ThinColorIndex");
  m_nThickColor = position(u"ThickColorIndex");
  m_nRegularColor = position(u"RegularColorIndex");
  m_nBoldColor = position(u"BoldColorIndex");
  m_nFillColorByLayer = static_cast<int>(CRegistry::GetProfileInt(section, u"FillColorByLayer", m_nFillColorByLayer));
  // Read from the section here because the page that owns this choice only passes on changes to a
  // page already created. A missing entry counts as 0, so the layers apply.
  SetTableMode(CRegistry::GetProfileInt(section, u"TableObjOpt", 0) != 1);
  // Last, when the lists are complete and every member is set; the layer names are already in
  // their combos.
  UpdateData(FALSE);
}

// Needs the page's controls to exist, which is why CObjectPage::TableRule asks IsCreated first.
// Only captions and enabled states change; the layer names stay in the disabled combos and are
// still stored on Apply.
void CLayerColorPage::SetTableMode(bool layersApply) {
  // The English captions in both languages, as the page always had them.
  SetDlgItemText(IDC_FILL_COLOR_BY_LAYER, layersApply ? u"Fill Color By Layer" : u"Apply Table Style's Fill Color");
  // The first radio button of each group keeps its value 0 under either caption, so the stored
  // options need no conversion when the mode changes.
  SetDlgItemText(IDC_TEXT_BY_LAYER, layersApply ? u"By Layer" : u"Table Style");
  SetDlgItemText(IDC_BORDER_BY_LAYER, layersApply ? u"By Layer" : u"Table Style");
  for (CComboBox* c : {&m_cbBorderLayer, &m_cbTextLayer, &m_cbShapeLayer, &m_cbImageLayer, &m_cbFillLayer})
    c->EnableWindow(layersApply ? TRUE : FALSE);
}

void CLayerColorPage::BorderColourRule() {
  TakeRadio(IDC_BORDER_BY_LAYER, m_nLineClrOpt);
  // The value is the button's place in its group, counted from 0: by layer, colour number, by
  // lineweight. Only the last one uses the Thin and Thick colours.
  const BOOL on = m_nLineClrOpt == 2;
  m_cbThinColor.EnableWindow(on);
  m_cbThickColor.EnableWindow(on);
  SetModified();
}

void CLayerColorPage::TextColourRule() {
  TakeRadio(IDC_TEXT_BY_LAYER, m_nTextClrOpt);
  // Same numbering as for the borders; 2 is by font style, the one choice that uses the Regular
  // and Bold colours.
  const BOOL on = m_nTextClrOpt == 2;
  m_cbRegularColor.EnableWindow(on);
  m_cbBoldColor.EnableWindow(on);
  SetModified();
}

bool CLayerColorPage::CheckValues() {
  // Read from the combos, not from members, so the check sees what is typed now and can run before
  // UpdateData.
  const CString names[] = {m_cbBorderLayer.GetWindowText(), m_cbTextLayer.GetWindowText(), m_cbShapeLayer.GetWindowText(),
                           m_cbImageLayer.GetWindowText(), m_cbFillLayer.GetWindowText()};
  // The first hit ends the search, so the user gets one message even when several names are wrong.
  // An empty name passes, as it stands for no layer.
  for (const WCHAR* c = kInvalidLayerChars; *c; ++c) {
    for (const CString& name : names) {
      if (name.Find(*c) < 0) continue;
      CString message;
      message.LoadString(IDS_INVALID_LAYER_CHARS);
      AfxMessageBox(message, MB_OK);
      return false;
    }
  }
  return true;
}

BOOL CLayerColorPage::OnApply() {
  if (!CheckValues()) return FALSE;  // nothing of this page is stored
  // The colour combos and the fill check box only reach their members here; without it
  // SaveToRegistry would write the values of the last load.
  if (!UpdateData(TRUE)) return FALSE;
  SaveToRegistry();
  StoreActivePageIndex();
  return TRUE;
}

void CLayerColorPage::SaveToRegistry() {
  const CString section = ActiveSection();
  auto layer = [](const CComboBox& c) {
    const CString name = c.GetWindowText();
    // "*" cannot be mistaken for a typed name, since CheckValues has refused that character before
    // the page gets here.
    return name.IsEmpty() ? CString(u"*") : name;
  };
  CRegistry::WriteProfileString(section, u"BorderLayer", layer(m_cbBorderLayer));
  CRegistry::WriteProfileString(section, u"TextLayer", layer(m_cbTextLayer));
  CRegistry::WriteProfileString(section, u"AutoShapeLayer", layer(m_cbShapeLayer));
  CRegistry::WriteProfileString(section, u"ImageLayer", layer(m_cbImageLayer));
  CRegistry::WriteProfileString(section, u"FillLayer", layer(m_cbFillLayer));
  CRegistry::WriteProfileInt(section, u"FillColorByLayer", m_nFillColorByLayer);
  CRegistry::WriteProfileInt(section, u"LineClrOpt", m_nLineClrOpt);
  CRegistry::WriteProfileInt(section, u"TextClrOpt", m_nTextClrOpt);
  // The opposite of the step in LoadFromRegistry: position 0 is stored as 1 and position 255 as
  // 256, which leaves 0 to mean a missing entry.
  CRegistry::WriteProfileInt(section, u"ThickColorIndex", m_nThickColor + 1);
  CRegistry::WriteProfileInt(section, u"ThinColorIndex", m_nThinColor + 1);
  CRegistry::WriteProfileInt(section, u"RegularColorIndex", m_nRegularColor + 1);
  CRegistry::WriteProfileInt(section, u"BoldColorIndex", m_nBoldColor + 1);
}

// The colour positions and the fill flag are taken from the members, so they are only current
// after UpdateData(TRUE). Unlike the registry, the block gets empty names as they are, without
// "*", and positions from 0, without the + 1.
LayerColorBlock CLayerColorPage::GetFileBlock() {
  LayerColorBlock b;
  b.borderLayer = m_cbBorderLayer.GetWindowText();
  b.textLayer = m_cbTextLayer.GetWindowText();
  b.shapeLayer = m_cbShapeLayer.GetWindowText();
  b.imageLayer = m_cbImageLayer.GetWindowText();
  b.fillLayer = m_cbFillLayer.GetWindowText();
  b.fillColorByLayer = m_nFillColorByLayer;
  b.lineClrOpt = m_nLineClrOpt;
  b.textClrOpt = m_nTextClrOpt;
  b.thinPosition = m_nThinColor;
  b.thickPosition = m_nThickColor;
  b.regularPosition = m_nRegularColor;
  b.boldPosition = m_nBoldColor;
  return b;
}

void CLayerColorPage::SetFileBlock(const LayerColorBlock& b) {
  m_cbBorderLayer.SetWindowText(b.borderLayer);
  m_cbTextLayer.SetWindowText(b.textLayer);
  m_cbShapeLayer.SetWindowText(b.shapeLayer);
  m_cbImageLayer.SetWindowText(b.imageLayer);
  m_cbFillLayer.SetWindowText(b.fillLayer);
  // The field is optional; a block without it leaves the page's setting alone.
  if (b.fillColorByLayer) m_nFillColorByLayer = *b.fillColorByLayer;
  m_nLineClrOpt = b.lineClrOpt;
  m_nTextClrOpt = b.textClrOpt;
  m_nThinColor = b.thinPosition;
  m_nThickColor = b.thickPosition;
  m_nRegularColor = b.regularPosition;
  m_nBoldColor = b.boldPosition;
  // Has to come before the rules: they take the radio values back from the controls, which would
  // otherwise still show the old choice. Nothing is written to the registry until Apply.
  UpdateData(FALSE);
  BorderColourRule();
  TextColourRule();
}
