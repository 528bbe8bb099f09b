// ImportGate: one sender's import at a time, whole or not at all, driven message by message with
// a clock of its own.
#include "companion/import_gate.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "link/messages.h"

namespace qg::companion {
namespace {

using Clock = ImportGate::Clock;
using std::chrono::seconds;

constexpr std::uint32_t kA = 100, kB = 200;

// One message of a script: who sends what, how long after the previous one, and what the gate
// must say.
struct Step {
  std::uint32_t sender;
  std::uint32_t id;
  std::int64_t lParam;
  bool lastTableIncomplete;
  int afterSeconds;
  bool serve;
  Abandoned abandoned;
  bool activeAfter;
};

constexpr std::uint32_t kSize = WM_TABLE_SIZE, kData = kLinkCopyDataMessage, kSignal = WM_COMPANION_SIGNAL;

struct Script {
  const char* name;
  std::set<std::uint32_t> gone;  // senders that have ended before the script starts
  std::vector<Step> steps;
};

TEST(ImportGate, OneImportAtATime) {
  const Script scripts[] = {
      {"a whole import, then the other's",
       {},
       {{kA, kSize, 0, false, 0, true, Abandoned::kNo, true},
        {kA, kData, 0, false, 0, true, Abandoned::kNo, true},
        {kA, kSignal, IMPORT_DONE, false, 0, true, Abandoned::kNo, false},
        {kB, kSize, 0, false, 0, true, Abandoned::kNo, true},
        {kB, kSignal, IMPORT_DONE, false, 0, true, Abandoned::kNo, false}}},
      {"the other is refused from its first message to its last",
       {},
       {{kA, kSize, 0, false, 0, true, Abandoned::kNo, true},
        {kB, kSize, 0, false, 0, false, Abandoned::kNo, true},
        {kB, kData, 0, false, 0, false, Abandoned::kNo, true},
        {kB, kSignal, IMPORT_DONE, false, 0, false, Abandoned::kNo, true},
        {kB, kSignal, ADDIN_DISCONNECTING, false, 0, false, Abandoned::kNo, true},
        {kA, kData, 0, false, 0, true, Abandoned::kNo, true},
        {kA, kSignal, IMPORT_DONE, false, 0, true, Abandoned::kNo, false}}},
      {"several areas of one import stay one session",
       {},
       {{kA, kSize, 0, false, 0, true, Abandoned::kNo, true},
        {kA, kData, 0, false, 0, true, Abandoned::kNo, true},
        {kA, kSize, 0, false, 0, true, Abandoned::kNo, true},
        {kB, kSize, 0, false, 0, false, Abandoned::kNo, true},
        {kA, kSignal, IMPORT_DONE, false, 0, true, Abandoned::kNo, false}}},
      {"a new import before the last table was complete starts over",
       {},
       {{kA, kSize, 0, false, 0, true, Abandoned::kNo, true},
        {kA, kData, 0, false, 0, true, Abandoned::kNo, true},
        {kA, kSize, 0, true, 0, true, Abandoned::kStartedOver, true},
        {kB, kSize, 0, false, 0, false, Abandoned::kNo, true}}},
      {"a disconnect before IMPORT_DONE drops the import",
       {},
       {{kA, kSize, 0, false, 0, true, Abandoned::kNo, true},
        {kA, kSignal, ADDIN_DISCONNECTING, false, 0, true, Abandoned::kDisconnected, false},
        {kA, kSignal, IMPORT_DONE, false, 0, false, Abandoned::kNo, false}}},
      {"a disconnect after IMPORT_DONE drops nothing",
       {},
       {{kA, kSize, 0, false, 0, true, Abandoned::kNo, true},
        {kA, kSignal, IMPORT_DONE, false, 0, true, Abandoned::kNo, false},
        {kA, kSignal, ADDIN_DISCONNECTING, false, 0, true, Abandoned::kNo, false}}},
      {"an IMPORT_DONE outside an import completes nothing",
       {},
       {{kB, kSignal, IMPORT_DONE, false, 0, false, Abandoned::kNo, false},
        {kB, kData, 0, false, 0, true, Abandoned::kNo, false}}},
      {"the owner silent past the timeout yields to the other",
       {},
       {{kA, kSize, 0, false, 0, true, Abandoned::kNo, true},
        {kB, kSize, 0, false, 29, false, Abandoned::kNo, true},
        {kB, kSize, 0, false, 2, true, Abandoned::kSilent, true},
        {kA, kData, 0, false, 0, false, Abandoned::kNo, true}}},
      {"the owner's own messages keep its import alive however slow",
       {},
       {{kA, kSize, 0, false, 0, true, Abandoned::kNo, true},
        {kA, kData, 0, false, 25, true, Abandoned::kNo, true},
        {kA, kData, 0, false, 25, true, Abandoned::kNo, true},
        {kB, kSize, 0, false, 25, false, Abandoned::kNo, true}}},
      {"an owner that has gone yields at once",
       {kA},
       {{kA, kSize, 0, false, 0, true, Abandoned::kNo, true},
        {kB, kSize, 0, false, 0, true, Abandoned::kSenderGone, true},
        {kB, kSignal, IMPORT_DONE, false, 0, true, Abandoned::kNo, false}}},
  };
  for (const Script& script : scripts) {
    ImportGate gate([&](std::uint32_t pid) { return script.gone.count(pid) == 0; });
    Clock::time_point now{};
    for (std::size_t i = 0; i < script.steps.size(); ++i) {
      const Step& s = script.steps[i];
      now += seconds(s.afterSeconds);
      const GateDecision d = gate.Admit(s.id, s.lParam, s.sender, s.lastTableIncomplete, now);
      EXPECT_EQ(d.serve, s.serve) << script.name << ", step " << i;
      EXPECT_EQ(d.abandoned, s.abandoned) << script.name << ", step " << i;
      if (s.abandoned != Abandoned::kNo) {
        EXPECT_EQ(d.abandonedSender, kA) << script.name << ", step " << i;
      }
      EXPECT_EQ(gate.Active(), s.activeAfter) << script.name << ", step " << i;
      if (gate.Active() && d.serve) {
        EXPECT_EQ(gate.Owner(), s.sender) << script.name << ", step " << i;
      }
    }
  }
}

TEST(ImportGate, TheIdleCheckDropsAGoneOrSilentOwnerOnly) {
  std::set<std::uint32_t> gone;
  ImportGate gate([&](std::uint32_t pid) { return gone.count(pid) == 0; });
  gate.SetTimeout(seconds(5));
  const Clock::time_point t0{};
  EXPECT_EQ(gate.Check(t0), Abandoned::kNo) << "no import, nothing to drop";

  ASSERT_TRUE(gate.Admit(kSize, 0, kA, false, t0).opened);
  EXPECT_EQ(gate.Check(t0 + seconds(5)), Abandoned::kNo) << "the timeout itself is still allowed";
  EXPECT_EQ(gate.Check(t0 + seconds(6)), Abandoned::kSilent);
  EXPECT_FALSE(gate.Active());
  EXPECT_EQ(gate.Owner(), kA);

  ASSERT_TRUE(gate.Admit(kSize, 0, kA, false, t0).opened);
  gone.insert(kA);
  EXPECT_EQ(gate.Check(t0), Abandoned::kSenderGone);
  EXPECT_EQ(gate.Check(t0), Abandoned::kNo) << "dropped once";
}

TEST(ImportGate, TheNoteNamesTheCause) {
  EXPECT_EQ(DescribeAbandoned(Abandoned::kSilent, seconds(30)),
            "nothing arrived for 30 s (the registry's ImportTimeout)");
  EXPECT_EQ(DescribeAbandoned(Abandoned::kSenderGone, seconds(30)), "its process ended or closed its connection");
}

}  // namespace
}  // namespace qg::companion
