// One import at a time: which sender the companion's import session belongs to, and when that
// session is abandoned.
//
// A session runs from the WM_TABLE_SIZE of an import's first area to its IMPORT_DONE and belongs
// to the process that sent that WM_TABLE_SIZE. While it runs, every message of another process is
// refused: the window answers it kCompanionBusy and neither the session nor the capture sees it,
// so two add-ins never mix their tables. A session ends whole or not at all: it is abandoned, and
// its tables must be dropped, when its sender
//   - is gone: its process ended or closed its connection (asked of the function given at
//     construction),
//   - disconnects (ADDIN_DISCONNECTING) before its IMPORT_DONE,
//   - starts over: a WM_TABLE_SIZE while the session's last table still lacks cells, which a
//     whole import never sends (its areas are sent cell by cell, each complete before the next),
//     so the import before it stopped on an error, or
//   - sends nothing for longer than the timeout.
// Outside a session an IMPORT_DONE completes nothing and is refused; other messages are served as
// before (the session counts records that have no table).
//
// The gate only decides; the companion window applies its decisions (companion_window.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace qg::companion {

// The silence after which a session is abandoned, unless the registry's ImportTimeout says
// otherwise (registry_options.h).
inline constexpr int kDefaultImportTimeoutSeconds = 30;

enum class Abandoned {
  kNo,
  kSenderGone,     // the sending process ended or closed its connection
  kDisconnected,   // ADDIN_DISCONNECTING before IMPORT_DONE
  kStartedOver,    // a new import began before the last table was complete
  kSilent,         // nothing arrived for longer than the timeout
};

// Why a session was abandoned, for a note: "its process ended or closed its connection", ...
std::string DescribeAbandoned(Abandoned why, std::chrono::seconds timeout);

struct GateDecision {
  bool serve = true;                       // false: answer kCompanionBusy and keep nothing
  Abandoned abandoned = Abandoned::kNo;    // the session dropped before this message, and why
  std::uint32_t abandonedSender = 0;       // whose session that was
  bool opened = false;                     // this message opened a session
};

class ImportGate {
 public:
  using Clock = std::chrono::steady_clock;

  // `senderAlive(pid)`: whether that process is still there and connected.
  explicit ImportGate(std::function<bool(std::uint32_t)> senderAlive) : m_senderAlive(std::move(senderAlive)) {}

  // Decides on message `id` (signal code `lParam`) from `sender` at `now`.
  // `lastTableIncomplete`: whether the session's last table lacks announced cells.
  GateDecision Admit(std::uint32_t id, std::int64_t lParam, std::uint32_t sender, bool lastTableIncomplete,
                     Clock::time_point now);
  // Without a message (the companion's idle check): abandons the session when its sender is gone
  // or has been silent past the timeout, and says so.
  Abandoned Check(Clock::time_point now);

  // The silence allowed from now on.
  void SetTimeout(std::chrono::seconds timeout) { m_timeout = timeout; }
  std::chrono::seconds Timeout() const { return m_timeout; }

  bool Active() const { return m_active; }
  std::uint32_t Owner() const { return m_owner; }

 private:
  void Open(std::uint32_t sender, Clock::time_point now);

  std::function<bool(std::uint32_t)> m_senderAlive;
  std::chrono::seconds m_timeout{kDefaultImportTimeoutSeconds};
  bool m_active = false;
  std::uint32_t m_owner = 0;
  Clock::time_point m_lastHeard{};
};

}  // namespace qg::companion
