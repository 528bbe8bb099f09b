// The registry database as the quillgrid program meets it: a corrupt file is told at once and
// alone, naming it, with nothing registered (not even when the add-in is created directly) or
// written; a database another process holds locked
// is said to be waited for at once, and the command goes on when the lock goes, or ends with a
// message when it does not go in time.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/addin_library.h"
#include "app/tests/process.h"
#include "app/tests/test_output.h"
#include "companion/tests/isolation.h"
#include "platform/win/registry.h"
#include "platform/win/tests/registry_sql.h"

namespace {

namespace fs = std::filesystem;
using qg::test::TestDir;

const std::string kTable = QG_APP_FIXTURES "/table.xlsx";

std::string Garbage(std::size_t n) {
  std::string s(n, '\0');
  std::uint32_t x = 12345;
  for (char& c : s) c = char((x = x * 1103515245u + 12345u) >> 24);
  return s;
}

TEST(RegistryStatus, CorruptDatabaseIsToldFirstAndAlone) {
  const fs::path dir = TestDir();
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"random bytes", Garbage(8192)},
      {"text", "not a database, only text\n"},
      {"database header over garbage", std::string("SQLite format 3\0", 16) + Garbage(4080)},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string db = (dir / ("bad" + std::to_string(n) + ".sqlite3")).string();
    const std::string out = (dir / ("out" + std::to_string(n) + ".dxf")).string();
    const std::string stem = (dir / ("run" + std::to_string(n++))).string();
    std::ofstream(db, std::ios::binary) << c.bytes;
    const std::string message = "the registry database " + db + " is corrupt\n";

    const struct {
      std::vector<std::string> args;
      std::string said;
    } commands[] = {
        {{"convert", kTable, "-o", out}, "quillgrid convert: " + message},
        {{"companion", "--once", "-o", out}, "quillgrid companion: " + message},
        {{"reg", "query", "HKCU"}, "quillgrid reg: cannot open \"HKEY_CURRENT_USER\": " + message},
    };
    for (const auto& command : commands) {
      std::vector<std::string> args{QG_QUILLGRID_EXE, "--registry", db};
      args.insert(args.end(), command.args.begin(), command.args.end());
      const auto r = qg::test::Run(args, stem);
      EXPECT_EQ(r.code, 1) << c.name << ": " << command.args[0];
      EXPECT_EQ(r.err, command.said) << c.name;
    }
    EXPECT_FALSE(fs::exists(out)) << c.name;
    EXPECT_EQ(qg::test::Slurp(db), c.bytes) << c.name;
  }
}

// Creating the add-in by its ProgID tells the registry's error rather than taking the database
// for one where the add-in is not registered and registering it.
TEST(RegistryStatus, AddinIsNotRegisteredIntoACorruptDatabase) {
  const fs::path dir = TestDir();
  const std::string db = (dir / "bad.sqlite3").string();
  std::ofstream(db, std::ios::binary) << Garbage(8192);
  RegSetDatabasePath(db);
  CComPtr<IXQGAddin> addin;
  ::testing::internal::CaptureStderr();
  const HRESULT hr = qg_app::CreateAddin(addin, /*registerIfMissing=*/true);
  const std::string said = ::testing::internal::GetCapturedStderr();
  RegSetDatabasePath("");
  EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_BADDB));
  EXPECT_EQ(said, "");
  EXPECT_EQ(qg::test::Slurp(db), Garbage(8192));
}

// The database of a test, with the add-in registered in it (so that convert says nothing else).
std::string RegisteredDatabase(const fs::path& dir) {
  const std::string db = (dir / "registry.sqlite3").string();
  const auto r = qg::test::Run({QG_QUILLGRID_EXE, "--registry", db, "register"}, (dir / "register").string());
  EXPECT_EQ(r.code, 0) << r.err;
  return db;
}

TEST(RegistryStatus, LockedDatabaseIsWaitedForAloud) {
  const fs::path dir = TestDir();
  const std::string db = RegisteredDatabase(dir);
  const std::string waiting =
      "quillgrid: waiting for the registry database " + db + ", which another process is changing\n";
  int release = -1;
  const pid_t holder = qg_test::HoldWriteLock(db, &release, 30000);
  ASSERT_GT(holder, 0);
  const std::string out = (dir / "out.dxf").string();
  qg::test::Spawned convert =
      qg::test::Spawn({QG_QUILLGRID_EXE, "--registry", db, "convert", kTable, "-o", out}, (dir / "convert").string());
  // Said while the lock is still held (the bound is a safety net, not a measure).
  EXPECT_TRUE(qg::test::WaitUntil([&] { return qg::test::Slurp(convert.errPath) == waiting; },
                                  std::chrono::seconds(5)))
      << qg::test::Slurp(convert.errPath);
  int status = 0;
  EXPECT_EQ(waitpid(convert.pid, &status, WNOHANG), 0);  // still waiting, not failed
  close(release);
  EXPECT_EQ(qg::test::Wait(convert), 0) << qg::test::Slurp(convert.errPath);
  EXPECT_EQ(qg::test::Slurp(convert.errPath), waiting);
  EXPECT_TRUE(fs::exists(out));
  waitpid(holder, &status, 0);
}

TEST(RegistryStatus, LockHeldPastTheWaitEndsWithAMessage) {
  const fs::path dir = TestDir();
  const std::string db = RegisteredDatabase(dir);
  int release = -1;
  const pid_t holder = qg_test::HoldWriteLock(db, &release, 30000);
  ASSERT_GT(holder, 0);
  const std::string out = (dir / "out.dxf").string();
  const auto r =
      qg::test::Run({QG_QUILLGRID_EXE, "--registry", db, "convert", kTable, "-o", out}, (dir / "convert").string());
  close(release);
  int status = 0;
  waitpid(holder, &status, 0);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "quillgrid: waiting for the registry database " + db +
                       ", which another process is changing\n"
                       "quillgrid convert: the registry database " + db +
                       " is still in use by another process after 10 s\n");
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
