#include "host/model/worksheet.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qg::model {

namespace {

constexpr uint32_t kStyleMask = 0x00FFFFFF;
constexpr int kTypeShift = 24;
constexpr uint32_t kTypeMask = 0x7u << kTypeShift;
constexpr uint32_t kFormulaBit = 1u << 27;

inline uint64_t Key(int32_t row, int32_t col) { return (uint64_t(uint32_t(row)) << 32) | uint32_t(col); }
inline bool InRange(int32_t row, int32_t col) {
  return row >= 1 && row <= kMaxRows && col >= 1 && col <= kMaxColumns;
}

// A new cell that continues the run of empty cells before it (same style, the next column).
inline bool ContinuesRun(const Worksheet::NewCell& before, const Worksheet::NewCell& cell) {
  return before.type == CellType::Empty && cell.type == CellType::Empty && before.style == cell.style &&
         cell.col == before.col + 1;
}

}  // namespace

std::u16string_view ErrorText(CellError e) {
  switch (e) {
    case CellError::Null: return u"#NULL!";
    case CellError::Div0: return u"#DIV/0!";
    case CellError::Value: return u"#VALUE!";
    case CellError::Ref: return u"#REF!";
    case CellError::Name: return u"#NAME?";
    case CellError::Num: return u"#NUM!";
    case CellError::NA: return u"#N/A";
    case CellError::GettingData: return u"#GETTING_DATA";
  }
  return u"#VALUE!";
}

std::optional<CellError> ParseErrorText(std::u16string_view text) {
  static constexpr CellError all[] = {CellError::Null, CellError::Div0, CellError::Value,
                                      CellError::Ref,  CellError::Name, CellError::Num,
                                      CellError::NA,   CellError::GettingData};
  for (CellError e : all)
    if (ErrorText(e) == text) return e;
  return std::nullopt;
}

Worksheet::Worksheet(StringPool& strings, std::u16string sheetName)
    : name(std::move(sheetName)), strings_(strings) {}

// --- cells -------------------------------------------------------------------------------------

Worksheet::Row* Worksheet::FindRow(int32_t row) {
  ++cellsVersion_;  // the caller may change the row
  return const_cast<Row*>(static_cast<const Worksheet*>(this)->FindRow(row));
}

const Worksheet::Row* Worksheet::FindRow(int32_t row) const {
  const size_t n = rows_.size();
  if (n == 0) return nullptr;
  // Readers walk a sheet row by row and look at the rows beside a cell: the row found last and
  // its neighbours answer most queries without a search (and a row between them is absent).
  const size_t h = rowHint_;
  if (h < n) {
    const int32_t at = rows_[h].row;
    if (at == row) return &rows_[h];
    if (at < row) {
      if (h + 1 == n || rows_[h + 1].row > row) return nullptr;
      if (rows_[h + 1].row == row) return &rows_[rowHint_ = h + 1];
    } else {
      if (h == 0 || rows_[h - 1].row < row) return nullptr;
      if (rows_[h - 1].row == row) return &rows_[rowHint_ = h - 1];
    }
  }
  if (rows_.back().row == row) return &rows_[rowHint_ = n - 1];
  auto it = std::lower_bound(rows_.begin(), rows_.end(), row,
                             [](const Row& r, int32_t v) { return r.row < v; });
  if (it == rows_.end() || it->row != row) return nullptr;
  rowHint_ = size_t(it - rows_.begin());
  return &*it;
}

Worksheet::Row& Worksheet::EnsureRow(int32_t row) {
  ++cellsVersion_;
  if (!rows_.empty() && rows_.back().row == row) return rows_.back();  // the reader fills rows in order
  if (rows_.empty() || rows_.back().row < row) {
    rows_.emplace_back();
    rows_.back().row = row;
    return rows_.back();
  }
  auto it = std::lower_bound(rows_.begin(), rows_.end(), row,
                             [](const Row& r, int32_t v) { return r.row < v; });
  if (it != rows_.end() && it->row == row) return *it;
  it = rows_.insert(it, Row{});
  it->row = row;
  return *it;
}

int32_t Worksheet::LastCol(const Slot& s) {
  return (s.packed & kTypeMask) == 0 ? s.col + int32_t(s.payload) : s.col;
}

