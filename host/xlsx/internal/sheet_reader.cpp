#include "host/xlsx/internal/sheet_reader.h"

#include <cmath>
#include <unordered_map>

#include "host/model/excel_constants.h"
#include "host/model/units.h"
#include "host/xlsx/internal/error.h"
#include "host/xlsx/internal/sheet_data.h"
#include "host/xlsx/internal/text.h"

namespace qg::xlsx::detail {

using namespace model;
using namespace model::xlc;

namespace {

int32_t CfTypeOf(std::string_view t) {
  static const std::pair<std::string_view, int32_t> table[] = {
      {"cellIs", xlCellValue}, {"expression", xlExpression}, {"colorScale", xlColorScale},
      {"dataBar", xlDatabar}, {"top10", xlTop10}, {"iconSet", xlIconSets},
      {"uniqueValues", xlUniqueValues}, {"duplicateValues", xlUniqueValues},
      {"containsText", xlTextString}, {"notContainsText", xlTextString},
      {"beginsWith", xlTextString}, {"endsWith", xlTextString},
      {"containsBlanks", xlBlanksCondition}, {"notContainsBlanks", xlNoBlanksCondition},
      {"containsErrors", xlErrorsCondition}, {"notContainsErrors", xlNoErrorsCondition},
      {"timePeriod", xlTimePeriod}, {"aboveAverage", xlAboveAverageCondition}};
  for (const auto& [n, v] : table)
    if (t == n) return v;
  return 0;
}

int32_t CfOperatorOf(std::string_view o) {
  static const std::pair<std::string_view, int32_t> table[] = {
      {"between", xlBetween}, {"notBetween", xlNotBetween}, {"equal", xlEqual},
      {"notEqual", xlNotEqual}, {"greaterThan", xlGreater}, {"lessThan", xlLess},
      {"greaterThanOrEqual", xlGreaterEqual}, {"lessThanOrEqual", xlLessEqual}};
  for (const auto& [n, v] : table)
    if (o == n) return v;
  return 0;
}

int32_t TimePeriodOf(std::string_view p) {
  static const std::pair<std::string_view, int32_t> table[] = {
      {"today", xlToday}, {"yesterday", xlYesterday}, {"last7Days", xlLast7Days},
      {"thisWeek", xlThisWeek}, {"lastWeek", xlLastWeek}, {"lastMonth", xlLastMonth},
      {"tomorrow", xlTomorrow}, {"nextWeek", xlNextWeek}, {"nextMonth", xlNextMonth},
      {"thisMonth", xlThisMonth}};
  for (const auto& [n, v] : table)
    if (p == n) return v;
  return 0;
}

// One cfRule (main or x14 form); formulas come from <formula> or <xm:f>.
ConditionalRule RuleOf(Context& ctx, pugi::xml_node r, bool x14) {
  ConditionalRule rule;
  rule.ruleType = AttrOf(r, "type");
  rule.type = CfTypeOf(rule.ruleType);
  rule.priority = int32_t(IntOr(AttrOf(r, "priority"), 0, INT32_MIN, INT32_MAX));
  rule.stopIfTrue = BoolOr(AttrOf(r, "stopIfTrue"), false);
  rule.dxf = int32_t(IntOr(AttrOf(r, "dxfId"), -1, 0, int64_t(ctx.wb.styles.dxfs.size()) - 1));
  if (rule.type == xlCellValue) rule.op = CfOperatorOf(AttrOf(r, "operator"));
  for (pugi::xml_node f : r.children(x14 ? "xm:f" : "formula")) rule.formulas.push_back(WithEquals(f.child_value()));
  rule.text = Utf8ToUtf16(AttrOf(r, "text"));
  if (rule.type == xlTextString) {
    std::string_view t = rule.ruleType;
    rule.textOperator = t == "notContainsText" ? xlDoesNotContain : t == "beginsWith" ? xlBeginsWith
                        : t == "endsWith" ? xlEndsWith : xlContains;
  }
  if (rule.type == xlTimePeriod) rule.timePeriod = TimePeriodOf(AttrOf(r, "timePeriod"));
  rule.rank = int32_t(IntOr(AttrOf(r, "rank"), 10, 0, INT32_MAX));
  rule.percent = BoolOr(AttrOf(r, "percent"), false);
  rule.bottom = BoolOr(AttrOf(r, "bottom"), false);
  rule.aboveAverage = BoolOr(AttrOf(r, "aboveAverage"), true);
  rule.equalAverage = BoolOr(AttrOf(r, "equalAverage"), false);
  rule.stdDev = int32_t(IntOr(AttrOf(r, "stdDev"), 0, 0, 3));
  rule.dupeUnique = rule.ruleType == "duplicateValues" ? xlDuplicate : xlUnique;
  const std::string p = x14 ? "x14:" : "";
  const std::string cfvoName = p + "cfvo", colorName = p + "color";
  auto named = [&](pugi::xml_node n, const char* local) { return n.child((p + local).c_str()); };
  auto readCfvos = [&](pugi::xml_node parent) {
    for (pugi::xml_node v : parent.children(cfvoName.c_str())) {
      CfValue cv;
      cv.type = AttrOf(v, "type");
      cv.value = Utf8ToUtf16(x14 ? std::string_view(v.child("xm:f").child_value()) : AttrOf(v, "val"));
      cv.greaterOrEqual = BoolOr(AttrOf(v, "gte"), true);
      rule.thresholds.push_back(cv);
    }
  };
  if (pugi::xml_node cs = named(r, "colorScale")) {
    readCfvos(cs);
    for (pugi::xml_node c : cs.children(colorName.c_str())) rule.colors.push_back(ctx.ColorOf(c).rgbOr(0));
  }
  if (pugi::xml_node db = named(r, "dataBar")) {
    readCfvos(db);
    if (pugi::xml_node c = named(db, "color")) rule.colors.push_back(ctx.ColorOf(c).rgbOr(0));
    rule.showValue = BoolOr(AttrOf(db, "showValue"), true);
  }
  if (pugi::xml_node is = named(r, "iconSet")) {
    readCfvos(is);
    rule.iconSet = AttrOf(is, "iconSet");
    if (rule.iconSet.empty()) rule.iconSet = "3TrafficLights1";
    rule.reverseIcons = BoolOr(AttrOf(is, "reverse"), false);
    rule.showValue = BoolOr(AttrOf(is, "showValue"), true);
  }
  return rule;
}

class SheetParser {
 public:
  SheetParser(Context& ctx, Worksheet& ws, const std::string& part, SheetLinks& links)
      : ctx_(ctx), ws_(ws), part_(part), links_(links), pr_(ctx.Open(part)), r_(*pr_.xml) {}

