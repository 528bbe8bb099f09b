// The companion's side of one import: the message stream turned into tables of decoded records.
//
// The window procedure (or a capture being replayed) hands every message to HandleMessage.
// WM_TABLE_SIZE (rows, columns) starts a table; each cell record that follows is placed by its
// position in the sequence, row by row, never by its address text; records beyond rows x columns
// are dropped and counted. Shape records belong to the table they follow. IMPORT_DONE completes
// the import and calls the done handler; ADDIN_DISCONNECTING is noted. A table that received fewer
// records than announced keeps what came; IsComplete() tells. A WM_TABLE_SIZE after IMPORT_DONE
// starts a new import and forgets the previous one.
//
// Tables are kept compact for imports of millions of cells: each cell is its box and four ids
// (its look and its strings), each distinct look and string is kept once per table.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "companion/pool.h"
#include "companion/record_decode.h"

namespace qg::companion {

// One message of the link as the companion sees it. For WM_COPYDATA, wParam is the sender's
// window, lParam the COPYDATASTRUCT's dwData and bytes its data; other messages carry no bytes.
struct LinkMessage {
  std::uint32_t id = 0;
  std::int64_t wParam = 0;
  std::int64_t lParam = 0;
  std::vector<std::uint8_t> bytes;
};

// The same message without a copy of its bytes: they stay where the sender (or a queue) keeps
// them, and must outlive the handling of the message.
struct LinkMessageView {
  std::uint32_t id = 0;
  std::int64_t wParam = 0;
  std::int64_t lParam = 0;
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;

  LinkMessageView() = default;
  LinkMessageView(std::uint32_t id_, std::int64_t wParam_, std::int64_t lParam_,
                  const std::uint8_t* bytes_ = nullptr, std::size_t size_ = 0)
      : id(id_), wParam(wParam_), lParam(lParam_), bytes(bytes_), size(size_) {}
  LinkMessageView(const LinkMessage& m)  // NOLINT: a message is viewed where a view is taken
      : id(m.id), wParam(m.wParam), lParam(m.lParam), bytes(m.bytes.data()), size(m.bytes.size()) {}
};

// A cell as an imported table keeps it: its box, the index of its look in the table's looks and
// its strings in the table's string pool (a string held by many cells is kept once; the empty
// string costs nothing). The addresses and the sheet name of the record are not kept: cells are
// placed by their sequence, never by their address.
struct TableCell : CellBox {
  std::uint32_t look = 0;
  std::uint32_t text = 0, fontRuns = 0, formula = 0;  // string ids; 0 is the empty string
};

// A look and the font name that goes with it.
struct TableLook : CellLook {
  std::uint32_t fontName = 0;  // string id
  bool operator==(const TableLook&) const = default;
};

// Strings of a table, each kept once, by id; id 0 is the empty string.
class StringPool {
 public:
  StringPool();
  // The id of `s`, adding it when it is new.
  std::uint32_t Intern(std::u16string_view s);
  // Same, for a string field of a record lying at any address.
  std::uint32_t InternField(const void* field, std::size_t units);
  std::u16string_view Get(std::uint32_t id) const { return m_chars.View(m_entries[id].range); }
  std::size_t Count() const { return m_entries.size(); }
  std::size_t CapacityBytes() const;

 private:
  struct Entry {
    PoolRange range;
    std::uint32_t hash;
  };
  std::uint32_t Find(std::u16string_view s, std::size_t hash, std::size_t* slot) const;
  void Grow();

  TextPool<char16_t> m_chars;
  ChunkedVector<Entry, 14> m_entries;
  std::vector<std::uint32_t> m_slots;  // open addressing: id + 1, 0 for a free slot
  std::u16string m_scratch;
};

// One imported area.
struct ImportedTable {
  int rows = 0;
  int columns = 0;
  ChunkedVector<TableCell> cells;   // row-major, at most rows x columns
  std::vector<ShapeData> shapes;    // in the order received
  std::vector<TableLook> looks;     // by TableCell::look
  StringPool strings;