const Worksheet::Slot* Worksheet::FirstSlotFrom(const Row& row, int32_t col) {
  const Slot* begin = row.cells.data();
  const Slot* it = std::lower_bound(begin, begin + row.cells.size(), col,
                                    [](const Slot& s, int32_t v) { return s.col < v; });
  if (it != begin && LastCol(it[-1]) >= col) --it;  // a run from further left
  return it;
}

const Worksheet::Slot* Worksheet::FindSlot(int32_t row, int32_t col) const {
  const Row* r = FindRow(row);
  if (!r || r->cells.empty()) return nullptr;
  const auto& cells = r->cells;
  const size_t n = cells.size();
  // Rows of one sheet tend to hold the same columns: the slot position found last, in this row
  // or another, and its neighbours answer most queries without a search.
  const size_t h = slotHint_;
  if (h < n) {
    const Slot& at = cells[h];
    if (at.col == col) return &at;
    if (at.col < col) {
      if (col <= LastCol(at)) return &at;
      if (h + 1 == n || cells[h + 1].col > col) return nullptr;
      if (cells[h + 1].col == col) return &cells[slotHint_ = h + 1];
    } else {
      if (h == 0 || LastCol(cells[h - 1]) < col) return nullptr;
      if (cells[h - 1].col <= col) return &cells[slotHint_ = h - 1];
    }
  }
  if (cells.back().col <= col) return col <= LastCol(cells.back()) ? &cells[slotHint_ = n - 1] : nullptr;
  const Slot* s = FirstSlotFrom(*r, col);
  if (s->col > col) return nullptr;
  slotHint_ = size_t(s - cells.data());
  return s;
}

Worksheet::Slot* Worksheet::FindSlot(int32_t row, int32_t col) {
  ++cellsVersion_;  // the caller may change the cell
  return const_cast<Slot*>(static_cast<const Worksheet*>(this)->FindSlot(row, col));
}

Worksheet::Slot& Worksheet::EnsureSlot(int32_t row, int32_t col) {
  ++cellsVersion_;
  Row& r = EnsureRow(row);
  auto& cells = r.cells;
  if (cells.empty() || LastCol(cells.back()) < col) {
    Slot s;
    s.col = col;
    s.packed = DefaultStyle(&r, col) & kStyleMask;
    cells.push_back(s);
    ++cellCount_;
    return cells.back();
  }
  const size_t i = size_t(FirstSlotFrom(r, col) - cells.data());
  auto it = cells.begin() + std::ptrdiff_t(i);
  if (it->col == col && LastCol(*it) == col) return *it;
  if (it->col <= col) return SplitRun(cells, i, col);  // the caller changes one cell of the run
  Slot s;
  s.col = col;
  s.packed = DefaultStyle(&r, col) & kStyleMask;
  ++cellCount_;
  return *cells.insert(it, s);
}

Worksheet::Slot& Worksheet::SplitRun(std::vector<Slot>& cells, size_t i, int32_t col) {
  const Slot run = cells[i];
  const int32_t last = LastCol(run);
  Slot one = run;
  one.col = col;
  one.payload = 0;
  if (col > run.col) {
    cells[i].payload = uint64_t(col - 1 - run.col);
    cells.insert(cells.begin() + std::ptrdiff_t(++i), one);
  } else {
    cells[i] = one;
  }
  if (col < last) {
    Slot after = run;
    after.col = col + 1;
    after.payload = uint64_t(last - col - 1);
    cells.insert(cells.begin() + std::ptrdiff_t(i + 1), after);
  }
  return cells[i];
}

uint32_t Worksheet::DefaultStyle(const Row* row, const ColumnRange* column) {
  if (row && row->hasInfo && row->info.style >= 0) return uint32_t(row->info.style);
  if (column && column->style >= 0) return uint32_t(column->style);
  return 0;
}

Cell Worksheet::MakeCell(const Slot& s) const {
  Cell c;
  c.stored = true;
  c.style = s.packed & kStyleMask;
  c.type = CellType((s.packed & kTypeMask) >> kTypeShift);
  c.hasFormula = (s.packed & kFormulaBit) != 0;
  switch (c.type) {
    case CellType::Number: c.number = std::bit_cast<double>(s.payload); break;
    case CellType::String: c.string = StringPool::Id(s.payload); break;
    case CellType::Boolean: c.boolean = s.payload != 0; break;
    case CellType::Error: c.error = CellError(s.payload); break;
    case CellType::Empty: break;
  }
  return c;
}

