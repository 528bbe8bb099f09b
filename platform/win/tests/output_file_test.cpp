// Output files on tables of what can stand at the target and in the folder: each case must end
// with the new bytes where they belong, nothing written through anything planted, the old file
// kept on any failure, no temporary left, and one message naming the target and the cause.
#include "platform/win/output_file.h"

#include "platform/win/error.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qg_win::OutputFile;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qg-output-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    m_path = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(m_path, ec);
  }
  fs::path operator/(const std::string& name) const { return m_path / name; }
  const fs::path& path() const { return m_path; }

 private:
  fs::path m_path;
};

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::vector<std::string> Temporaries(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().filename().string().find(".part-") != std::string::npos) found.push_back(e.path().string());
  return found;
}

bool WriteAll(const std::string& path, const std::string& bytes, std::string* error,
              const qg_win::OutputOptions& options = {}) {
  OutputFile out;
  const bool ok = out.Open(path, options) && out.Write(bytes.data(), bytes.size()) && out.Commit();
  *error = out.Error();
  return ok;
}

// A socket file bound at p (the socket itself closed: the file stays).
void MakeSocket(const fs::path& p) {
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", p.c_str());
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << p;
  ::close(s);
}

// Restores the random names when a test that chose its own ends.
struct NameSourceGuard {
  ~NameSourceGuard() { qg_win::SetTemporaryNameSource(nullptr); }
};

// What is in the way decides how the file goes in; each case ends like a rename: the new file
// under the name, the old file untouched for anyone still holding it, nothing followed.
TEST(OutputFile, PutsTheFileInPlaceOverWhatCanBeReplaced) {
  TempDir dir;
  Put(dir / "target.dxf", "link target");
  Put(dir / "old.dxf", "previous drawing");
  fs::create_hard_link(dir / "old.dxf", dir / "other-link");
  fs::create_symlink(dir / "target.dxf", dir / "link.dxf");
  fs::create_symlink(dir / "nowhere" / "missing.dxf", dir / "dangling.dxf");
  const struct {
    const char* name;
  } cases[] = {{"fresh.dxf"}, {"old.dxf"}, {"link.dxf"}, {"dangling.dxf"}};
  for (const auto& c : cases) {
    std::string error;
    ASSERT_TRUE(WriteAll((dir / c.name).string(), std::string("new ") + c.name, &error)) << c.name << ": " << error;
    EXPECT_EQ(Slurp(dir / c.name), std::string("new ") + c.name) << c.name;
    EXPECT_FALSE(fs::is_symlink(dir / c.name)) << c.name << ": the link itself is replaced";
  }
  EXPECT_EQ(Slurp(dir / "other-link"), "previous drawing");  // the old file was not written over
  EXPECT_EQ(fs::hard_link_count(dir / "other-link"), 1u);    // and it left the folder
  EXPECT_EQ(Slurp(dir / "target.dxf"), "link target");       // a link is never written through
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  EXPECT_EQ(Temporaries(dir.path()), std::vector<std::string>{});
}

// Nothing that cannot take a file's place is replaced, and the refusal comes at Open, before any
// byte is written, with the check that commands make first saying the same.
TEST(OutputFile, RefusesAFolderAFifoAndASocket) {
  TempDir dir;
  fs::create_directories(dir / "folder.dxf" / "inside");
  ASSERT_EQ(::mkfifo((dir / "fifo.dxf").c_str(), 0600), 0);
  MakeSocket(dir / "socket.dxf");
  fs::create_symlink(dir / "folder.dxf", dir / "link-to-folder.dxf");
  const struct {
    const char* name;
    const char* expect;
    fs::file_type type;
  } cases[] = {
      {"folder.dxf", "is a folder", fs::file_type::directory},
      {"fifo.dxf", "is a fifo (named pipe)", fs::file_type::fifo},
      {"socket.dxf", "is a socket", fs::file_type::socket},
      {"link-to-folder.dxf", "is a link to a folder", fs::file_type::symlink},
  };
  for (const auto& c : cases) {
    const std::string path = (dir / c.name).string();
    OutputFile out;
    EXPECT_FALSE(out.Open(path)) << c.name;
    EXPECT_EQ(out.Error(), path + ": " + c.expect) << c.name;
    std::string error;
    EXPECT_FALSE(qg_win::CheckOutputTarget(path, {}, &error)) << c.name;
    EXPECT_EQ(error, out.Error()) << c.name;
    EXPECT_EQ(fs::symlink_status(path).type(), c.type) << c.name;
  }
  EXPECT_TRUE(fs::is_directory(dir / "folder.dxf" / "inside"));
  EXPECT_EQ(Temporaries(dir.path()), std::vector<std::string>{});
}

