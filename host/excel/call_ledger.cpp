#include "host/excel/call_ledger.h"

#include <limits>
#include <stdexcept>

namespace qg::host {

namespace {

constexpr std::u16string_view kNames[] = {
#define QG_MEMBER_NAME(O, M) u"" #O "." #M,
#define QG_MEMBER_PUT_NAME(O, M) u"" #O "." #M "=",
    QG_HOST_MEMBERS(QG_MEMBER_NAME, QG_MEMBER_PUT_NAME)
#undef QG_MEMBER_NAME
#undef QG_MEMBER_PUT_NAME
};
static_assert(std::size(kNames) == kMemberCount);

}  // namespace

std::u16string_view MemberName(Member m) {
  return size_t(m) < kMemberCount ? kNames[size_t(m)] : std::u16string_view();
}

std::optional<Member> FindMember(std::u16string_view name) {
  for (size_t i = 0; i < kMemberCount; ++i)
    if (kNames[i] == name) return Member(i);
  return std::nullopt;
}

void CallLedger::FailOn(Member m, uint64_t nth, HRESULT hr, uint64_t times) {
  if (size_t(m) >= kMemberCount) throw std::invalid_argument("unknown host member");
  if (nth == 0) throw std::invalid_argument("FailOn counts calls from 1");
  if (SUCCEEDED(hr)) throw std::invalid_argument("FailOn needs a failure HRESULT");
  uint64_t first = counts_[size_t(m)] + nth;
  uint64_t last = times == 0 ? std::numeric_limits<uint64_t>::max() : first + times - 1;
  plans_.push_back({m, false, first, last, hr});
  armed_ = true;
}

void CallLedger::FailOnCall(uint64_t nth, HRESULT hr, uint64_t times) {
  if (nth == 0) throw std::invalid_argument("FailOnCall counts calls from 1");
  if (SUCCEEDED(hr)) throw std::invalid_argument("FailOnCall needs a failure HRESULT");
  uint64_t first = armedCalls_ + nth;
  uint64_t last = times == 0 ? std::numeric_limits<uint64_t>::max() : first + times - 1;
  plans_.push_back({Member(0), true, first, last, hr});
  armed_ = true;
}

void CallLedger::ClearFaults() noexcept {
  plans_.clear();
  Rearm();
}

void CallLedger::RecordCalls(std::vector<Member>* calls) noexcept {
  recording_ = calls;
  Rearm();
}

uint64_t CallLedger::TotalCalls() const noexcept {
  uint64_t n = 0;
  for (uint64_t c : counts_) n += c;
  return n;
}

void CallLedger::ResetCounts() noexcept {
  for (Plan& p : plans_) {
    if (p.anyMember) continue;  // armedCalls_ is not reset
    uint64_t done = counts_[size_t(p.member)];
    p.first = p.first > done ? p.first - done : 0;
    if (p.last != std::numeric_limits<uint64_t>::max()) p.last = p.last > done ? p.last - done : 0;
  }
  counts_.fill(0);
}

HRESULT CallLedger::Planned(Member m, uint64_t n) noexcept {
  const uint64_t overall = ++armedCalls_;
  if (recording_) {
    try {
      recording_->push_back(m);
    } catch (...) {
      recording_ = nullptr;  // out of memory: the recording stops, the call goes on
      Rearm();
    }
  }
  for (const Plan& p : plans_) {
    const uint64_t k = p.anyMember ? overall : n;
    if ((p.anyMember || p.member == m) && k >= p.first && k <= p.last) {
      ++injected_;
      lastInjected_ = m;
      return p.hr;
    }
  }
  return S_OK;
}

}  // namespace qg::host
