// The link across a real process boundary: a companion in another process receives an import,
// and asks for one itself.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>

#include "addin/tests/import_fixture.h"
#include "companion/capture.h"

extern char** environ;

namespace qg::test {
namespace {

// Starts the test companion and waits until its window exists.
class CompanionProcess {
 public:
  explicit CompanionProcess(const std::vector<std::string>& args) {
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> all{QG_TEST_COMPANION};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    char line[16] = {};
    ssize_t n = m_pid > 0 ? ::read(out[0], line, sizeof line - 1) : -1;
    ::close(out[0]);
    m_ready = n > 0 && std::string(line).rfind("ready", 0) == 0;
  }
  bool ready() const { return m_ready; }
  // Serves this process's windows until the companion exits; its exit status.
  int Wait() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      pid_t r = ::waitpid(m_pid, &status, WNOHANG);
      if (r == m_pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
      PumpMessages(10);
    }
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, &status, 0);
    return 101;
  }

 private:
  pid_t m_pid = -1;
  bool m_ready = false;
};

std::unique_ptr<model::Workbook> ThreeByFour() {
  model::WorkbookBuilder b(u"Book1.xlsx", u"/data");
  auto s = b.Sheet(u"Sheet1");
  s.ColumnWidth(1, 4, 48).Value("A1", u"a").Value("D3", 3.0).Select("A1:D3");
  return b.Build();
}

std::vector<companion::LinkMessage> ReadMessages(const fs::path& path) {
  std::vector<companion::LinkMessage> messages;
  std::string error;
  EXPECT_TRUE(companion::ReadCapture(path.string(), &messages, &error)) << error;
  return messages;
}

TEST_F(ImportTest, ACompanionInAnotherProcessReceivesTheImport) {
  Connect(ThreeByFour());
  const fs::path capture = m_dir / "capture.bin";
  CompanionProcess companion({capture.string()});
  ASSERT_TRUE(companion.ready());
  EXPECT_EQ(m_addin->RunImport(FALSE), 0);
  ASSERT_EQ(companion.Wait(), 0);

  auto messages = ReadMessages(capture);
  ASSERT_EQ(messages.size(), 14u);
  EXPECT_EQ(messages[0].id, WM_TABLE_SIZE);
  EXPECT_EQ(messages[0].wParam, 3);
  EXPECT_EQ(messages[0].lParam, 4);
  auto records = Records(messages);
  ASSERT_EQ(records.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(messages[1 + i].bytes.size(), 13064u);
    EXPECT_DOUBLE_EQ(records[i].dLeft, 48.0 * (i % 4)) << i;
    EXPECT_DOUBLE_EQ(records[i].dTop, 15.0 * (i / 4)) << i;
    EXPECT_DOUBLE_EQ(records[i].dWidth, 48.0);
  }
  EXPECT_EQ(Text(records[4].szAddress), u"$A$2");
  EXPECT_EQ(messages.back().id, WM_COMPANION_SIGNAL);
  EXPECT_EQ(messages.back().lParam, IMPORT_DONE);
}

TEST_F(ImportTest, ACompanionsRequestGetsTheResultWhileItReceivesTheImport) {
  Connect(ThreeByFour());
  for (int flag : {0, 1}) {
    const fs::path capture = m_dir / ("request" + std::to_string(flag) + ".bin");
    CompanionProcess companion({capture.string(), "request", std::to_string(flag)});
    ASSERT_TRUE(companion.ready());
    ASSERT_EQ(companion.Wait(), 0);
    auto messages = ReadMessages(capture);
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages[0].id, WM_TABLE_SIZE);
    EXPECT_EQ(Records(messages).size(), 12u);
    EXPECT_EQ(messages[messages.size() - 2].lParam, IMPORT_DONE);
    EXPECT_EQ(messages.back().id, 0xFFFFu);
    EXPECT_EQ(messages.back().wParam, 0) << "the request's result is the import's";
  }
}

TEST_F(ImportTest, DisconnectingSignalsTheCompanionFoundLast) {
  RecordingCompanion companion;  // found when the hidden window is created
  Connect(ThreeByFour());
  m_addin->UninitApp();
  ASSERT_EQ(companion.messages.size(), 1u);
  EXPECT_EQ(companion.messages[0].id, WM_COMPANION_SIGNAL);
  EXPECT_EQ(companion.messages[0].lParam, ADDIN_DISCONNECTING);
  EXPECT_EQ(m_addin->m_pSignalDlg, nullptr);
}

}  // namespace
}  // namespace qg::test