  // Excel's default row height for the default font when the sheet states none.
  double DefaultRowHeight() const {
    const Font& f = ctx_.defaultFont;
    if (f.size == 11 && f.name == u"Calibri") return 15;
    if (f.size == 10 && f.name == u"Arial") return 12.75;
    return std::round(f.size * 1.36 / 0.75) * 0.75;
  }

  void Run() {
    ws_.defaultColumnWidth = DefaultColumnPixels(8, ctx_.wb.maxDigitWidth) * kPointsPerPixel;
    ws_.defaultRowHeight = DefaultRowHeight();
    bool root = false;
    for (;;) {
      auto e = r_.Next();
      if (e == XmlReader::Event::Eof) break;
      if (e != XmlReader::Event::Start) continue;
      if (r_.depth() == 1) {
        if (r_.ns() != Ns::Main || (r_.name() != "worksheet" && r_.name() != "dialogsheet" &&
                                    r_.name() != "macrosheet" && r_.name() != "chartsheet"))
          r_.Fail("the root element is <" + std::string(r_.name()) + ">, not <worksheet>");
        root = true;
        continue;
      }
      if (r_.depth() != 2) continue;
      if (r_.ns() == Ns::Main && r_.name() == "sheetData") {
        ReadSheetData(ctx_, ws_, r_);
        continue;
      }
      pugi::xml_document doc;
      ReadSubtree(r_, doc);
      Element(doc.first_child());
    }
    if (!root) r_.Fail("the part has no <worksheet> element");
    ApplyExtensionRules();
  }