// A link to a device that someone else planted is not taken as the device (only root can make a
// link another user owns, so the case runs as root only).
TEST(OutputFile, RefusesALinkToADeviceOwnedBySomeoneElse) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the link another owner";
  TempDir dir;
  const fs::path link = dir / "planted.dxf";
  fs::create_symlink("/dev/null", link);
  ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
  OutputFile out;
  EXPECT_FALSE(out.Open(link.string()));
  EXPECT_EQ(out.Error(), link.string() + ": is a link to a device, owned by another user");
  EXPECT_TRUE(fs::is_symlink(link));
}

// Someone who can write in the folder plants a link at every name the temporary could take (the
// names come from the test here, so that "every" is a few). The link is never opened: another
// name is tried, and when every name is taken the output fails rather than reuse one.
TEST(OutputFile, NeverWritesThroughALinkPlantedForTheTemporary) {
  TempDir dir;
  NameSourceGuard guard;
  fs::create_directories(dir / "elsewhere");
  Put(dir / "elsewhere" / "precious", "precious");
  const std::vector<std::string> planted{"d.dxf.part-1", "d.dxf.part-2", "d.dxf.part-3"};
  const struct {
    const char* name;
    std::function<void(const fs::path&)> plant;
  } plants[] = {
      {"links to a file", [&](const fs::path& p) { fs::create_symlink(dir / "elsewhere" / "precious", p); }},
      {"links to a missing file", [&](const fs::path& p) { fs::create_symlink(dir / "elsewhere" / "new", p); }},
      {"regular files", [&](const fs::path& p) { Put(p, "planted"); }},
  };
  for (const auto& p : plants) {
    for (const std::string& n : planted) p.plant(dir / n);
    const std::string target = (dir / "d.dxf").string();

    // Only the planted names: refused, nothing reached through them.
    std::size_t next = 0;
    qg_win::SetTemporaryNameSource([&](const std::string&) { return planted[next++ % planted.size()]; });
    std::string error;
    EXPECT_FALSE(WriteAll(target, "drawing", &error)) << p.name;
    EXPECT_EQ(error, target + ": cannot create a temporary file in " + dir.path().string() +
                         ": every name tried is taken")
        << p.name;
    EXPECT_GE(next, 3 * planted.size()) << p.name << ": each name tried again and again";

    // The planted names, then a free one: the file goes in through the free one.
    next = 0;
    qg_win::SetTemporaryNameSource(
        [&](const std::string&) { return next < planted.size() ? planted[next++] : "d.dxf.part-free"; });
    ASSERT_TRUE(WriteAll(target, "drawing", &error)) << p.name << ": " << error;
    EXPECT_EQ(Slurp(target), "drawing") << p.name;

    EXPECT_EQ(Slurp(dir / "elsewhere" / "precious"), "precious") << p.name;
    EXPECT_FALSE(fs::exists(dir / "elsewhere" / "new")) << p.name;
    for (const std::string& n : planted) {
      EXPECT_TRUE(fs::exists(fs::symlink_status(dir / n))) << p.name << ": " << n << " left as planted";
      fs::remove(dir / n);
    }
    fs::remove(target);
  }
  EXPECT_EQ(Temporaries(dir.path()), std::vector<std::string>{});
}

