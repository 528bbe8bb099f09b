#include "companion/session.h"

#include "link/messages.h"

namespace qg::companion {

const CellData* ImportedTable::At(int row, int column) const {
  if (row < 0 || column < 0 || row >= rows || column >= columns) return nullptr;
  const std::size_t i = std::size_t(row) * std::size_t(columns) + std::size_t(column);
  return i < cells.size() ? &cells[i] : nullptr;
}

bool CompanionSession::HandleMessage(const LinkMessage& message) {
  switch (message.id) {
    case WM_TABLE_SIZE:
      OnTableSize(message.wParam, message.lParam);
      return true;
    case kLinkCopyDataMessage:
      OnRecord(message.bytes.data(), message.bytes.size());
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
    m_tables.push_back(ImportedTable{0, 0, {}, {}});
    return;
  }
  ImportedTable t;
  t.rows = int(r);
  t.columns = int(c);
  t.cells.reserve(std::min<std::size_t>(t.Announced(), 1 << 16));
  m_tables.push_back(std::move(t));
}

void CompanionSession::OnRecord(const void* bytes, std::size_t size) {
  BeginIfDone();
  DecodedRecord record;
  const DecodeStatus st = DecodeRecord(bytes, size, &record);
  if (st != DecodeStatus::kOk) {
    ++m_counters.rejectedRecords;
    if (m_rejections.size() < 100) m_rejections.push_back(DescribeRejection(bytes, size, st));
    return;
  }
  if (auto* cell = std::get_if<CellData>(&record)) {
    if (m_tables.empty()) {
      ++m_counters.cellsWithoutTable;
      return;
    }
    ImportedTable& t = m_tables.back();
    if (t.cells.size() >= t.Announced()) {
      ++m_counters.extraCells;
      return;
    }
    t.cells.push_back(std::move(*cell));
  } else if (auto* shape = std::get_if<ShapeData>(&record)) {
    if (m_tables.empty()) {
      ++m_counters.shapesWithoutTable;
      return;
    }
    m_tables.back().shapes.push_back(std::move(*shape));
  }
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
