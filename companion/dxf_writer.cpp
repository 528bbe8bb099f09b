// The DXF writer: one function per section over the tag writer (dxf_tags.h); the entities,
// most of the file, are written by dxf_entities.cpp.
//
// Why not dxflib: its R2000 output has no owner handles on entities and blocks, writes every
// BLOCK with flags 0 (an anonymous block needs 1), allocates the OBJECTS section with owner
// handles that do not point back at their dictionaries (the auditor repairs 13 of them in a file
// with one table), and has no IMAGE, IMAGEDEF, custom hatch patterns or $INSUNITS. Writing the
// few sections ourselves was smaller than patching around it; the tests read our files back with
// an independent reader and its auditor.
#include "companion/dxf_writer.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "companion/aci.h"
#include "companion/dxf_entities.h"
#include "companion/dxf_table.h"
#include "companion/dxf_tags.h"
#include "companion/text.h"

namespace qg::companion {

using namespace dxf;
// Text made of plain bytes is copied as it is; other text is rebuilt atom by atom. A line feed
// (10) becomes "^J", since 10 + 64 is 'J', and a caret becomes "^ ". An é stays UTF-8 from 2007 on
// and is "\U+00E9" in a 2004 file. No control character survives, so an encoded value cannot break
// out of its line.
std::string EncodeDxfText(std::string_view utf8, int dxfVersion) {
  if (AllPlain(utf8)) return std::string(utf8);
  std::string s;
  s.reserve(utf8.size() + 8);
  ForEachAtom(utf8, HasUtf8(dxfVersion), [&](std::string_view a) { s += a; });
  return s;
}

namespace {

// ----- the document writer -----------------------------------------------------------------

class DocWriter {
 public:
  // Keeps a reference, so the drawing must outlive the writer. An object serves one Write: the
  // handle counter and the per-style and per-block vectors are never reset, and a second run would
  // append to them.
  explicit DocWriter(const Drawing& d) : m_d(d) {}

  void Write(TagWriter& w);

 private:
  // Takes the next free handle. Whoever adds a call made while a section is written must also add
  // it to the count in Write, or the seed in the header falls short.
  unsigned long H() { return m_next++; }
  void Header(TagWriter& w, Vec2 lo, Vec2 hi, unsigned long handseed);
  void Classes(TagWriter& w);
  void Tables(TagWriter& w, Vec2 lo, Vec2 hi);
  void Blocks(TagWriter& w);
  void Entities(TagWriter& w);
  void Objects(TagWriter& w);
  // Lends the name and handle tables to WriteEntities for one call and continues the numbering
  // where it stopped. The images it reports pile up in m_images over the blocks and model space,
  // for Objects to use.
  void EntityList(TagWriter& w, const qg::companion::EntityList& list, unsigned long owner) {
    m_next = WriteEntities(w, {m_d, m_styles, m_textStyles, m_imageDefH, &m_blockBr, hTableStyle},
                           list, owner, m_next, &m_images);
  }
  void TableHead(TagWriter& w, const char* name, unsigned long h, int count);
  void Name(TagWriter& w, int code, const std::string& s) { w.Str(code, Encode(s)); }
  std::string Encode(std::string_view utf8) const { return EncodeDxfText(utf8, m_d.dxfVersion); }