  std::size_t Announced() const { return std::size_t(rows) * std::size_t(columns); }
  bool IsComplete() const { return cells.size() == Announced(); }
  // The cell at (row, column), or null when it never arrived or lies outside the table.
  const TableCell* At(int row, int column) const {
    if (row < 0 || column < 0 || row >= rows || column >= columns) return nullptr;
    const std::size_t i = std::size_t(row) * std::size_t(columns) + std::size_t(column);
    return i < cells.size() ? &cells[i] : nullptr;
  }

  const TableLook& Look(const TableCell& c) const { return looks[c.look]; }
  std::u16string_view Text(const TableCell& c) const { return strings.Get(c.text); }
  std::u16string_view FontRuns(const TableCell& c) const { return strings.Get(c.fontRuns); }
  std::u16string_view Formula(const TableCell& c) const { return strings.Get(c.formula); }
  std::u16string_view FontName(const TableCell& c) const { return strings.Get(Look(c).fontName); }

  // Appends a cell record whose size DecodeCellFields has checked, with the box it read.
  void AppendCell(const void* bytes, const CellBox& box);
  // Heap bytes the table holds, for the benchmark.
  std::size_t CapacityBytes() const;

 private:
  std::uint32_t InternLook(const TableLook& look);
  std::uint32_t LookOfRecord(const std::uint8_t* record);
  std::vector<std::uint32_t> m_lookSlots;  // open addressing over looks: index + 1

  // The look fields of a record as they lie on the wire, from dFontSize to the strings.
  static constexpr std::size_t kLookOffset = 56, kLookBytes = 196 - 56;
  // Recent looks by their wire bytes and font name, so that a look seen before is neither
  // decoded nor hashed field by field again.
  struct RecentLook {
    std::uint8_t bytes[kLookBytes];
    std::uint32_t fontName = 0;
    std::uint32_t textFlags = 0;  // nTextFlags lies outside the look's bytes but is part of it
    std::uint32_t look = 0;
    bool used = false;
  };
  std::vector<RecentLook> m_recent;
};

// What the session refused or found odd; all counts since the last import began.
struct SessionCounters {
  std::size_t rejectedRecords = 0;     // wrong size or size field
  std::size_t extraCells = 0;          // cell records beyond rows x columns
  std::size_t cellsWithoutTable = 0;   // cell records before any WM_TABLE_SIZE
  std::size_t shapesWithoutTable = 0;  // shape records before any WM_TABLE_SIZE
  std::size_t badTableSizes = 0;       // WM_TABLE_SIZE with a negative or oversized count
  std::size_t unknownSignals = 0;      // WM_COMPANION_SIGNAL codes other than 1 and 2
  std::size_t unknownMessages = 0;     // message ids the link does not use
};

class CompanionSession {
 public:
  // Tables larger than this many cells are refused (Excel's grid holds 17,179,869,184).
  static constexpr std::uint64_t kMaxCells = 50'000'000;

  // Handles one message; returns false when the message id is not one of the link's.
  bool HandleMessage(const LinkMessageView& message);

  void OnTableSize(std::int64_t rows, std::int64_t columns);
  void OnRecord(const void* bytes, std::size_t size);
  void OnSignal(std::int64_t code);

  // Called when IMPORT_DONE arrives, after the session has marked the import done.
  void SetDoneHandler(std::function<void(const CompanionSession&)> handler) {
    m_onDone = std::move(handler);
  }

  const std::vector<ImportedTable>& Tables() const { return m_tables; }
  const SessionCounters& Counters() const { return m_counters; }
  // True once IMPORT_DONE arrived for the current import.
  bool ImportDone() const { return m_done; }
  // True once ADDIN_DISCONNECTING arrived.
  bool AddinDisconnected() const { return m_disconnected; }
  // The reasons of the last few refused records, for a log.
  const std::vector<std::string>& Rejections() const { return m_rejections; }

  // Forgets everything of the current import.
  void Reset();

 private:
  void BeginIfDone();

  std::vector<ImportedTable> m_tables;
  SessionCounters m_counters;
  std::vector<std::string> m_rejections;
  bool m_done = false;
  bool m_disconnected = false;
  std::function<void(const CompanionSession&)> m_onDone;
};

}  // namespace qg::companion
