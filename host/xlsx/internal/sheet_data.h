// The cells of a worksheet's <sheetData>. Parsing turns rows and cells into a list of operations
// on the sheet (SheetOps) that are applied in document order afterwards, so that a large sheet
// can be parsed on several threads: the part is unzipped on one thread and cut before <row>
// start tags into stretches, parser threads read the stretches at once, and the stretches'
// operations are applied one stretch after another. The sheet, the string pool and the fonts
// come out exactly as reading the part from start to end gives them, messages for broken
// files included; where a stretch cannot stand on its own (a row without its number, a cut
// that turned out not to lie between two rows) the rest of the sheet is read in one pass.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/xlsx/internal/context.h"

namespace qg::xlsx::detail {

// Texts kept back to back, named by (offset << 32 | length).
struct TextArena {
  std::u16string text;
  uint64_t AddText(std::u16string_view t) {
    uint64_t ref = (uint64_t(text.size()) << 32) | uint64_t(t.size());
    text.append(t);
    return ref;
  }
  std::u16string_view Text(uint64_t ref) const {
    return std::u16string_view(text).substr(size_t(ref >> 32), size_t(ref & 0xFFFFFFFFu));
  }
};

// A rich text (an inline string or a shared string item) as the pool and styles take it.
struct RichText {
  uint64_t text = 0;
  std::vector<model::Font> fonts;    // in the order they are added to the styles
  std::vector<model::TextRun> runs;  // run.font: index into fonts, or -1
};

// What one stretch of <sheetData> does to the sheet, in document order.
struct SheetOps : TextArena {
  enum class Kind : uint8_t {
    RowInfo,  // SetRowInfo(row, rowInfos[aux])
    Cell,     // SetStyle(row, col, aux), then the value `sub` (Value) with payload
    Plain,    // a plain inline string enters the pool (text payload)
    Rich,     // a rich inline string enters the pool (rich[aux])
    Formula,  // a formula of kind `sub` (Form) with its text payload
  };
  enum class Value : uint8_t { None, Number, StringId, Text, Inline, Boolean, Error };
  enum class Form : uint8_t {
    Plain,          // SetFormula
    Array,          // SetArrayFormula(areas[aux], text)
    SharedMaster,   // SetFormula; the text of shared formula aux from here on
    SharedShifted,  // SetFormula with a shared formula already moved to the cell
    SharedPending,  // shared formula aux, whose master lies in an earlier stretch
  };
  struct Op {
    Kind kind;
    uint8_t sub = 0;
    uint32_t aux = 0;
    int32_t row = 0, col = 0;
    uint64_t payload = 0;  // number bits, a pool id, a boolean, an error, or a text (Text())
  };

  std::vector<Op> ops;
  std::vector<model::RowInfo> rowInfos;
  std::vector<model::RangeRef> areas;
  std::vector<RichText> rich;

  void Clear() {
    ops.clear();
    text.clear();
    rowInfos.clear();
    areas.clear();
    rich.clear();
  }
};

// Applies operations to the sheet in order, keeping what later operations refer to (the last
// inline string, the masters of shared formulas).
class SheetOpsApplier {
 public:
  SheetOpsApplier(Context& ctx, model::Worksheet& ws) : ctx_(ctx), ws_(ws) {}
  void Apply(const SheetOps& ops);

 private:
  struct Master {
    std::u16string text;
    int32_t row = 0, col = 0;
  };
  struct PendingFormula {
    int32_t row, col;
    model::StringPool::Id id;
  };
  // Stores the cells and formulas gathered for one row (texts are in the pool already).
  void Flush();

  Context& ctx_;
  model::Worksheet& ws_;
  model::StringPool::Id lastInline_ = 0;
  std::unordered_map<uint32_t, Master> shared_;
  int32_t row_ = 0;
  std::vector<model::Worksheet::NewCell> cells_;
  std::vector<PendingFormula> formulas_;
};

// The items of a shared string table, in order.
struct StringOps : TextArena {
  struct Item {
    uint64_t text = 0;
    int32_t rich = -1;  // index into rich, or -1 for a plain string
  };
  std::vector<Item> items;
  std::vector<RichText> rich;
  void Clear() {
    text.clear();
    items.clear();
    rich.clear();
  }
};

// Adds shared string items to the pool and the table.
class StringOpsApplier {
 public:
  explicit StringOpsApplier(Context& ctx) : ctx_(ctx) {}
  void Apply(const StringOps& ops);

 private:
  Context& ctx_;
};

// Reads <sheetData> from its start tag (the current event of *reader) to its end tag
// (consumed). stream is the part's zip stream, which the reader reads from. A large sheet may
// be read on several threads; *reader may then be replaced by a reader (kept in `owned`) that
// holds the rest of the part.
void ReadSheetData(Context& ctx, model::Worksheet& ws, XmlReader*& reader,
                   std::unique_ptr<XmlReader>& owned, ZipStream& stream);

// Reads the shared string table of the workbook into ctx.sharedStrings (and the pool); a
// large table is read on several threads like a large sheet.
void ReadSharedStringTable(Context& ctx, const std::string& part);

// "=" and the formula.
std::u16string WithEquals(std::string_view f);

}  // namespace qg::xlsx::detail