 private:
  void Element(pugi::xml_node n) {
    std::string_view name = n.name();
    if (name == "sheetPr") {
      // Nothing the model needs beyond what other elements give.
    } else if (name == "sheetFormatPr") {
      int32_t mdw = ctx_.wb.maxDigitWidth;
      // A row with no height of its own is shown at the default height on whole pixels, the
      // pixel below (16 points: 21 pixels, 15.75 points), whatever its fonts or wrapped texts:
      // rows are fitted to their content only when edited, and the file then stores the
      // height (the sheet printed from the file shows the same).
      if (auto h = ParseDouble(AttrOf(n, "defaultRowHeight")); h && *h >= 0 && *h <= 409.5)
        ws_.defaultRowHeight = std::floor(*h / kPointsPerPixel + 1e-6) * kPointsPerPixel;
      else
        ws_.defaultRowHeight = DefaultRowHeight();
      ws_.rowsHiddenByDefault = BoolOr(AttrOf(n, "zeroHeight"), false);
      if (auto w = ParseDouble(AttrOf(n, "defaultColWidth")); w && *w >= 0 && *w <= 255)
        ws_.defaultColumnWidth = ColumnWidthToPoints(*w, mdw);
      else
        ws_.defaultColumnWidth = DefaultColumnPixels(DoubleOr(AttrOf(n, "baseColWidth"), 8), mdw) * kPointsPerPixel;
    } else if (name == "cols") {
      for (pugi::xml_node c : n.children("col")) {
        ColumnRange cr;
        cr.first = int32_t(IntOr(AttrOf(c, "min"), 0, 1, kMaxColumns));
        cr.last = int32_t(IntOr(AttrOf(c, "max"), 0, 1, kMaxColumns));
        if (!cr.first || !cr.last || cr.last < cr.first) continue;
        if (auto w = ParseDouble(AttrOf(c, "width")); w && *w >= 0)
          cr.width = ColumnWidthToPoints(*w, ctx_.wb.maxDigitWidth);
        cr.customWidth = BoolOr(AttrOf(c, "customWidth"), false);
        cr.hidden = BoolOr(AttrOf(c, "hidden"), false);
        cr.collapsed = BoolOr(AttrOf(c, "collapsed"), false);
        cr.outlineLevel = uint8_t(IntOr(AttrOf(c, "outlineLevel"), 0, 0, 7));
        if (HasAttr(c, "style"))
          cr.style = int32_t(IntOr(AttrOf(c, "style"), 0, 0, int64_t(ctx_.wb.styles.formats.size()) - 1));
        ws_.SetColumnRange(cr);
      }
    } else if (name == "sheetViews") {
      if (pugi::xml_node v = n.child("sheetView")) View(v);
    } else if (name == "mergeCells") {
      for (pugi::xml_node m : n.children("mergeCell"))
        if (auto r = ParseRangeRef(AttrOf(m, "ref"))) ws_.AddMergedArea(*r);
    } else if (name == "conditionalFormatting") {
      std::vector<RangeRef> sqref = ParseSqref(AttrOf(n, "sqref"));
      for (pugi::xml_node r : n.children("cfRule")) {
        ConditionalRule rule = RuleOf(ctx_, r, false);
        rule.appliesTo = sqref;
        std::string id = r.child("extLst").child("ext").child("x14:id").child_value();
        if (!id.empty()) mainRuleIds_[id] = ws_.conditionalRules.size();
        ws_.conditionalRules.push_back(std::move(rule));
      }
    } else if (name == "printOptions") {
      ws_.pageSetup.printGridlines = BoolOr(AttrOf(n, "gridLines"), false);
      ws_.pageSetup.printHeadings = BoolOr(AttrOf(n, "headings"), false);
    } else if (name == "pageSetup") {
      ws_.pageSetup.landscape = AttrOf(n, "orientation") == "landscape";
      ws_.pageSetup.fitToWidth = int32_t(IntOr(AttrOf(n, "fitToWidth"), 0, 0, 32767));
      ws_.pageSetup.fitToHeight = int32_t(IntOr(AttrOf(n, "fitToHeight"), 0, 0, 32767));
    } else if (name == "drawing") {
      links_.drawingRelId = AttrOf(n, "r:id");
    } else if (name == "legacyDrawing") {
      links_.legacyDrawingRelId = AttrOf(n, "r:id");
    } else if (name == "controls") {
      for (pugi::xml_node c : n.children("control")) {
        ControlRef ref;
        ref.shapeId = uint32_t(IntOr(AttrOf(c, "shapeId"), 0, 0, INT32_MAX));
        ref.relId = AttrOf(c, "r:id");
        ref.name = Utf8ToUtf16(AttrOf(c, "name"));
        if (pugi::xml_node a = c.child("controlPr").child("anchor")) {
          ref.hasAnchor = a.child("from") && a.child("to");
          ref.from = ReadCellAnchor(a.child("from"));
          ref.to = ReadCellAnchor(a.child("to"));
        }
        links_.controls.push_back(std::move(ref));
      }
    } else if (name == "oleObjects") {
      for (pugi::xml_node c : n.children("oleObject")) {
        OleObjectRef ref;
        ref.shapeId = uint32_t(IntOr(AttrOf(c, "shapeId"), 0, 0, INT32_MAX));
        ref.progId = Utf8ToUtf16(AttrOf(c, "progId"));
        ref.previewRelId = AttrOf(c.child("objectPr"), "r:id");
        links_.oleObjects.push_back(std::move(ref));
      }
    } else if (name == "extLst") {
      pugi::xml_node copy = extDoc_.append_copy(n);
      for (pugi::xml_node ext : copy.children("ext"))
        for (pugi::xml_node cf : ext.child("x14:conditionalFormattings").children("x14:conditionalFormatting"))
          extFormats_.push_back(cf);
    }
  }

