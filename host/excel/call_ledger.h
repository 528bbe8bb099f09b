// CallLedger: counts the calls of every host member and injects chosen failures.
//
// Each call into a host object first asks the ledger; the ledger adds one to the member's
// counter and answers S_OK, or the HRESULT of a failure planned for that call. The hot path is
// an array increment and one predictable branch, so counting stays on in benchmarks too.
//
//   ledger.FailOn(Member::Range_Width, 5, VBA_E_IGNORE);   // the 5th Width call from now fails
//   ledger.FailOn(Member::Font_Bold, 1, E_FAIL, 0);       // every Bold call from the next on
#pragma once

#include <array>
#include <cstdint>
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
  // Removes every planned failure (the counters stay).
  void ClearFaults() noexcept;
  // How many failures were injected so far.
  uint64_t InjectedCount() const noexcept { return injected_; }

  // Calls of m since construction or the last ResetCounts, failed calls included.
  uint64_t CallCount(Member m) const noexcept { return counts_[size_t(m)]; }
  // Calls of every member together.
  uint64_t TotalCalls() const noexcept;
  // Sets every counter to 0; planned failures keep their place relative to the calls to come.
  void ResetCounts() noexcept;

 private:
  struct Plan {
    Member member;
    uint64_t first;  // absolute call numbers, inclusive
    uint64_t last;
    HRESULT hr;
  };
  HRESULT Planned(Member m, uint64_t n) noexcept;

  std::array<uint64_t, kMemberCount> counts_{};
  bool armed_ = false;
  uint64_t injected_ = 0;
  std::vector<Plan> plans_;
};

}  // namespace qg::host