Cell Worksheet::GetCellAgain(int32_t row, int32_t col) const {
  // The host asks for one cell (and the one beside it) many times in a row: the last two
  // answers are kept until the sheet changes. GetCell has looked at the last one.
  {
    const uint8_t other = cellMemoLast_ ^ 1;
    const CellMemo& m = cellMemo_[other];
    if (m.version == cellsVersion_ && m.row == row && m.col == col) {
      cellMemoLast_ = other;
      return m.cell;
    }
  }
  CellMemo& m = cellMemo_[cellMemoLast_ ^ 1];
  m.cell = LookUpCell(row, col);
  m.row = row;
  m.col = col;
  m.version = cellsVersion_;
  cellMemoLast_ ^= 1;
  return m.cell;
}

Cell Worksheet::LookUpCell(int32_t row, int32_t col) const {
  if (!InRange(row, col)) return {};
  Cell c;
  if (const Slot* s = FindSlot(row, col)) c = MakeCell(*s);
  else c.style = DefaultStyle(FindRow(row), col);
  if (!c.hasFormula && InArray(row, col)) c.hasFormula = true;
  return c;
}

void Worksheet::GetRowCells(int32_t row, int32_t left, int32_t right, Cell* out) const {
  auto it = std::lower_bound(rows_.begin(), rows_.end(), row, [](const Row& r, int32_t v) { return r.row < v; });
  const Row* r = it != rows_.end() && it->row == row ? &*it : nullptr;
  // slot: the first slot that ends at col or right of it.
  const Slot* slot = nullptr;
  const Slot* end = nullptr;
  if (r) {
    slot = FirstSlotFrom(*r, left);
    end = r->cells.data() + r->cells.size();
  }
  for (int32_t col = left; col <= right; ++col) {
    Cell& c = out[col - left];
    if (!InRange(row, col)) {
      c = {};
      continue;
    }
    if (slot != end && slot->col <= col) {
      c = MakeCell(*slot);
      if (LastCol(*slot) == col) ++slot;
    } else {
      c = {};
      c.style = DefaultStyle(r, SearchColumn(col));
    }
    if (!c.hasFormula && InArray(row, col)) c.hasFormula = true;
  }
}

const RangeRef* Worksheet::ArrayMaster(int32_t row, int32_t col) const {
  for (const auto& [key, area] : arrays_)
    if (area.contains(row, col)) return &area;
  return nullptr;
}

std::u16string_view Worksheet::Formula(int32_t row, int32_t col) const {
  const Slot* s = FindSlot(row, col);
  if (!s || !(s->packed & kFormulaBit)) {
    // Every cell of an array formula shows the formula of its first cell.
    if (arrays_.empty()) return {};
    const RangeRef* area = ArrayMaster(row, col);
    if (!area || (area->top == row && area->left == col)) return {};
    return Formula(area->top, area->left);
  }
  auto it = formulas_.find(Key(row, col));
  return it == formulas_.end() ? std::u16string_view() : strings_.Get(it->second);
}

bool Worksheet::IsArrayFormula(int32_t row, int32_t col, RangeRef* area) const {
  const RangeRef* a = arrays_.empty() ? nullptr : ArrayMaster(row, col);
  if (!a) return false;
  if (area) *area = *a;
  return true;
}

bool Worksheet::SetValueBits(int32_t row, int32_t col, CellType type, uint64_t payload) {
  if (!InRange(row, col)) return false;
  Slot& s = EnsureSlot(row, col);
  s.payload = payload;
  s.packed = (s.packed & ~kTypeMask) | (uint32_t(type) << kTypeShift);
  return true;
}

