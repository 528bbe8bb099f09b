#include "companion/session.h"

#include <cstddef>
#include <cstring>
#include <functional>

#include "link/messages.h"

namespace qg::companion {

namespace {

inline std::size_t Mix(std::size_t h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h;
}

std::size_t HashEdge(std::size_t h, const Edge& e) {
  h = Mix(h, std::uint64_t(std::uint32_t(e.lineStyle)) << 32 | std::uint32_t(e.weight));
  return Mix(h, std::uint64_t(e.color) << 1 | (e.fromCondition ? 1 : 0));
}

std::size_t HashLook(const TableLook& k) {
  std::uint64_t font;
  std::memcpy(&font, &k.fontSize, sizeof font);
  std::size_t h = Mix(0, font);
  h = Mix(h, std::uint64_t(std::uint32_t(k.orientation)) << 32 | std::uint32_t(k.indentLevel));
  h = Mix(h, std::uint64_t(std::uint32_t(k.hAlign)) << 32 | std::uint32_t(k.vAlign));
  h = Mix(h, std::uint64_t(k.fillColor) << 32 | std::uint32_t(k.fillColorIndex));
  h = Mix(h, std::uint64_t(std::uint32_t(k.pattern)) << 32 | k.patternColor);
  h = Mix(h, std::uint64_t(std::uint32_t(k.underline)) << 32 | k.fontColor);
  h = Mix(h, std::uint64_t(k.fontName) << 4 | k.wrapText << 3 | k.bold << 2 | k.italic << 1 |
                 k.strikethrough);
  for (const Edge* e : {&k.edgeLeft, &k.edgeTop, &k.edgeRight, &k.edgeBottom, &k.diagonalDown,
                        &k.diagonalUp})
    h = HashEdge(h, *e);
  return h;
}

}  // namespace

// ----- StringPool --------------------------------------------------------------------------

StringPool::StringPool() {
  m_entries.push_back(Entry{{}, 0});  // id 0: the empty string
  m_slots.assign(64, 0);
}

std::uint32_t StringPool::Find(std::u16string_view s, std::size_t hash, std::size_t* slot) const {
  const std::size_t mask = m_slots.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const std::uint32_t v = m_slots[i];
    if (v == 0) {
      *slot = i;
      return 0;
    }
    const Entry& e = m_entries[v - 1];
    if (e.hash == std::uint32_t(hash) && m_chars.View(e.range) == s) return v - 1;
  }
}

void StringPool::Grow() {
  std::vector<std::uint32_t> slots(m_slots.size() * 2, 0);
  const std::size_t mask = slots.size() - 1;
  for (std::size_t id = 1; id < m_entries.size(); ++id) {
    std::size_t i = m_entries[id].hash & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = std::uint32_t(id + 1);
  }
  m_slots.swap(slots);
}

std::uint32_t StringPool::Intern(std::u16string_view s) {
  if (s.empty()) return 0;
  // The low 32 bits of the hash are kept with the entry; the slot comes from the same bits.
  const std::uint32_t hash = std::uint32_t(std::hash<std::u16string_view>{}(s));
  std::size_t slot = 0;
  if (const std::uint32_t id = Find(s, hash, &slot)) return id;
  const std::uint32_t id = std::uint32_t(m_entries.size());
  m_entries.push_back(Entry{m_chars.Add(s), hash});
  m_slots[slot] = id + 1;
  if (m_entries.size() * 2 > m_slots.size()) Grow();
  return id;
}

std::uint32_t StringPool::InternField(const void* field, std::size_t units) {
  const std::size_t n = RecordStringUnits(field, units);
  if (n == 0) return 0;
  m_scratch.resize(n);
  std::memcpy(m_scratch.data(), field, n * 2);
  return Intern(m_scratch);
}

std::size_t StringPool::CapacityBytes() const {
  return m_chars.CapacityBytes() + m_entries.CapacityBytes() + m_slots.capacity() * 4;
}

// ----- ImportedTable -----------------------------------------------------------------------

std::uint32_t ImportedTable::InternLook(const TableLook& look) {
  if (m_lookSlots.empty()) m_lookSlots.assign(64, 0);
  const std::size_t hash = HashLook(look);
  std::size_t mask = m_lookSlots.size() - 1, i = hash & mask;
  for (;; i = (i + 1) & mask) {
    const std::uint32_t v = m_lookSlots[i];
    if (v == 0) break;
    if (looks[v - 1] == look) return v - 1;
  }
  const std::uint32_t id = std::uint32_t(looks.size());
  looks.push_back(look);
  m_lookSlots[i] = id + 1;
  if (looks.size() * 2 > m_lookSlots.size()) {
    std::vector<std::uint32_t> slots(m_lookSlots.size() * 2, 0);
    mask = slots.size() - 1;
    for (std::size_t k = 0; k < looks.size(); ++k) {
      std::size_t j = HashLook(looks[k]) & mask;
      while (slots[j] != 0) j = (j + 1) & mask;
      slots[j] = std::uint32_t(k + 1);
    }
    m_lookSlots.swap(slots);
  }
  return id;
}