  void View(pugi::xml_node v) {
    SheetView& view = ws_.view;
    view.tabSelected = BoolOr(AttrOf(v, "tabSelected"), false);
    view.zoomScale = int32_t(IntOr(AttrOf(v, "zoomScale"), 100, 10, 400));
    view.showGridLines = BoolOr(AttrOf(v, "showGridLines"), true);
    if (auto c = ParseCellRef(AttrOf(v, "topLeftCell"))) view.topLeftCell = *c;
    std::string_view activePane;
    if (pugi::xml_node pane = v.child("pane")) {
      activePane = AttrOf(pane, "activePane");
      if (activePane.empty()) activePane = "topLeft";
      std::string_view state = AttrOf(pane, "state");
      if (state == "frozen" || state == "frozenSplit") {
        view.frozenColumns = int32_t(IntOr(AttrOf(pane, "xSplit"), 0, 0, kMaxColumns));
        view.frozenRows = int32_t(IntOr(AttrOf(pane, "ySplit"), 0, 0, kMaxRows));
      }
    }
    pugi::xml_node chosen;
    for (pugi::xml_node s : v.children("selection")) {
      std::string_view pane = AttrOf(s, "pane");
      if (pane.empty()) pane = "topLeft";
      if (activePane.empty() || pane == activePane) {
        chosen = s;
        break;
      }
    }
    if (!chosen) chosen = v.child("selection");
    if (chosen) {
      auto active = ParseCellRef(AttrOf(chosen, "activeCell"));
      view.activeCell = active ? *active : CellRef{1, 1};
      std::vector<RangeRef> sel = ParseSqref(AttrOf(chosen, "sqref"));
      view.selection = sel.empty() ? std::vector<RangeRef>{RangeRef::Cell(view.activeCell.row, view.activeCell.col)} : sel;
    }
  }

  void ApplyExtensionRules() {
    for (pugi::xml_node cf : extFormats_) {
      std::vector<RangeRef> sqref = ParseSqref(cf.child("xm:sqref").child_value());
      for (pugi::xml_node r : cf.children("x14:cfRule")) {
        std::string id = AttrOf(r, "id").data();
        auto it = mainRuleIds_.find(id);
        if (it != mainRuleIds_.end()) {
          // The main rule carries it; a data bar's extension adds nothing the model keeps.
          continue;
        }
        ConditionalRule rule = RuleOf(ctx_, r, true);
        rule.appliesTo = sqref;
        if (pugi::xml_node dxf = r.child("x14:dxf")) {
          ctx_.wb.styles.dxfs.push_back(ReadDifferentialFormat(ctx_, dxf));
          rule.dxf = int32_t(ctx_.wb.styles.dxfs.size() - 1);
        }
        ws_.conditionalRules.push_back(std::move(rule));
      }
    }
  }

  Context& ctx_;
  Worksheet& ws_;
  std::string part_;
  SheetLinks& links_;
  PartReader pr_;
  XmlReader& r_;
  std::unordered_map<std::string, size_t> mainRuleIds_;
  pugi::xml_document extDoc_;
  std::vector<pugi::xml_node> extFormats_;
};

}  // namespace

CellAnchor ReadCellAnchor(pugi::xml_node n) {
  CellAnchor a;
  a.col = int32_t(IntOr(n.child("xdr:col").child_value(), 0, 0, kMaxColumns - 1));
  a.row = int32_t(IntOr(n.child("xdr:row").child_value(), 0, 0, kMaxRows - 1));
  a.colOff = IntOr(n.child("xdr:colOff").child_value(), 0, -(int64_t(1) << 40), int64_t(1) << 40);
  a.rowOff = IntOr(n.child("xdr:rowOff").child_value(), 0, -(int64_t(1) << 40), int64_t(1) << 40);
  return a;
}

double AnchorX(const Worksheet& ws, const CellAnchor& a) {
  return ws.ColumnLeft(a.col + 1) + double(a.colOff) / kEmuPerPoint;
}
double AnchorY(const Worksheet& ws, const CellAnchor& a) {
  return ws.RowTop(a.row + 1) + double(a.rowOff) / kEmuPerPoint;
}

void ReadWorksheet(Context& ctx, Worksheet& ws, const std::string& part, SheetLinks& links) {
  SheetParser p(ctx, ws, part, links);
  p.Run();
  ws.Compact();
}

}  // namespace qg::xlsx::detail