bool Worksheet::SetNumber(int32_t row, int32_t col, double value) {
  return SetValueBits(row, col, CellType::Number, std::bit_cast<uint64_t>(value));
}
bool Worksheet::SetString(int32_t row, int32_t col, std::u16string_view text) {
  if (!InRange(row, col)) return false;
  return SetValueBits(row, col, CellType::String, strings_.Add(text));
}
bool Worksheet::SetStringId(int32_t row, int32_t col, StringPool::Id id) {
  return SetValueBits(row, col, CellType::String, id);
}
bool Worksheet::SetBoolean(int32_t row, int32_t col, bool value) {
  return SetValueBits(row, col, CellType::Boolean, value ? 1 : 0);
}
bool Worksheet::SetError(int32_t row, int32_t col, CellError error) {
  return SetValueBits(row, col, CellType::Error, uint64_t(error));
}
bool Worksheet::SetEmpty(int32_t row, int32_t col) {
  return SetValueBits(row, col, CellType::Empty, 0);
}
bool Worksheet::SetStyle(int32_t row, int32_t col, uint32_t styleIndex) {
  if (!InRange(row, col) || styleIndex > kStyleMask) return false;
  if (const Slot* s = static_cast<const Worksheet*>(this)->FindSlot(row, col)) {
    if ((s->packed & kStyleMask) == styleIndex) return true;  // nothing changes (a run stays whole)
  } else if (Row* r = FindRow(row); r && !r->cells.empty()) {
    // A new empty cell right of an empty run of its style joins the run, as AppendRowCells
    // would have kept it (the reader sets the cells of an out-of-order row one by one).
    const Slot* next = FirstSlotFrom(*r, col);
    if (next != r->cells.data()) {
      Slot& before = r->cells[size_t(next - r->cells.data()) - 1];
      if ((before.packed & kTypeMask) == 0 && !(before.packed & kFormulaBit) && LastCol(before) == col - 1 &&
          (before.packed & kStyleMask) == styleIndex) {
        ++before.payload;
        ++cellCount_;
        return true;
      }
    }
  }
  Slot& s = EnsureSlot(row, col);
  s.packed = (s.packed & ~kStyleMask) | styleIndex;
  return true;
}

bool Worksheet::SetFormula(int32_t row, int32_t col, std::u16string_view formula) {
  if (!InRange(row, col)) return false;
  if (formula.empty()) {
    if (Slot* s = FindSlot(row, col)) s->packed &= ~kFormulaBit;
    formulas_.erase(Key(row, col));
    arrays_.erase(Key(row, col));
    return true;
  }
  Slot& s = EnsureSlot(row, col);
  s.packed |= kFormulaBit;
  StringPool::Id id;
  if (formula.front() == u'=') {
    id = strings_.Add(formula);
  } else {
    std::u16string t;
    t.reserve(formula.size() + 1);
    t += u'=';
    t += formula;
    id = strings_.Add(t);
  }
  formulas_[Key(row, col)] = id;
  return true;
}

bool Worksheet::SetFormulaId(int32_t row, int32_t col, StringPool::Id id) {
  if (!InRange(row, col)) return false;
  Slot& s = EnsureSlot(row, col);
  s.packed |= kFormulaBit;
  formulas_[Key(row, col)] = id;
  return true;
}

bool Worksheet::AppendRowCells(int32_t row, const NewCell* cells, size_t count) {
  if (row < 1 || row > kMaxRows) return false;
  bool fresh = rows_.empty() || rows_.back().row < row;
  if (!fresh && (rows_.back().row != row || !rows_.back().cells.empty())) return false;
  size_t slots = 0;
  for (size_t i = 0; i < count; ++i) {
    if (cells[i].col < 1 || cells[i].col > kMaxColumns || (i && cells[i].col <= cells[i - 1].col)) return false;
    if (cells[i].style > kStyleMask) return false;
    if (!i || !ContinuesRun(cells[i - 1], cells[i])) ++slots;
  }
  if (count == 0) return true;
  Row& r = EnsureRow(row);
  r.cells.resize(slots);
  Slot* s = r.cells.data() - 1;
  for (size_t i = 0; i < count; ++i) {
    if (i && ContinuesRun(cells[i - 1], cells[i])) {
      ++s->payload;
      continue;
    }
    ++s;
    s->col = cells[i].col;
    s->payload = cells[i].type == CellType::Empty ? 0 : cells[i].payload;
    s->packed = cells[i].style | (uint32_t(cells[i].type) << kTypeShift);
  }
  cellCount_ += count;
  return true;
}