std::uint32_t ImportedTable::LookOfRecord(const std::uint8_t* b) {
  static_assert(offsetof(CellRecord, dFontSize) == kLookOffset);
  static_assert(offsetof(CellRecord, szAddress) == kLookOffset + kLookBytes);
  const std::uint8_t* raw = b + kLookOffset;
  const std::uint8_t* nameField = b + offsetof(CellRecord, szFontName);
  std::uint32_t textFlags;
  std::memcpy(&textFlags, b + offsetof(CellRecord, nTextFlags), 4);
  std::uint64_t h = textFlags;
  for (std::size_t k = 0; k + 8 <= kLookBytes; k += 8) {
    std::uint64_t w;
    std::memcpy(&w, raw + k, 8);
    h = (h ^ w) * 0x100000001B3ull;
    h ^= h >> 29;
  }
  if (m_recent.empty()) m_recent.resize(64);
  RecentLook& slot = m_recent[(h ^ h >> 32) & 63];
  if (slot.used && slot.textFlags == textFlags && std::memcmp(slot.bytes, raw, kLookBytes) == 0) {
    // The same wire bytes: the same look if the font name is the slot's too.
    const std::u16string_view name = strings.Get(slot.fontName);
    const std::size_t n = name.size();
    if ((n == 0 || std::memcmp(nameField, name.data(), n * 2) == 0) &&
        (n == kCellFontNameUnits || (nameField[2 * n] | nameField[2 * n + 1]) == 0))
      return slot.look;
  }
  TableLook k;
  DecodeCellFields(b, kCellRecordSize, nullptr, &k);
  k.fontName = strings.InternField(nameField, kCellFontNameUnits);
  slot.used = true;
  slot.fontName = k.fontName;
  slot.textFlags = textFlags;
  std::memcpy(slot.bytes, raw, kLookBytes);
  slot.look = InternLook(k);
  return slot.look;
}

void ImportedTable::AppendCell(const void* bytes, const CellBox& box) {
  const auto* b = static_cast<const std::uint8_t*>(bytes);
  TableCell c;
  static_cast<CellBox&>(c) = box;
  c.look = LookOfRecord(b);
  c.text = strings.InternField(b + offsetof(CellRecord, szText), kCellTextUnits);
  c.fontRuns = strings.InternField(b + offsetof(CellRecord, szFontRuns), kFontRunsUnits);
  c.formula = strings.InternField(b + offsetof(CellRecord, szFormula), kFormulaUnits);
  cells.push_back(c);
}

std::size_t ImportedTable::CapacityBytes() const {
  return cells.CapacityBytes() + looks.capacity() * sizeof(TableLook) +
         m_lookSlots.capacity() * 4 + strings.CapacityBytes() +
         shapes.capacity() * sizeof(ShapeData);
}

// ----- CompanionSession --------------------------------------------------------------------

bool CompanionSession::HandleMessage(const LinkMessageView& message) {
  switch (message.id) {
    case WM_TABLE_SIZE:
      OnTableSize(message.wParam, message.lParam);
      return true;
    case kLinkCopyDataMessage:
      OnRecord(message.bytes, message.size);
      return true;
    case WM_COMPANION_SIGNAL:
      OnSignal(message.lParam);
      return true;
    default:
      ++m_counters.unknownMessages;
      return false;
  }
}

void CompanionSession::BeginIfDone() {
  if (m_done) Reset();
}

void CompanionSession::Reset() {
  m_tables.clear();
  m_counters = {};
  m_rejections.clear();
  m_done = false;
}

void CompanionSession::OnTableSize(std::int64_t rows, std::int64_t columns) {
  BeginIfDone();
  // The counts travel as 32-bit signed values in wider parameters.
  const std::int64_t r = std::int32_t(rows), c = std::int32_t(columns);
  if (r < 0 || c < 0 || std::uint64_t(r) * std::uint64_t(c) > kMaxCells) {
    ++m_counters.badTableSizes;
    // Records up to the next WM_TABLE_SIZE have no table to go to.
    m_tables.emplace_back();
    return;
  }
  ImportedTable& t = m_tables.emplace_back();
  t.rows = int(r);
  t.columns = int(c);
}

void CompanionSession::OnRecord(const void* bytes, std::size_t size) {
  BeginIfDone();
  const auto refuse = [&](DecodeStatus st) {
    ++m_counters.rejectedRecords;
    if (m_rejections.size() < 100) m_rejections.push_back(DescribeRejection(bytes, size, st));
  };
  if (bytes != nullptr && size == kCellRecordSize) {
    // Cells are decoded straight into the table: only the box, the look and the strings the
    // drawing reads, each string once.
    CellBox box;
    const DecodeStatus st = DecodeCellFields(bytes, size, &box, nullptr);
    if (st != DecodeStatus::kOk) return refuse(st);
    if (m_tables.empty()) {
      ++m_counters.cellsWithoutTable;
      return;
    }
    ImportedTable& t = m_tables.back();
    if (t.cells.size() >= t.Announced()) {
      ++m_counters.extraCells;
      return;
    }
    t.AppendCell(bytes, box);
    return;
  }
  ShapeData shape;
  const DecodeStatus st = DecodeShapeRecord(bytes, size, &shape);
  if (st != DecodeStatus::kOk) return refuse(st);
  if (m_tables.empty()) {
    ++m_counters.shapesWithoutTable;
    return;
  }
  m_tables.back().shapes.push_back(std::move(shape));
}

void CompanionSession::OnSignal(std::int64_t code) {
  if (code == IMPORT_DONE) {
    m_done = true;
    if (m_onDone) m_onDone(*this);
  } else if (code == ADDIN_DISCONNECTING) {
    m_disconnected = true;
  } else {
    ++m_counters.unknownSignals;
  }
}

}  // namespace qg::companion