  const Drawing& m_d;
  // Starts at 1 because 0 stands for "no handle": it is the owner of the tables and the root
  // dictionary, and the layout of an ordinary block.
  unsigned long m_next = 1;
  // Structure handles.
  unsigned long hVportT = 0, hLtypeT = 0, hLayerT = 0, hStyleT = 0, hViewT = 0, hUcsT = 0,
                hAppidT = 0, hDimT = 0, hBrT = 0;
  // The image and table style handles stay 0 when the drawing needs none, and the sections test
  // hImageDict and hTableStyle to decide whether to write those objects at all.
  unsigned long hRoot = 0, hGroup = 0, hLayoutD = 0, hMlineD = 0, hMline = 0, hPlotSet = 0,
                hPlotStyle = 0, hPlaceholder = 0, hModelLayout = 0, hPaperLayout = 0,
                hImageDict = 0, hImageVars = 0, hTableStyleDict = 0, hTableStyle = 0;
  unsigned long hModelBr = 0, hPaperBr = 0;
  // The drawing's layers plus those added by Write. It must be final before the handles are
  // counted, as each layer record takes one.
  std::vector<Layer> m_layers;
  std::vector<unsigned long> m_blockBr;  // per Drawing::blocks
  std::vector<unsigned long> m_imageDefH;
  // Filled while the blocks and model space are written, so it is complete only when Objects runs.
  std::vector<ImageRef> m_images;
  // Counted ahead of time because the CLASSES section needs the number before any image has been
  // added to m_images.
  std::size_t m_imageCount = 0;  // the images that will be written (with their definitions)
  std::vector<StyleTags> m_styles;        // by StyleId, names encoded
  std::vector<std::string> m_textStyles;  // by text style: its encoded name
};

// Opens a symbol table owned by nothing (330 0). The caller writes as many records as `count` says
// and then the ENDTAB.
void DocWriter::TableHead(TagWriter& w, const char* name, unsigned long h, int count) {
  w.Str(0, "TABLE");
  w.Str(2, name);
  w.Hex(5, h);
  w.Hex(330, 0);
  w.Str(100, "AcDbSymbolTable");
  w.Int(70, count);
}

// `handseed` must lie above every handle in the file, because a program that edits the drawing
// numbers its new objects from there.
void DocWriter::Header(TagWriter& w, Vec2 lo, Vec2 hi, unsigned long handseed) {
  w.Str(0, "SECTION");
  w.Str(2, "HEADER");
  const auto var = [&](const char* n) { w.Str(9, n); };
  var("$ACADVER");
  w.Str(1, AcadVersionName(m_d.dxfVersion));
  if (m_d.dxfVersion == 2000) {
    var("$ACADMAINTVER");
    w.Int(70, 6);
  }
  var("$DWGCODEPAGE");
  // Written for every version. Before 2007 encoded text is pure ASCII, so the code page has
  // nothing to decide; from 2007 on the file is UTF-8.
  w.Str(3, "ANSI_1252");
  var("$INSBASE");
  w.Point(10, {0, 0});
  var("$EXTMIN");
  w.Point(10, lo);
  var("$EXTMAX");
  w.Point(10, hi);
  var("$LIMMIN");
  // The limits are two-dimensional, hence two reals: Point would add a z tag (30).
  w.Real(10, lo.x);
  w.Real(20, lo.y);
  var("$LIMMAX");
  w.Real(10, hi.x);
  w.Real(20, hi.y);
  var("$LTSCALE");
  w.Real(40, 1);
  var("$TEXTSTYLE");
  w.Str(7, "Standard");
  var("$CLAYER");
  w.Str(8, "0");
  var("$CELTYPE");
  w.Str(6, "ByLayer");
  var("$CECOLOR");
  // 256 is ByLayer for colours, as -1 is for the line weight below.
  w.Int(62, 256);
  var("$CELWEIGHT");
  w.Int(370, -1);
  var("$DIMSTYLE");
  w.Str(2, "Standard");
  var("$LWDISPLAY");
  w.Int(290, 1);
  var("$INSUNITS");
  w.Int(70, m_d.insUnits);
  var("$MEASUREMENT");
  // 0 selects the imperial and 1 the metric hatch pattern and linetype files in the reading
  // program.
  w.Int(70, ImperialUnits(m_d.insUnits) ? 0 : 1);
  var("$HANDSEED");
  w.Hex(5, handseed);
  w.Str(0, "ENDSEC");
}

// Declares the classes of objects that are not built into the format. Write must have set
// hTableStyle and m_imageCount before, since both the choice of entries and their instance counts
// come from them.
void DocWriter::Classes(TagWriter& w) {
  w.Str(0, "SECTION");
  w.Str(2, "CLASSES");
  struct Cls {
    const char *dxf, *cpp, *app;
    int flags, entity;
    std::size_t instances;
  };
  std::vector<Cls> cls = {{"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", "ObjectDBX Classes", 0, 0, 1},
                          {"ACDBPLACEHOLDER", "AcDbPlaceHolder", "ObjectDBX Classes", 0, 0, 1},
                          {"LAYOUT", "AcDbLayout", "ObjectDBX Classes", 0, 0, 2}};
  // The same condition under which Write hands out hImageDict, so the classes are declared exactly
  // when Objects writes the image objects.
  if (!m_d.imageDefs.empty()) {
    cls.push_back({"IMAGE", "AcDbRasterImage", "ISM", 127, 1, m_imageCount});
    cls.push_back({"IMAGEDEF", "AcDbRasterImageDef", "ISM", 0, 0, m_d.imageDefs.size()});
    cls.push_back({"IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor", "ISM", 1, 0, m_imageCount});
    cls.push_back({"RASTERVARIABLES", "AcDbRasterVariables", "ISM", 0, 0, 1});
  }
  if (hTableStyle) {
    cls.push_back({"ACAD_TABLE", "AcDbTable", "ObjectDBX Classes", 1025, 1, m_d.tables.size()});
    cls.push_back({"TABLESTYLE", "AcDbTableStyle", "ObjectDBX Classes", 4095, 0, 1});
  }
  for (const Cls& c : cls) {
    w.Str(0, "CLASS");
    w.Str(1, c.dxf);
    w.Str(2, c.cpp);
    w.Str(3, c.app);
    w.Int(90, c.flags);
    if (m_d.dxfVersion >= 2004) w.Int(91, long(c.instances));
    w.Int(280, 0);
    w.Int(281, c.entity);
  }
  w.Str(0, "ENDSEC");
}

// The tables and the block records have handles from Write, since other sections refer to them;
// the remaining records take theirs here. That makes one for the view, one per linetype and layer,
// and one each for the text style, application and dimension style.
void DocWriter::Tables(TagWriter& w, Vec2 lo, Vec2 hi) {
  w.Str(0, "SECTION");
  w.Str(2, "TABLES");
  // VPORT: the active view shows the whole drawing.
  TableHead(w, "VPORT", hVportT, 1);
  {
    const Vec2 c{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2};
    // The view is 1.5 times as wide as high (group 41), so the width counts divided by 1.5, with a
    // tenth added as margin. A drawing of 300 by 100 gives max(110, 220) = 220, which shows a
    // width of 330. The 1e-3 keeps the height above zero for a drawing without extent.
    const double height = std::max({(hi.y - lo.y) * 1.1, (hi.x - lo.x) * 1.1 / 1.5, 1e-3});
    w.Str(0, "VPORT");
    w.Hex(5, H());
    w.Hex(330, hVportT);
    w.Str(100, "AcDbSymbolTableRecord");
    w.Str(100, "AcDbViewportTableRecord");
    w.Str(2, "*Active");
    w.Int(70, 0);
    w.Real(10, 0);
    w.Real(20, 0);
    w.Real(11, 1);
    w.Real(21, 1);
    w.Real(12, c.x);
    w.Real(22, c.y);
    w.Real(13, 0);
    w.Real(23, 0);
    w.Real(14, 0.5);
    w.Real(24, 0.5);
    w.Real(15, 0.5);
    w.Real(25, 0.5);
    w.Point(16, {0, 0}, 1);
    w.Point(17, {0, 0}, 0);
    w.Real(40, height);
    w.Real(41, 1.5);
    w.Real(42, 50);
    w.Real(43, 0);
    w.Real(44, 0);
    w.Real(50, 0);
    w.Real(51, 0);
    w.Int(71, 0);
    w.Int(72, 1000);
    w.Int(73, 1);
    w.Int(74, 3);
    w.Int(75, 0);
    w.Int(76, 0);
    w.Int(77, 0);
    w.Int(78, 0);
  }
  w.Str(0, "ENDTAB");

  // LTYPE
  TableHead(w, "LTYPE", hLtypeT, int(3 + m_d.linetypes.size()));
  // In a pattern a positive number is a dash, a negative one a gap and 0 a dot. Group 40 is the
  // length of one repeat, so the signs are dropped: {0.5, -0.25} gives 0.75 with two elements.
  const auto ltype = [&](const std::string& name, const std::string& desc,
                         const std::vector<double>& pattern) {
    w.Str(0, "LTYPE");
    w.Hex(5, H());
    w.Hex(330, hLtypeT);
    w.Str(100, "AcDbSymbolTableRecord");
    w.Str(100, "AcDbLinetypeTableRecord");
    Name(w, 2, name);
    w.Int(70, 0);
    Name(w, 3, desc);
    w.Int(72, 65);
    w.Int(73, long(pattern.size()));
    double total = 0;
    for (double v : pattern) total += std::fabs(v);
    w.Real(40, total);
    for (double v : pattern) {
      w.Real(49, v);
      w.Int(74, 0);
    }
  };
  // These three are the 3 in the table's record count and in the handle count in Write; a fourth
  // must be added to both.
  ltype("ByBlock", "", {});
  ltype("ByLayer", "", {});
  ltype("Continuous", "Solid line", {});
  for (const Linetype& l : m_d.linetypes) ltype(l.name, l.description, l.pattern);
  w.Str(0, "ENDTAB");

  // LAYER
  TableHead(w, "LAYER", hLayerT, int(m_layers.size()));
  for (const Layer& l : m_layers) {
    w.Str(0, "LAYER");
    w.Hex(5, H());
    w.Hex(330, hLayerT);
    w.Str(100, "AcDbSymbolTableRecord");
    w.Str(100, "AcDbLayerTableRecord");
    Name(w, 2, l.name);
    w.Int(70, 0);
    // A layer needs a colour of its own, so ByBlock (0) and ByLayer (256) are pulled to 1 and 255.
    // A negative number would moreover switch the layer off.
    w.Int(62, std::clamp(l.color, 1, 255));
    w.Str(6, "Continuous");
    // -3 is the default line weight of the reading program.
    w.Int(370, -3);
    // Refers forward to the placeholder plot style that Objects writes under ACAD_PLOTSTYLENAME.
    w.Hex(390, hPlaceholder);
  }
  w.Str(0, "ENDTAB");

  // STYLE
  TableHead(w, "STYLE", hStyleT, 1);
  w.Str(0, "STYLE");
  w.Hex(5, H());
  w.Hex(330, hStyleT);
  w.Str(100, "AcDbSymbolTableRecord");
  w.Str(100, "AcDbTextStyleTableRecord");
  w.Str(2, "Standard");
  w.Int(70, 0);
  // Height 0 means the style fixes none, so a text's own height applies.
  w.Real(40, 0);
  w.Real(41, 1);
  w.Real(50, 0);
  w.Int(71, 0);
  w.Real(42, 2.5);
  w.Str(3, "txt");
  w.Str(4, "");
  w.Str(0, "ENDTAB");

  // VIEW and UCS are written though empty, as readers expect the full set of tables. Without
  // records they take no handles beyond their own.
  TableHead(w, "VIEW", hViewT, 0);
  w.Str(0, "ENDTAB");
  TableHead(w, "UCS", hUcsT, 0);
  w.Str(0, "ENDTAB");

  TableHead(w, "APPID", hAppidT, 1);
  w.Str(0, "APPID");
  w.Hex(5, H());
  w.Hex(330, hAppidT);
  w.Str(100, "AcDbSymbolTableRecord");
  w.Str(100, "AcDbRegAppTableRecord");
  w.Str(2, "ACAD");
  w.Int(70, 0);
  w.Str(0, "ENDTAB");

  TableHead(w, "DIMSTYLE", hDimT, 1);
  w.Str(100, "AcDbDimStyleTable");
  w.Str(0, "DIMSTYLE");
  // A dimension style record carries its handle in group 105 instead of 5.
  w.Hex(105, H());
  w.Hex(330, hDimT);
  w.Str(100, "AcDbSymbolTableRecord");
  w.Str(100, "AcDbDimStyleTableRecord");
  w.Str(2, "Standard");
  w.Int(70, 0);
  w.Str(0, "ENDTAB");

  TableHead(w, "BLOCK_RECORD", hBrT, int(2 + m_d.blocks.size()));
  // Ties a block record to its layout by 340; the layout points back with its closing 330. Blocks
  // other than the two spaces have no layout and pass 0.
  const auto br = [&](unsigned long h, const std::string& name, unsigned long layout) {
    w.Str(0, "BLOCK_RECORD");
    w.Hex(5, h);
    w.Hex(330, hBrT);
    w.Str(100, "AcDbSymbolTableRecord");
    w.Str(100, "AcDbBlockTableRecord");
    Name(w, 2, name);
    w.Hex(340, layout);
    if (m_d.dxfVersion >= 2007) {
      w.Int(70, 0);   // insertion units: unitless, inserted as they are
      w.Int(280, 1);  // explodable
      w.Int(281, 0);  // block scalability, as for a plain block
    }
  };
  br(hModelBr, "*Model_Space", hModelLayout);
  br(hPaperBr, "*Paper_Space", hPaperLayout);
  for (std::size_t i = 0; i < m_d.blocks.size(); ++i) br(m_blockBr[i], m_d.blocks[i].name, 0);
  w.Str(0, "ENDTAB");
  w.Str(0, "ENDSEC");
}

// A block takes one handle for BLOCK and one for ENDBLK, with those of its entities in between.
// Write counts two per block for this, the two spaces included.
void DocWriter::Blocks(TagWriter& w) {
  w.Str(0, "SECTION");
  w.Str(2, "BLOCKS");
  const auto block = [&](unsigned long br, const std::string& name, int flags, Vec2 base,
                         const qg::companion::EntityList* ents, bool paper) {
    w.Str(0, "BLOCK");
    w.Hex(5, H());
    w.Hex(330, br);
    w.Str(100, "AcDbEntity");
    if (paper) w.Int(67, 1);
    w.Str(8, "0");
    w.Str(100, "AcDbBlockBegin");
    Name(w, 2, name);
    w.Int(70, flags);
    w.Point(10, base);
    Name(w, 3, name);
    w.Str(1, "");
    // Owned by the block record, not by the BLOCK entity. The call moves m_next on, so ENDBLK's
    // handle must be taken after it.
    if (ents) EntityList(w, *ents, br);
    w.Str(0, "ENDBLK");
    w.Hex(5, H());
    w.Hex(330, br);
    w.Str(100, "AcDbEntity");
    if (paper) w.Int(67, 1);
    w.Str(8, "0");
    w.Str(100, "AcDbBlockEnd");
  };
  // The model space block is written empty because its entities belong in the ENTITIES section.
  block(hModelBr, "*Model_Space", 0, {0, 0}, nullptr, false);
  block(hPaperBr, "*Paper_Space", 0, {0, 0}, nullptr, true);
  for (std::size_t i = 0; i < m_d.blocks.size(); ++i) {
    const Block& b = m_d.blocks[i];
    // A name such as "*T1" marks an anonymous block, which needs flag 1. The two spaces also begin
    // with '*' but are no anonymous blocks, so they pass 0 themselves.
    const bool anonymous = !b.name.empty() && b.name[0] == '*';
    block(m_blockBr[i], b.name, anonymous ? 1 : 0, b.base, &b.entities, false);
  }
  w.Str(0, "ENDSEC");
}

void DocWriter::Entities(TagWriter& w) {
  w.Str(0, "SECTION");
  w.Str(2, "ENTITIES");
  EntityList(w, m_d.modelSpace, hModelBr);
  w.Str(0, "ENDSEC");
}

// Runs after Blocks and Entities, whose images it reads from m_images. It takes no new handles:
// its objects use those given out by Write or by WriteEntities, which is why the handle count has
// no term for this section.
void DocWriter::Objects(TagWriter& w) {
  w.Str(0, "SECTION");
  w.Str(2, "OBJECTS");
  // Writes a dictionary as name and handle pairs. The targets are written elsewhere in the section
  // with this dictionary as their owner, and both directions must agree or an audit reports them.
  const auto dict = [&](unsigned long h, unsigned long owner,
                        const std::vector<std::pair<std::string, unsigned long>>& entries) {
    w.Str(0, "DICTIONARY");
    w.Hex(5, h);
    w.Hex(330, owner);
    w.Str(100, "AcDbDictionary");
    w.Int(281, 1);
    for (const auto& [name, target] : entries) {
      Name(w, 3, name);
      w.Hex(350, target);
    }
  };
  std::vector<std::pair<std::string, unsigned long>> root = {{"ACAD_GROUP", hGroup}};
  if (hImageDict) {
    root.push_back({"ACAD_IMAGE_DICT", hImageDict});
    root.push_back({"ACAD_IMAGE_VARS", hImageVars});
  }
  root.push_back({"ACAD_LAYOUT", hLayoutD});
  root.push_back({"ACAD_MLINESTYLE", hMlineD});
  root.push_back({"ACAD_PLOTSETTINGS", hPlotSet});
  root.push_back({"ACAD_PLOTSTYLENAME", hPlotStyle});
  if (hTableStyle) root.push_back({"ACAD_TABLESTYLE", hTableStyleDict});
  // The root dictionary has to be the first object of the section, since readers find the others
  // through it.
  dict(hRoot, 0, root);
  dict(hGroup, hRoot, {});
  dict(hLayoutD, hRoot, {{"Layout1", hPaperLayout}, {"Model", hModelLayout}});
  dict(hMlineD, hRoot, {{"Standard", hMline}});
  dict(hPlotSet, hRoot, {});
  if (hTableStyle) {
    dict(hTableStyleDict, hRoot, {{"Standard", hTableStyle}});
    // hTableStyle is set only when the drawing has tables, so front() has an element here.
    WriteTableStyle(w, hTableStyle, hTableStyleDict, m_d.tables.front());
  }

  w.Str(0, "ACDBDICTIONARYWDFLT");
  w.Hex(5, hPlotStyle);
  w.Hex(330, hRoot);
  w.Str(100, "AcDbDictionary");
  w.Int(281, 1);
  w.Str(3, "Normal");
  w.Hex(350, hPlaceholder);
  w.Str(100, "AcDbDictionaryWithDefault");
  w.Hex(340, hPlaceholder);
  w.Str(0, "ACDBPLACEHOLDER");
  w.Hex(5, hPlaceholder);
  w.Hex(330, hPlotStyle);

  w.Str(0, "MLINESTYLE");
  w.Hex(5, hMline);
  w.Hex(330, hMlineD);
  w.Str(100, "AcDbMlineStyle");
  w.Str(2, "Standard");
  w.Int(70, 0);
  w.Str(3, "");
  w.Int(62, 256);
  w.Real(51, 90);
  w.Real(52, 90);
  // Two elements follow, half a unit to either side of the line. The number must match the 49, 62,
  // 6 groups below.
  w.Int(71, 2);
  w.Real(49, 0.5);
  w.Int(62, 256);
  w.Str(6, "BYLAYER");
  w.Real(49, -0.5);
  w.Int(62, 256);
  w.Str(6, "BYLAYER");

  const Vec2 lo{0, 0};
  // One object in two parts, and a group code means different things in each: 1 and 70 are the
  // page setup's name and plot flags in the first, the layout's name and flags in the second.
  const auto layout = [&](unsigned long h, const char* name, int tab, unsigned long br, bool model) {
    w.Str(0, "LAYOUT");
    w.Hex(5, h);
    w.Hex(330, hLayoutD);
    w.Str(100, "AcDbPlotSettings");
    w.Str(1, "");
    w.Str(2, "none_device");
    w.Str(4, "ISO_A4_(210.00_x_297.00_MM)");
    w.Str(6, "");
    w.Real(40, 7.5);
    w.Real(41, 20);
    w.Real(42, 7.5);
    w.Real(43, 20);
    w.Real(44, 210);
    w.Real(45, 297);
    w.Real(46, 0);
    w.Real(47, 0);
    w.Real(48, 0);
    w.Real(49, 0);
    w.Real(140, 0);
    w.Real(141, 0);
    w.Real(142, 1);
    w.Real(143, 1);
    // 1024 marks the page setup as that of model space.
    w.Int(70, model ? 1024 : 0);
    w.Int(72, 1);
    w.Int(73, 0);
    w.Int(74, 5);
    w.Str(7, "");
    w.Int(75, 16);
    w.Real(147, 1);
    w.Real(148, 0);
    w.Real(149, 0);
    w.Str(100, "AcDbLayout");
    w.Str(1, name);
    w.Int(70, 1);
    w.Int(71, tab);
    w.Real(10, lo.x);
    w.Real(20, lo.y);
    w.Real(11, 420);
    w.Real(21, 297);
    w.Point(12, {0, 0});
    // The minimum lies above the maximum, which is how empty extents are stated.
    w.Point(14, {1e20, 1e20}, 1e20);
    w.Point(15, {-1e20, -1e20}, -1e20);
    w.Real(146, 0);
    w.Point(13, {0, 0});
    w.Point(16, {1, 0});
    w.Point(17, {0, 1});
    w.Int(76, 0);
    w.Hex(330, br);
  };
  layout(hModelLayout, "Model", 0, hModelBr, true);
  layout(hPaperLayout, "Layout1", 1, hPaperBr, false);

  if (hImageDict) {
    // Image definitions: one dictionary entry each, named after the file, made unique.
    std::vector<std::pair<std::string, unsigned long>> entries;
    // Dictionary names must be unique, though files in different folders may share one:
    // a/logo.png, b/logo.png and c/logo.png become logo, logo_2 and logo_3.
    std::set<std::string> used;
    for (std::size_t i = 0; i < m_d.imageDefs.size(); ++i) {
      std::string base = std::filesystem::path(m_d.imageDefs[i].path).stem().string();
      if (base.empty()) base = "image";
      std::string name = base;
      for (int k = 2; used.count(name); ++k) name = base + "_" + std::to_string(k);
      used.insert(name);
      entries.push_back({name, m_imageDefH[i]});
    }
    dict(hImageDict, hRoot, entries);
    for (std::size_t i = 0; i < m_d.imageDefs.size(); ++i) {
      const ImageDef& def = m_d.imageDefs[i];
      w.Str(0, "IMAGEDEF");
      w.Hex(5, m_imageDefH[i]);
      w.Str(102, "{ACAD_REACTORS");
      w.Hex(330, hImageDict);
      // A definition lists the reactor of every image that shows it, after the dictionary. One
      // that no image uses lists the dictionary alone.
      for (const ImageRef& r : m_images)
        if (r.def == int(i)) w.Hex(330, r.reactor);
      w.Str(102, "}");
      w.Hex(330, hImageDict);
      w.Str(100, "AcDbRasterImageDef");
      w.Int(90, 0);
      w.Str(1, Encode(def.path));
      w.Real(10, def.widthPx);
      w.Real(20, def.heightPx);
      // The default size of a pixel, in drawing units.
      w.Real(11, 1);
      w.Real(21, 1);
      w.Int(280, 1);
      w.Int(281, 0);
    }
    // The link back from a definition to an image: the reactor is owned by the IMAGE entity and
    // names it again as its subject. Both handles were taken when the entity was written.
    for (const ImageRef& r : m_images) {
      w.Str(0, "IMAGEDEF_REACTOR");
      w.Hex(5, r.reactor);
      w.Hex(330, r.entity);
      w.Str(100, "AcDbRasterImageDefReactor");
      w.Int(90, 2);
      w.Hex(330, r.entity);
    }
    w.Str(0, "RASTERVARIABLES");
    w.Hex(5, hImageVars);
    w.Hex(330, hRoot);
    w.Str(100, "AcDbRasterVariables");
    w.Int(90, 0);
    w.Int(70, 0);
    w.Int(71, 1);
    w.Int(72, 0);
  }
  w.Str(0, "ENDSEC");
}

// Works in three steps: complete the layers and encode the styles, give out the handles that
// sections refer to before or after they are written, then count what the sections will still take
// and write them. Nothing may take a handle between the count and the first section.
void DocWriter::Write(TagWriter& w) {
  // Layers: the drawing's, then any a style names that is missing.
  m_layers = m_d.layers;
  const auto has = [&](const std::string& n) {
    for (const Layer& l : m_layers)
      if (l.name == n) return true;
    return false;
  };
  // Layer "0" must exist: the header makes it current, the block begin and end entities lie on it,
  // and styles without a layer fall back to it.
  if (!has("0")) m_layers.insert(m_layers.begin(), Layer{"0", 7});
  for (const EntityStyle& s : m_d.styles) {
    const std::string n = s.layer.empty() ? "0" : s.layer;
    // The search includes the layers just added, so two styles naming the same missing layer add
    // it once.
    if (!has(n)) m_layers.push_back(Layer{n, 7});
  }

  // The properties every entity of a style is written with, names encoded once per style.
  for (const EntityStyle& st : m_d.styles) {
    // One entry per style, without gaps, because entities look up their tags by StyleId. The
    // reference holds only until the next emplace_back may move the vector.
    StyleTags& t = m_styles.emplace_back();
    t.layer = Encode(st.layer.empty() ? std::string("0") : st.layer);
    if (!st.linetype.empty()) t.linetype = Encode(st.linetype);
    if (IsTrueColor(st.color)) {
      // Readers without true colours take the nearest palette colour.
      t.color = NearestAci(ColorRefToRgb(TrueColorRgb(st.color)));
      // Left at -1 for DXF 2000, where the nearest palette colour is all that is written.
      if (HasTrueColor(m_d.dxfVersion)) t.trueColor = std::int32_t(TrueColorRgb(st.color));
    } else {
      // 0 (ByBlock) and 256 (ByLayer) are valid for an entity, unlike for a layer.
      t.color = std::clamp(st.color, 0, 256);
    }
    t.lineweight = st.lineweight;
    t.linetypeScale = st.linetypeScale;
  }
  for (const std::string& name : m_d.textStyles) m_textStyles.push_back(Encode(name));

  // These 21 take handles 1 to 21, so the first block record, if there is one, gets 22.
  for (unsigned long* h : {&hVportT, &hLtypeT, &hLayerT, &hStyleT, &hViewT, &hUcsT, &hAppidT,
                           &hDimT, &hBrT, &hRoot, &hGroup, &hLayoutD, &hMlineD, &hMline,
                           &hPlotSet, &hPlotStyle, &hPlaceholder, &hModelLayout, &hPaperLayout,
                           &hModelBr, &hPaperBr})
    *h = H();
  for (std::size_t i = 0; i < m_d.blocks.size(); ++i) m_blockBr.push_back(H());
  if (!m_d.imageDefs.empty()) {
    hImageDict = H();
    hImageVars = H();
    for (std::size_t i = 0; i < m_d.imageDefs.size(); ++i) m_imageDefH.push_back(H());
  }
  // Both handles are given out or neither. From here on a nonzero hTableStyle means that table
  // objects are written.
  if (!m_d.tables.empty() && HasTableObject(m_d.dxfVersion)) {
    hTableStyleDict = H();
    hTableStyle = H();
  }

  // The header comes first and names the next free handle, so the handles the sections will
  // take are counted beforehand: the table records, two per block, and those of the entities.
  std::size_t handles = 1 + (3 + m_d.linetypes.size()) + m_layers.size() + 3;
  // With no blocks, images, tables, own linetypes or entities and just layer "0", the records take
  // 1 + 3 + 1 + 3 = 8 and the two spaces 4. From m_next 22 the seed is then 34, written as 22 in
  // hexadecimal.
  handles += 2 * (2 + m_d.blocks.size());
  const std::size_t tables = hTableStyle ? m_d.tables.size() : 0;
  for (const Block& b : m_d.blocks)
    handles += EntityHandles(b.entities, m_imageDefH.size(), tables);
  handles += EntityHandles(m_d.modelSpace, m_imageDefH.size(), tables);
  const auto images = [&](const qg::companion::EntityList& l) {
    l.All<ImageEntity>().ForEach([&](const ImageEntity& e) {
      // Adds 1 for an image with a valid definition index and 0 otherwise. The test must agree
      // with the one by which WriteEntities leaves images out, or the class counts differ from the
      // file.
      m_imageCount += e.imageDef >= 0 && std::size_t(e.imageDef) < m_imageDefH.size();
    });
  };
  for (const Block& b : m_d.blocks) images(b.entities);
  images(m_d.modelSpace);
  const unsigned long seed = m_next + handles;

  Vec2 lo{0, 0}, hi{1, 1};
  DrawingExtents(m_d, &lo, &hi);

  // Notes are DXF comments (999) ahead of the first section. Encoding matters here too: a raw line
  // break in a note would start a bogus tag.
  for (const std::string& note : m_d.notes) w.Str(999, Encode(note));
  Header(w, lo, hi, seed);
  Classes(w);
  Tables(w, lo, hi);
  Blocks(w);
  Entities(w);
  Objects(w);
  w.Str(0, "EOF");
  // Checks that the count matched the handles really taken. It fails in debug builds when a
  // section gains or loses an object without the sum above being changed.
  assert(m_next == seed);
}

}  // namespace

std::string DxfText(const Drawing& drawing) {
  std::string text;
  {
    // The inner scope ends the writer before the return: its destructor hands the last buffered
    // tags to `text`, which would otherwise be returned incomplete.
    TagWriter w(&text);
    DocWriter(drawing).Write(w);
  }
  return text;
}

bool WriteDxf(const Drawing& drawing, qg_win::OutputFile& out) {
  TagWriter w(&out);
  DocWriter(drawing).Write(w);
  // Flushes explicitly rather than leaving it to the destructor, because the result also tells of
  // any earlier failed write. Committing the file is left to the caller.
  return w.Flush();
}

bool WriteDxf(const Drawing& drawing, const std::string& path, std::string* error) {
  qg_win::OutputFile out;
  // Stops at the first step that fails, so a file with a failed write is never committed.
  if (out.Open(path) && WriteDxf(drawing, out) && out.Commit()) return true;
  // The message is fetched before the file is abandoned; `error` may be null.
  if (error) *error = out.Error();
  out.Abandon();
  return false;
}

}  // namespace qg::companion