bool Worksheet::SetArrayFormula(const RangeRef& area, std::u16string_view formula) {
  if (!area.valid() || !SetFormula(area.top, area.left, formula)) return false;
  ++cellsVersion_;  // every cell of the area now has a formula
  arrays_[Key(area.top, area.left)] = area;
  return true;
}

void Worksheet::RemoveCell(int32_t row, int32_t col) {
  Row* r = FindRow(row);
  if (!r) return;
  const Slot* at = FirstSlotFrom(*r, col);
  if (at == r->cells.data() + r->cells.size() || at->col > col) return;
  size_t i = size_t(at - r->cells.data());
  if (LastCol(*at) != at->col) i = size_t(&SplitRun(r->cells, i, col) - r->cells.data());
  r->cells.erase(r->cells.begin() + std::ptrdiff_t(i));
  --cellCount_;
  formulas_.erase(Key(row, col));
  arrays_.erase(Key(row, col));
}

void Worksheet::ForEachCell(const std::function<void(int32_t, int32_t, const Cell&)>& fn) const {
  for (const Row& r : rows_)
    for (const Slot& s : r.cells) {
      const Cell c = MakeCell(s);
      for (int32_t col = s.col, last = LastCol(s); col <= last; ++col) fn(r.row, col, c);
    }
}

void Worksheet::ForEachCellIn(const RangeRef& range,
                              const std::function<void(int32_t, int32_t, const Cell&)>& fn) const {
  auto it = std::lower_bound(rows_.begin(), rows_.end(), range.top,
                             [](const Row& r, int32_t v) { return r.row < v; });
  for (; it != rows_.end() && it->row <= range.bottom; ++it) {
    const Slot* end = it->cells.data() + it->cells.size();
    for (const Slot* s = FirstSlotFrom(*it, range.left); s != end && s->col <= range.right; ++s) {
      const Cell c = MakeCell(*s);
      for (int32_t col = std::max(s->col, range.left), last = std::min(LastCol(*s), range.right); col <= last; ++col)
        fn(it->row, col, c);
    }
  }
}

RangeRef Worksheet::UsedRange() const {
  int32_t top = 0, bottom = 0, left = kMaxColumns + 1, right = 0;
  for (const Row& r : rows_) {
    if (r.cells.empty()) continue;
    if (!top) top = r.row;
    bottom = r.row;
    left = std::min(left, r.cells.front().col);
    right = std::max(right, LastCol(r.cells.back()));
  }
  if (!top) return RangeRef::Cell(1, 1);
  return {top, left, bottom, right};
}

std::optional<RangeRef> Worksheet::ContentRange(const std::vector<uint8_t>* showing) const {
  auto counts = [showing](const Slot& s) {
    if ((s.packed & (kTypeMask | kFormulaBit)) != 0) return true;
    const uint32_t style = s.packed & kStyleMask;
    if (style == 0) return false;
    return !showing || style >= showing->size() || (*showing)[style] != 0;
  };
  int32_t top = 0, bottom = 0, left = kMaxColumns + 1, right = 0;
  for (const Row& r : rows_) {
    auto first = std::find_if(r.cells.begin(), r.cells.end(), counts);
    if (first == r.cells.end()) continue;
    auto last = std::find_if(r.cells.rbegin(), r.cells.rend(), counts);
    if (!top) top = r.row;
    bottom = r.row;
    left = std::min(left, first->col);
    right = std::max(right, LastCol(*last));
  }
  if (!top) return std::nullopt;
  return RangeRef{top, left, bottom, right};
}

std::optional<CellRef> Worksheet::LastValueCell(bool byRows) const {
  auto hasValue = [](const Slot& s) {
    return ((s.packed & kTypeMask) >> kTypeShift) != uint32_t(CellType::Empty) ||
           (s.packed & kFormulaBit);
  };
  if (byRows) {
    for (auto r = rows_.rbegin(); r != rows_.rend(); ++r)
      for (auto s = r->cells.rbegin(); s != r->cells.rend(); ++s)
        if (hasValue(*s)) return CellRef{r->row, s->col};
    return std::nullopt;
  }
  std::optional<CellRef> best;
  for (const Row& r : rows_)
    for (auto s = r.cells.rbegin(); s != r.cells.rend(); ++s)
      if (hasValue(*s)) {
        // The last column wins; within it the last row (rows are visited in order).
        if (!best || s->col >= best->col) best = CellRef{r.row, s->col};
        break;
      }
  return best;
}

