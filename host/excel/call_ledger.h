// CallLedger: counts the calls of every host member and injects chosen failures.
//
// Each call into a host object first asks the ledger; the ledger adds one to the member's
// counter and answers S_OK, or the HRESULT of a failure planned for that call. The hot path is
// an array increment and one predictable branch, so counting stays on in benchmarks too.
//
//   ledger.FailOn(Member::Range_Width, 5, VBA_E_IGNORE);   // the 5th Width call from now fails
//   ledger.FailOn(Member::Font_Bold, 1, E_FAIL, 0);       // every Bold call from the next on
//   ledger.FailOnCall(40, E_FAIL);                         // the 40th call from now, of any member
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/excel/members.h"
#include "platform/com/hresult.h"

namespace qg::host {

class CallLedger {
 public:
  // Counts one call of m; S_OK, or the failure planned for this call.
  HRESULT Enter(Member m) noexcept {
    uint64_t n = ++counts_[size_t(m)];
    if (armed_) [[unlikely]]
      return Planned(m, n);
    return S_OK;
  }

  // Makes the nth call of m from now (n >= 1; 1 is the next call) fail with hr, and the
  // `times` - 1 calls after it too; times 0 means every call from the nth on. hr must be a
  // failure code. Several plans may cover one member; the first one added wins.
  void FailOn(Member m, uint64_t nth, HRESULT hr, uint64_t times = 1);
  // The same over the calls of all members counted together: the nth call from now fails,
  // whatever its member (a fault sweep fails call 1, 2, ... of one run in turn).
  void FailOnCall(uint64_t nth, HRESULT hr, uint64_t times = 1);
  // Removes every planned failure (the counters stay).
  void ClearFaults() noexcept;
  // How many failures were injected so far.
  uint64_t InjectedCount() const noexcept { return injected_; }
  // The member whose call the last injected failure hit; nullopt before the first.
  std::optional<Member> LastInjected() const noexcept { return lastInjected_; }

  // Appends the member of every call from now on to *calls, in order, until called with null.
  // The ledger does not own the vector.
  void RecordCalls(std::vector<Member>* calls) noexcept;

  // Calls of m since construction or the last ResetCounts, failed calls included.
  uint64_t CallCount(Member m) const noexcept { return counts_[size_t(m)]; }
  // Calls of every member together.
  uint64_t TotalCalls() const noexcept;
  // Sets every counter to 0; planned failures keep their place relative to the calls to come.
  void ResetCounts() noexcept;

 private:
  struct Plan {
    Member member;
    bool anyMember;  // counts the calls of all members (armedCalls_), not those of `member`
    uint64_t first;  // absolute call numbers, inclusive
    uint64_t last;
    HRESULT hr;
  };
  // The slow path, taken by every call while a plan or a recording is set.
  HRESULT Planned(Member m, uint64_t n) noexcept;
  void Rearm() noexcept { armed_ = !plans_.empty() || recording_ != nullptr; }

  std::array<uint64_t, kMemberCount> counts_{};
  bool armed_ = false;
  uint64_t injected_ = 0;
  // Calls of all members made while armed: plans of any member count from it. Calls made while
  // nothing is armed are not counted, since no such plan can be waiting for them.
  uint64_t armedCalls_ = 0;
  std::optional<Member> lastInjected_;
  std::vector<Member>* recording_ = nullptr;
  std::vector<Plan> plans_;
};

}  // namespace qg::host
