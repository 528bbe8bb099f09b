#include "companion/import_gate.h"

#include "link/messages.h"

namespace qg::companion {

std::string DescribeAbandoned(Abandoned why, std::chrono::seconds timeout) {
  switch (why) {
    case Abandoned::kNo: return "";
    case Abandoned::kSenderGone: return "its process ended or closed its connection";
    case Abandoned::kDisconnected: return "its add-in disconnected";
    case Abandoned::kStartedOver: return "its add-in started another import";
    case Abandoned::kSilent:
      return "nothing arrived for " + std::to_string(timeout.count()) + " s (the registry's ImportTimeout)";
  }
  return "";
}

void ImportGate::Open(std::uint32_t sender, Clock::time_point now) {
  m_active = true;
  m_owner = sender;
  m_lastHeard = now;
}

Abandoned ImportGate::Check(Clock::time_point now) {
  if (!m_active) return Abandoned::kNo;
  Abandoned why = Abandoned::kNo;
  if (!m_senderAlive(m_owner)) why = Abandoned::kSenderGone;
  else if (now - m_lastHeard > m_timeout) why = Abandoned::kSilent;
  if (why != Abandoned::kNo) m_active = false;
  return why;
}

GateDecision ImportGate::Admit(std::uint32_t id, std::int64_t lParam, std::uint32_t sender, bool lastTableIncomplete,
                               Clock::time_point now) {
  GateDecision d;
  if (m_active && sender != m_owner) {
    // The owner may have gone without a word: then the newcomer need not wait for the timeout.
    const std::uint32_t owner = m_owner;
    const Abandoned why = Check(now);
    if (why == Abandoned::kNo) return {false, Abandoned::kNo, 0, false};
    d = {true, why, owner, false};
  }
  if (m_active) {  // the owner's own message; its silence is judged by Check alone
    m_lastHeard = now;
    if (id == WM_TABLE_SIZE && lastTableIncomplete) {
      d = {true, Abandoned::kStartedOver, m_owner, true};
      Open(sender, now);
    } else if (id == WM_COMPANION_SIGNAL && lParam == IMPORT_DONE) {
      m_active = false;
    } else if (id == WM_COMPANION_SIGNAL && lParam == ADDIN_DISCONNECTING) {
      d = {true, Abandoned::kDisconnected, m_owner, false};
      m_active = false;
    }
    return d;
  }
  if (id == WM_TABLE_SIZE) {
    Open(sender, now);
    d.opened = true;
  } else if (id == WM_COMPANION_SIGNAL && lParam == IMPORT_DONE) {
    d.serve = false;  // there is no import to complete
  }
  return d;
}

}  // namespace qg::companion
