#include "host/xlsx/xlsx_reader.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <new>

#include "host/xlsx/internal/context.h"
#include "host/xlsx/internal/drawing_reader.h"
#include "host/xlsx/internal/error.h"
#include "host/xlsx/internal/sheet_reader.h"
#include "host/xlsx/internal/text.h"

namespace qg::xlsx {

using namespace detail;
using namespace model;

namespace {

void ReadWorkbookPart(Context& ctx, const std::string& part, std::vector<std::pair<std::u16string, std::string>>& sheets,
                      std::vector<std::string>& sheetKinds, std::vector<SheetVisibility>& visibility) {
  pugi::xml_document doc = ctx.ReadDoc(part);
  pugi::xml_node wbn = doc.child("workbook");
  if (!wbn) throw LoadError(Shown(part), "the root element is not <workbook>");
  ctx.wb.date1904 = BoolOr(AttrOf(wbn.child("workbookPr"), "date1904"), false);
  pugi::xml_node view = wbn.child("bookViews").child("workbookView");
  ctx.wb.activeSheet = int32_t(IntOr(AttrOf(view, "activeTab"), 0, 0, 65535));
  for (pugi::xml_node s : wbn.child("sheets").children("sheet")) {
    std::u16string name = Xstring(AttrOf(s, "name"));
    if (name.empty()) throw LoadError(Shown(part), "a sheet has no name");
    sheets.emplace_back(std::move(name), std::string(AttrOf(s, "r:id")));
    std::string_view state = AttrOf(s, "state");
    visibility.push_back(state == "hidden" ? SheetVisibility::Hidden : state == "veryHidden" ? SheetVisibility::VeryHidden : SheetVisibility::Visible);
    sheetKinds.emplace_back();
  }
  for (pugi::xml_node d : wbn.child("definedNames").children("definedName")) {
    DefinedName n;
    n.name = Xstring(AttrOf(d, "name"));
    if (n.name.empty()) continue;
    n.localSheet = int32_t(IntOr(AttrOf(d, "localSheetId"), -1, 0, 65535));
    n.hidden = BoolOr(AttrOf(d, "hidden"), false);
    n.comment = Xstring(AttrOf(d, "comment"));
    n.refersTo = u"=" + Xstring(d.child_value());
    ctx.wb.names.push_back(std::move(n));
  }
}

std::string FileNameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::unique_ptr<Workbook> Load(ZipPackage& zip, const LoadLimits& limits) {
  auto wb = std::make_unique<Workbook>();
  Context ctx{zip, limits, *wb, {}, {}, {}};
  ctx.contentTypes.Read(zip);

  Relationships root = ReadRelationships(zip, "");
  const Relationship* office = root.FirstOfKind("officeDocument");
  if (!office || office->external)
    throw LoadError("_rels/.rels", "the package has no workbook part (no officeDocument relationship)");
  const std::string wbPart = office->target;
  if (!zip.Has(wbPart)) throw LoadError(Shown(wbPart), "the workbook part is missing from the package");
  std::string type = ctx.contentTypes.TypeOf(wbPart);
  if (type.find("wordprocessingml") != std::string::npos || type.find("presentationml") != std::string::npos)
    throw LoadError(Shown(wbPart), "the package is not a workbook (its main part is " + type + ")");

  Relationships wbRels = ReadRelationships(zip, wbPart);
  if (const Relationship* t = wbRels.FirstOfKind("theme"); t && !t->external && zip.Has(t->target))
    ReadTheme(ctx, t->target);
  if (const Relationship* s = wbRels.FirstOfKind("styles"); s && !s->external && zip.Has(s->target))
    ReadStyles(ctx, s->target);
  else
    ctx.defaultFont = wb->styles.fonts[0];
  if (const Relationship* s = wbRels.FirstOfKind("sharedStrings"); s && !s->external && zip.Has(s->target))
    ReadSharedStrings(ctx, s->target);

  std::vector<std::pair<std::u16string, std::string>> sheets;
  std::vector<std::string> kinds;
  std::vector<SheetVisibility> visibility;
  ReadWorkbookPart(ctx, wbPart, sheets, kinds, visibility);
  if (sheets.empty()) throw LoadError(Shown(wbPart), "the workbook has no sheets");

  // A sheet whose entry leads to no part (an empty or unknown relationship id, as a round trip
  // through another program leaves of macro sheets, or a missing part) is left out with a
  // warning; the indexes that count sheets (the active tab, sheet-local names) are moved to
  // the sheets that stay.
  std::vector<int32_t> newIndex(sheets.size(), -1);
  std::string firstPart, firstWhat;  // the error when no sheet can be read
  for (size_t i = 0; i < sheets.size(); ++i) {
    const std::string name = Utf16ToUtf8(sheets[i].first);
    const std::string& id = sheets[i].second;
    const Relationship* rel = id.empty() ? nullptr : wbRels.ById(id);
    std::string part, what;
    if (id.empty()) {
      part = Shown(wbPart), what = "its entry has no relationship id";
    } else if (!rel) {
      part = Shown(RelsPartOf(wbPart)), what = "its relationship '" + id + "' is not there";
    } else if (!rel->external && !zip.Has(rel->target)) {
      part = Shown(rel->target), what = "the sheet part is missing from the package";
    }
    if (!what.empty()) {
      if (firstWhat.empty()) firstPart = part, firstWhat = what + " (sheet '" + name + "')";
      wb->unreadableSheets.push_back({sheets[i].first, part + ": " + what});
      continue;
    }
    if (rel->external) throw LoadError(Shown(wbPart), "sheet '" + name + "' is external (refused)");
    newIndex[i] = int32_t(wb->SheetCount());
    Worksheet& ws = wb->AddSheet(sheets[i].first);
    ws.visibility = visibility[i];
    if (IsKind(rel->type, "chartsheet")) {
      ws.kind = SheetKind::Chart;
      continue;  // chart sheets hold no cells
    }
    if (IsKind(rel->type, "dialogsheet")) ws.kind = SheetKind::Dialog;
    if (IsKind(rel->type, "macrosheet") || IsKind(rel->type, "xlMacrosheet")) ws.kind = SheetKind::Macro;
    SheetLinks links;
    ReadWorksheet(ctx, ws, rel->target, links);
    Relationships sheetRels = ReadRelationships(zip, rel->target);
    ReadSheetDrawings(ctx, ws, rel->target, sheetRels, links);
  }
  if (wb->SheetCount() == 0) throw LoadError(firstPart, firstWhat + "; no sheet of the workbook can be read");
  if (!wb->unreadableSheets.empty()) {
    const auto moved = [&](int32_t old) { return old >= 0 && size_t(old) < newIndex.size() ? newIndex[size_t(old)] : -1; };
    wb->activeSheet = std::max(moved(wb->activeSheet), 0);
    std::erase_if(wb->names, [&](DefinedName& n) {
      if (n.localSheet < 0) return false;
      n.localSheet = moved(n.localSheet);
      return n.localSheet < 0;  // a name of a sheet left out goes with it
    });
  }
  if (wb->activeSheet >= int32_t(wb->SheetCount())) wb->activeSheet = 0;
  wb->strings.Compact();
  return wb;
}

LoadResult Finish(const std::string& displayName, const std::function<std::unique_ptr<ZipPackage>()>& open,
                  const LoadLimits& limits, const std::string& folder) {
  LoadResult result;
  std::string file = FileNameOf(displayName);
  try {
    auto zip = open();
    result.workbook = Load(*zip, limits);
    result.workbook->name = Utf8ToUtf16(file);
    result.workbook->path = Utf8ToUtf16(folder);
    for (const Workbook::UnreadableSheet& u : result.workbook->unreadableSheets)
      result.warnings.push_back(file + ": sheet '" + Utf16ToUtf8(u.name) + "' is left out: " + u.why);
  } catch (const LoadError& e) {
    result.workbook.reset();
    result.error = file + ": " + (e.part().empty() ? "" : e.part() + ": ") + e.what();
  } catch (const std::bad_alloc&) {
    result.workbook.reset();
    result.error = file + ": not enough memory to load the workbook";
  } catch (const std::exception& e) {
    result.workbook.reset();
    result.error = file + ": " + e.what();
  }
  return result;
}

}  // namespace

LoadResult LoadWorkbook(const std::string& path, const LoadLimits& limits) {
  std::string folder;
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(path, ec);
  if (!ec) folder = abs.parent_path().string();
  return Finish(path, [&] { return std::make_unique<ZipPackage>(path, limits); }, limits, folder);
}

LoadResult LoadWorkbookFromMemory(const void* data, size_t size, const std::string& displayName,
                                  const LoadLimits& limits) {
  return Finish(displayName, [&] { return std::make_unique<ZipPackage>(data, size, limits); }, limits, "");
}

}  // namespace qg::xlsx
