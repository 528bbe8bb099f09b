#include "app/workbook_session.h"

#include <filesystem>

#include "host/model/cell_ref.h"
#include "host/xlsx/xlsx_reader.h"
#include "base/utf.h"

namespace qg_app {

bool ParseSelection(const std::string& text, std::vector<qg::model::RangeRef>* areas, std::string* error) {
  areas->clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    std::string area = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    while (!area.empty() && area.front() == ' ') area.erase(area.begin());
    while (!area.empty() && area.back() == ' ') area.pop_back();
    const auto range = qg::model::ParseRangeRef(area);
    if (!range || !range->valid()) {
      if (error) *error = "bad range '" + text + "': expected an address such as A1:C9";
      areas->clear();
      return false;
    }
    areas->push_back(*range);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

bool PrepareWorkbook(qg::model::Workbook& workbook, const WorkbookChoice& choice, std::string* error) {
  std::size_t index = std::size_t(workbook.activeSheet);
  if (!choice.sheet.empty()) {
    const auto found = workbook.FindSheet(Utf8ToUtf16(choice.sheet));
    if (const auto* skipped = found ? nullptr : workbook.FindUnreadableSheet(Utf8ToUtf16(choice.sheet))) {
      if (error) *error = "sheet '" + choice.sheet + "' cannot be read: " + skipped->why;
      return false;
    }
    if (!found) {
      std::string names;
      for (std::size_t i = 0; i < workbook.SheetCount(); ++i)
        names += (i ? ", " : "") + Utf16ToUtf8(workbook.Sheet(i).name);
      if (error) *error = "no sheet named '" + choice.sheet + "' (the workbook has: " + names + ")";
      return false;
    }
    index = *found;
  } else if (!workbook.ActiveSheet()) {
    if (error) *error = "the workbook has no active sheet";
    return false;
  }
  std::vector<qg::model::RangeRef> areas;
  if (!choice.range.empty() && !ParseSelection(choice.range, &areas, error)) return false;

  workbook.activeSheet = std::int32_t(index);
  if (!areas.empty()) {
    qg::model::SheetView& view = workbook.Sheet(index).view;
    view.selection = areas;
    view.activeCell = {areas.front().top, areas.front().left};
  }
  return true;
}

std::unique_ptr<qg::model::Workbook> LoadPreparedWorkbook(const std::string& path, const WorkbookChoice& choice,
                                                          std::string* error, std::vector<std::string>* warnings) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    if (error) *error = path + ": " + (std::filesystem::exists(path, ec) ? "not a file" : "no such file");
    return nullptr;
  }
  qg::xlsx::LoadResult loaded = qg::xlsx::LoadWorkbook(path);
  if (!loaded.ok()) {
    if (error) *error = loaded.error;
    return nullptr;
  }
  std::string why;
  if (!PrepareWorkbook(*loaded.workbook, choice, &why)) {
    if (error) *error = path + ": " + why;
    return nullptr;
  }
  if (warnings) *warnings = std::move(loaded.warnings);
  return std::move(loaded.workbook);
}

}  // namespace qg_app
