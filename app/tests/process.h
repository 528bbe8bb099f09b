// Runs the quillgrid program from a test: in the background (the companion) or to its end, with
// the test's environment (the isolated one) and its output captured in files.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace qg::test {

// Sets an environment variable (or removes it, for a null value) for the programs a test starts,
// and puts it back as it was when it goes.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
  ~ScopedEnv() { m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

struct Spawned {
  pid_t pid = -1;
  std::string outPath, errPath;
};

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Starts `args` (args[0] the program) with stdout and stderr going to files beside `stem`.
// With `cwd` the program starts in that folder.
inline Spawned Spawn(const std::vector<std::string>& args, const std::string& stem, const std::string& cwd = {}) {
  Spawned s;
  s.outPath = stem + ".out";
  s.errPath = stem + ".err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, s.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, s.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int rc = posix_spawn(&s.pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + args[0]);
  return s;
}

// Waits for the process and returns its exit code (128 + signal when a signal ended it); with
// `usage`, what the process used (ru_maxrss: its peak memory in KiB).
inline int Wait(Spawned& s, rusage* usage = nullptr) {
  int status = 0;
  rusage unused{};
  while (wait4(s.pid, &status, 0, usage ? usage : &unused) < 0 && errno == EINTR) {
  }
  s.pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct Finished {
  int code = -1;
  std::string out, err;
};

inline Finished Run(const std::vector<std::string>& args, const std::string& stem, const std::string& cwd = {}) {
  Spawned s = Spawn(args, stem, cwd);
  Finished f;
  f.code = Wait(s);
  f.out = Slurp(s.outPath);
  f.err = Slurp(s.errPath);
  return f;
}

// Waits until ready() holds, for at most `limit`; a readiness wait, not a measurement.
template <typename F>
bool WaitUntil(F ready, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace qg::test