// --- rows --------------------------------------------------------------------------------------

RowInfo Worksheet::GetRowInfo(int32_t row) const {
  const Row* r = FindRow(row);
  if (r && r->hasInfo) return r->info;
  RowInfo info;
  info.hidden = rowsHiddenByDefault;
  return info;
}

void Worksheet::SetRowInfo(int32_t row, const RowInfo& info) {
  if (row < 1 || row > kMaxRows) return;
  Row& r = EnsureRow(row);
  r.hasInfo = true;
  r.info = info;
  rowIndexValid_ = false;
}

void Worksheet::SetRowHeight(int32_t row, double points, bool custom) {
  RowInfo info = GetRowInfo(row);
  info.height = points;
  info.customHeight = custom;
  SetRowInfo(row, info);
}

void Worksheet::SetRowHidden(int32_t row, bool hidden) {
  RowInfo info = GetRowInfo(row);
  info.hidden = hidden;
  SetRowInfo(row, info);
}

double Worksheet::RowHeight(int32_t row) const {
  const Row* r = FindRow(row);
  if (r && r->hasInfo && r->info.hasHeight()) return r->info.height;
  return defaultRowHeight;
}

bool Worksheet::IsRowHidden(int32_t row) const {
  const Row* r = FindRow(row);
  if (r && r->hasInfo) return r->info.hidden;
  return rowsHiddenByDefault;
}

double Worksheet::EffectiveRowHeight(const RowInfo& info) const {
  if (info.hidden) return 0;
  return info.hasHeight() ? info.height : defaultRowHeight;
}

void Worksheet::BuildRowIndex() const {
  heightRows_.clear();
  heightDeltaPrefix_.assign(1, 0.0);
  double defVisible = rowsHiddenByDefault ? 0 : defaultRowHeight;
  for (const Row& r : rows_) {
    if (!r.hasInfo) continue;
    double d = EffectiveRowHeight(r.info) - defVisible;
    if (d == 0) continue;
    heightRows_.push_back(r.row);
    heightDeltaPrefix_.push_back(heightDeltaPrefix_.back() + d);
  }
  rowIndexValid_ = true;
  indexDefaultHeight_ = defaultRowHeight;
  indexHiddenByDefault_ = rowsHiddenByDefault;
}

double Worksheet::RowTop(int32_t row) const {
  if (row <= 1) return 0;
  row = std::min(row, kMaxRows + 1);
  // The defaults are public fields, so the index also goes stale when they change.
  if (!rowIndexValid_ || indexDefaultHeight_ != defaultRowHeight ||
      indexHiddenByDefault_ != rowsHiddenByDefault)
    BuildRowIndex();
  double defVisible = rowsHiddenByDefault ? 0 : defaultRowHeight;
  size_t n = size_t(std::lower_bound(heightRows_.begin(), heightRows_.end(), row) - heightRows_.begin());
  return double(row - 1) * defVisible + heightDeltaPrefix_[n];
}

double Worksheet::RowsHeight(int32_t top, int32_t bottom) const {
  if (bottom < top) return 0;
  return RowTop(bottom + 1) - RowTop(top);
}

std::vector<int32_t> Worksheet::RowsWithInfo() const {
  std::vector<int32_t> out;
  for (const Row& r : rows_)
    if (r.hasInfo) out.push_back(r.row);
  return out;
}

// --- columns -----------------------------------------------------------------------------------

void Worksheet::SetColumnRange(const ColumnRange& range) {
  if (range.first < 1 || range.last > kMaxColumns || range.first > range.last) return;
  columnIndexValid_ = false;
  ++cellsVersion_;  // column styles are the styles of cells without their own
  if (columns_.empty() || columns_.back().last < range.first) {  // the reader's order
    columns_.push_back(range);
    return;
  }
  std::vector<ColumnRange> out;
  out.reserve(columns_.size() + 2);
  for (const ColumnRange& c : columns_) {
    if (c.last < range.first || c.first > range.last) {
      out.push_back(c);
      continue;
    }
    if (c.first < range.first) {
      ColumnRange left = c;
      left.last = range.first - 1;
      out.push_back(left);
    }
    if (c.last > range.last) {
      ColumnRange right = c;
      right.first = range.last + 1;
      out.push_back(right);
    }
  }
  out.push_back(range);
  std::sort(out.begin(), out.end(),
            [](const ColumnRange& a, const ColumnRange& b) { return a.first < b.first; });
  columns_ = std::move(out);
}