// Without a chosen source the names are fresh for each output and carry 64 random bits, not the
// process id: nobody can plant ahead of them.
TEST(OutputFile, TemporaryNamesCannotBeForeseen) {
  TempDir dir;
  std::set<std::string> names;
  for (int i = 0; i < 50; ++i) {
    OutputFile out;
    ASSERT_TRUE(out.Open((dir / "x.dxf").string())) << out.Error();
    const std::string name = fs::path(out.TemporaryPath()).filename().string();
    EXPECT_EQ(fs::path(out.TemporaryPath()).parent_path(), dir.path());
    ASSERT_EQ(name.rfind("x.dxf.part-", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("x.dxf.part-").size() + 16) << name;
    EXPECT_EQ(name.find(std::to_string(::getpid())), std::string::npos) << name;
    names.insert(name);
    struct stat st {};
    ASSERT_EQ(::lstat(out.TemporaryPath().c_str(), &st), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
  }
  EXPECT_EQ(names.size(), 50u);
  EXPECT_EQ(Temporaries(dir.path()), std::vector<std::string>{});  // each abandoned
}

// A character device gets the bytes itself and stays a device: /dev/null, and a link of ours to
// it; /dev/full fails as a full disk does, naming the device and the cause.
TEST(OutputFile, WritesACharacterDeviceDirectly) {
  TempDir dir;
  fs::create_symlink("/dev/null", dir / "null-link");
  const struct {
    std::string path;
    bool ok;
    const char* error;
  } cases[] = {
      {"/dev/null", true, ""},
      {(dir / "null-link").string(), true, ""},
      {"/dev/full", false, "/dev/full: cannot write: No space left on device"},
  };
  for (const auto& c : cases) {
    OutputFile out;
    ASSERT_TRUE(out.Open(c.path)) << c.path << ": " << out.Error();
    EXPECT_EQ(out.TemporaryPath(), "") << c.path;
    const std::string bytes(3 << 20, 'x');  // past every buffer
    const bool ok = out.Write(bytes.data(), bytes.size()) && out.Commit();
    EXPECT_EQ(ok, c.ok) << c.path;
    EXPECT_EQ(out.Error(), c.error) << c.path;
    EXPECT_TRUE(fs::is_character_file(c.path)) << c.path;
    EXPECT_TRUE(qg_win::IsDirectOutput(c.path)) << c.path;
  }
  EXPECT_TRUE(fs::is_symlink(dir / "null-link"));
  EXPECT_EQ(qg_win::WriteFileAtomically("/dev/full", "x", 1), DWORD(ERROR_DISK_FULL));
  EXPECT_EQ(qg_win::WriteFileAtomically("/dev/null", "x", 1), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(qg_win::WriteFileAtomically(dir.path().string(), "x", 1), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(Temporaries(dir.path()), std::vector<std::string>{});
}

// "-" is standard output where the caller allows it, and refused where it does not.
TEST(OutputFile, StandardOutputOnlyWhereAllowed) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  qg_win::SetStandardOutputDescriptor(fds[1]);
  std::string error;
  EXPECT_TRUE(WriteAll("-", "to the pipe", &error, {.standardOutput = true})) << error;
  qg_win::SetStandardOutputDescriptor(1);
  ::close(fds[1]);
  char buf[64] = {};
  EXPECT_EQ(::read(fds[0], buf, sizeof buf), 11);
  EXPECT_STREQ(buf, "to the pipe");
  ::close(fds[0]);
  EXPECT_FALSE(WriteAll("-", "x", &error));
  EXPECT_EQ(error, "standard output (-): not available for this file");
  EXPECT_FALSE(qg_win::CheckOutputTarget("-", {}, &error));
  EXPECT_TRUE(qg_win::CheckOutputTarget("-", {.standardOutput = true}, &error));
  EXPECT_FALSE(fs::exists("-"));
}

// Runs f in a child process (it changes process-wide state) and returns its exit status.
int InChild(const std::function<int()>& f) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(f());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// A write that fails half way (a file size limit stands in for a full disk): the message names
// the target and the cause, the old file is as it was, the temporary is gone.
TEST(OutputFile, AFailedWriteKeepsTheOldFile) {
  TempDir dir;
  const std::string target = (dir / "big.dxf").string();
  Put(target, "old drawing");
  std::string error;
  const int status = InChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100000, 100000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string e;
    const bool ok = WriteAll(target, std::string(1 << 20, 'x'), &e);
    return !ok && e == target + ": cannot write: File too large" ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Slurp(target), "old drawing");
  EXPECT_EQ(Temporaries(dir.path()), std::vector<std::string>{});
}

// A stop: RemoveOutputTemporaries (what a signal handler calls) leaves no temporary of any open
// output; CancelOutputs makes cancellable outputs fail and keeps their old files, while an
// output opened as not cancellable (a capture) still goes in.
TEST(OutputFile, AStopLeavesTheFilesBeforeAsTheyWere) {
  TempDir dir;
  for (const char* name : {"a.dxf", "b.png", "c.cap", "kept.cap"}) Put(dir / name, std::string("old ") + name);
  const int status = InChild([&] {
    OutputFile a, b, c;
    if (!a.Open((dir / "a.dxf").string()) || !b.Open((dir / "b.png").string()) || !c.Open((dir / "c.cap").string()))
      return 1;
    if (!a.Write("new", 3) || Temporaries(dir.path()).size() != 3) return 2;
    qg_win::RemoveOutputTemporaries();
    if (!Temporaries(dir.path()).empty()) return 3;
    return 0;  // the process ends here, as a handler's _exit ends it
  });
  EXPECT_EQ(status, 0);
  const int cancelled = InChild([&] {
    OutputFile dxf, capture;
    if (!dxf.Open((dir / "a.dxf").string()) || !capture.Open((dir / "kept.cap").string(), {.cancellable = false}))
      return 1;
    qg_win::CancelOutputs();
    if (dxf.Write("new", 3) || dxf.Commit()) return 2;
    if (dxf.Error() != (dir / "a.dxf").string() + ": not written: the program was asked to stop") return 3;
    OutputFile later;
    if (later.Open((dir / "b.png").string())) return 4;
    if (!capture.Write("new", 3) || !capture.Commit()) return 5;
    return 0;
  });
  EXPECT_EQ(cancelled, 0);
  for (const char* name : {"a.dxf", "b.png", "c.cap"}) EXPECT_EQ(Slurp(dir / name), std::string("old ") + name);
  EXPECT_EQ(Slurp(dir / "kept.cap"), "new");
  EXPECT_EQ(Temporaries(dir.path()), std::vector<std::string>{});
}

// Files written within a DeferredOutputs wait, complete, under their temporary names: the old
// files stay until Commit puts them all in place; without Commit, or at a stop, none is.
TEST(OutputFile, HeldFilesGoInPlaceTogetherAtCommitOrNotAtAll) {
  TempDir dir;
  const std::vector<std::string> names = {"a.png", "b.bmp", "c.png"};
  for (const std::string& n : names) Put(dir / n, "old " + n);
  auto writeAll = [&] {
    for (const std::string& n : names) {
      const std::string bytes = "new " + n;
      EXPECT_EQ(qg_win::WriteFileAtomically((dir / n).string(), bytes.data(), bytes.size()), DWORD(ERROR_SUCCESS));
    }
  };
  {
    qg_win::DeferredOutputs held;
    writeAll();
    EXPECT_EQ(held.Held(), names.size());
    EXPECT_EQ(Temporaries(dir.path()).size(), names.size());
    for (const std::string& n : names) EXPECT_EQ(Slurp(dir / n), "old " + n);
  }  // not committed
  for (const std::string& n : names) EXPECT_EQ(Slurp(dir / n), "old " + n);
  EXPECT_EQ(Temporaries(dir.path()), std::vector<std::string>{});

  // A stop removes held temporaries as it removes open ones.
  EXPECT_EQ(InChild([&] {
              qg_win::DeferredOutputs held;
              writeAll();
              qg_win::RemoveOutputTemporaries();
              return Temporaries(dir.path()).empty() ? 0 : 1;
            }),
            0);
  for (const std::string& n : names) EXPECT_EQ(Slurp(dir / n), "old " + n);

  {
    qg_win::DeferredOutputs held;
    writeAll();
    EXPECT_EQ(held.Commit(), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(held.Held(), 0u);
  }
  for (const std::string& n : names) EXPECT_EQ(Slurp(dir / n), "new " + n);
  EXPECT_EQ(Temporaries(dir.path()), std::vector<std::string>{});

  // Outside any scope a write goes in place at once.
  EXPECT_EQ(qg_win::WriteFileAtomically((dir / "a.png").string(), "x", 1), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(Slurp(dir / "a.png"), "x");
}

// More files than may be held at once: the earlier ones go in place to make room, each still
// whole, and a file that cannot be put in place is named by Commit while the others go in.
TEST(OutputFile, HeldFilesBeyondTheBoundAndAFailureToPutOneInPlace) {
  TempDir dir;
  const std::size_t count = qg_win::DeferredOutputs::kMaxHeld + 5;
  qg_win::DeferredOutputs held;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string bytes = "picture " + std::to_string(i);
    ASSERT_EQ(qg_win::WriteFileAtomically((dir / (std::to_string(i) + ".png")).string(), bytes.data(), bytes.size()),
              DWORD(ERROR_SUCCESS));
  }
  EXPECT_LE(held.Held(), qg_win::DeferredOutputs::kMaxHeld);
  EXPECT_TRUE(fs::exists(dir / "0.png")) << "the first ones went in place to make room";
  // A folder appears where the last one goes.
  fs::create_directory(dir / (std::to_string(count - 1) + ".png"));
  std::string failed;
  EXPECT_NE(held.Commit(&failed), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(failed, (dir / (std::to_string(count - 1) + ".png")).string());
  for (std::size_t i = 0; i + 1 < count; ++i)
    EXPECT_EQ(Slurp(dir / (std::to_string(i) + ".png")), "picture " + std::to_string(i)) << i;
  EXPECT_TRUE(fs::is_directory(dir / (std::to_string(count - 1) + ".png")));
  EXPECT_EQ(Temporaries(dir.path()), std::vector<std::string>{});
}

}  // namespace