void Worksheet::SetColumnWidth(int32_t first, int32_t last, double points) {
  for (int32_t c = first; c <= last;) {
    ColumnRange r;
    if (const ColumnRange* cur = FindColumn(c)) r = *cur;
    int32_t end = last;
    if (const ColumnRange* cur = FindColumn(c)) end = std::min(last, cur->last);
    else {
      // Up to the next existing run.
      for (const auto& x : columns_)
        if (x.first > c) { end = std::min(last, x.first - 1); break; }
    }
    r.first = c;
    r.last = end;
    r.width = points;
    r.customWidth = true;
    SetColumnRange(r);
    c = end + 1;
  }
}

void Worksheet::SetColumnHidden(int32_t first, int32_t last, bool hidden) {
  for (int32_t c = first; c <= last;) {
    ColumnRange r;
    int32_t end = last;
    if (const ColumnRange* cur = FindColumn(c)) {
      r = *cur;
      end = std::min(last, cur->last);
    } else {
      for (const auto& x : columns_)
        if (x.first > c) { end = std::min(last, x.first - 1); break; }
    }
    r.first = c;
    r.last = end;
    r.hidden = hidden;
    SetColumnRange(r);
    c = end + 1;
  }
}

const ColumnRange* Worksheet::FindColumn(int32_t col) const {
  // Readers ask for the same column (or the next) many times in a row.
  if (columnHint_ < columns_.size()) {
    const ColumnRange& h = columns_[columnHint_];
    if (col >= h.first && col <= h.last) return &h;
    if (columnHint_ + 1 < columns_.size()) {
      const ColumnRange& next = columns_[columnHint_ + 1];
      if (col > h.last && col < next.first) return nullptr;
      if (col >= next.first && col <= next.last) return &columns_[++columnHint_];
    }
  }
  const ColumnRange* c = SearchColumn(col);
  if (c) columnHint_ = size_t(c - columns_.data());
  return c;
}

const ColumnRange* Worksheet::SearchColumn(int32_t col) const {
  auto it = std::upper_bound(columns_.begin(), columns_.end(), col,
                             [](int32_t v, const ColumnRange& r) { return v < r.first; });
  if (it == columns_.begin()) return nullptr;
  --it;
  if (col > it->last) return nullptr;
  return &*it;
}

double Worksheet::ColumnWidth(int32_t col) const {
  const ColumnRange* c = FindColumn(col);
  return c && !std::isnan(c->width) ? c->width : defaultColumnWidth;
}

bool Worksheet::IsColumnHidden(int32_t col) const {
  const ColumnRange* c = FindColumn(col);
  return c && c->hidden;
}

void Worksheet::BuildColumnIndex() const {
  columnDeltaPrefix_.assign(1, 0.0);
  columnDeltaPrefix_.reserve(columns_.size() + 1);
  for (const ColumnRange& c : columns_)
    columnDeltaPrefix_.push_back(columnDeltaPrefix_.back() + double(c.last - c.first + 1) * ColumnDelta(c));
  columnIndexRuns_ = columns_.size();
  columnIndexDefaultWidth_ = defaultColumnWidth;
  columnIndexValid_ = true;
}

double Worksheet::ColumnDelta(const ColumnRange& c) const {
  double w = c.hidden ? 0 : (std::isnan(c.width) ? defaultColumnWidth : c.width);
  return w - defaultColumnWidth;
}

double Worksheet::ColumnLeft(int32_t col) const {
  if (col <= 1) return 0;
  col = std::min(col, kMaxColumns + 1);
  // Prefix sums of the runs' differences from the default width; the default is a public
  // field, so the index also goes stale when it changes.
  if (!columnIndexValid_ || columnIndexRuns_ != columns_.size() || columnIndexDefaultWidth_ != defaultColumnWidth)
    BuildColumnIndex();
  double x = double(col - 1) * defaultColumnWidth;
  // The runs that start left of col: all but the last of them end left of it too.
  size_t n = size_t(std::upper_bound(columns_.begin(), columns_.end(), col - 1,
                                     [](int32_t v, const ColumnRange& r) { return v < r.first; }) -
                    columns_.begin());
  if (n == 0) return x;
  const ColumnRange& c = columns_[n - 1];
  return x + columnDeltaPrefix_[n - 1] + double(std::min(c.last, col - 1) - c.first + 1) * ColumnDelta(c);
}

double Worksheet::ColumnsWidth(int32_t left, int32_t right) const {
  if (right < left) return 0;
  return ColumnLeft(right + 1) - ColumnLeft(left);
}

// --- merged areas ------------------------------------------------------------------------------

bool Worksheet::AddMergedArea(const RangeRef& area) {
  if (!area.valid() || area.single()) return false;
  if (!mergeIndexValid_) BuildMergeIndex();
  // Overlap test through the row index when it exists, so that many areas stay cheap to add.
  if (mergeIndexed_ && area.rows() <= 4096) {
    for (int32_t r = area.top; r <= area.bottom; ++r) {
      auto it = mergeRows_.find(r);
      if (it == mergeRows_.end()) continue;
      for (uint32_t i : it->second)
        if (merges_[i].intersects(area)) return false;
    }
  } else {
    for (const RangeRef& m : merges_)
      if (m.intersects(area)) return false;
  }
  merges_.push_back(area);
  if (mergeIndexed_) {
    mergeCoveredRows_ += area.rows();
    if (mergeCoveredRows_ > kMergeIndexLimit) {
      mergeIndexed_ = false;
      mergeRows_.clear();
    } else {
      for (int32_t r = area.top; r <= area.bottom; ++r) mergeRows_[r].push_back(uint32_t(merges_.size() - 1));
    }
  }
  return true;
}

void Worksheet::BuildMergeIndex() const {
  mergeRows_.clear();
  mergeCoveredRows_ = 0;
  for (const RangeRef& m : merges_) mergeCoveredRows_ += m.rows();
  mergeIndexed_ = mergeCoveredRows_ <= kMergeIndexLimit;
  if (mergeIndexed_) {
    for (uint32_t i = 0; i < merges_.size(); ++i)
      for (int32_t r = merges_[i].top; r <= merges_[i].bottom; ++r) mergeRows_[r].push_back(i);
  }
  mergeIndexValid_ = true;
}

std::optional<RangeRef> Worksheet::MergeAreaAt(int32_t row, int32_t col) const {
  if (merges_.empty()) return std::nullopt;
  if (!mergeIndexValid_) BuildMergeIndex();
  if (mergeIndexed_) {
    auto it = mergeRows_.find(row);
    if (it == mergeRows_.end()) return std::nullopt;
    for (uint32_t i : it->second)
      if (merges_[i].contains(row, col)) return merges_[i];
    return std::nullopt;
  }
  for (const RangeRef& m : merges_)
    if (m.contains(row, col)) return m;
  return std::nullopt;
}

// --- conditional formatting --------------------------------------------------------------------

std::vector<const ConditionalRule*> Worksheet::RulesAt(int32_t row, int32_t col) const {
  std::vector<const ConditionalRule*> out;
  for (const ConditionalRule& r : conditionalRules)
    if (r.AppliesTo(row, col)) out.push_back(&r);
  std::stable_sort(out.begin(), out.end(), [](const ConditionalRule* a, const ConditionalRule* b) {
    return a->priority < b->priority;
  });
  return out;
}

// --- maintenance -------------------------------------------------------------------------------

void Worksheet::Compact() {
  for (Row& r : rows_)
    if (r.cells.capacity() > r.cells.size() + r.cells.size() / 4) r.cells.shrink_to_fit();
  rows_.shrink_to_fit();
}

size_t Worksheet::MemoryBytes() const {
  size_t n = rows_.capacity() * sizeof(Row);
  for (const Row& r : rows_) n += r.cells.capacity() * sizeof(Slot);
  n += formulas_.size() * (sizeof(uint64_t) + sizeof(StringPool::Id) + 16) + formulas_.bucket_count() * 8;
  n += columns_.capacity() * sizeof(ColumnRange) + merges_.capacity() * sizeof(RangeRef);
  return n;
}

}  // namespace qg::model
