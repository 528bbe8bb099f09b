// Named file mappings: create/open semantics, views, access, lifetime across handles and
// processes (fork), leftovers of dead processes, and names.
#include "platform/win/filemap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A name of its own for every test process, so parallel tests never meet.
std::u16string UniqueName(const char* base) {
  std::string s = std::string(base) + "-" + std::to_string(getpid());
  return std::u16string(s.begin(), s.end());
}

std::string ShmPath(const std::u16string& name) {
  return "/quillgrid-" + std::to_string(geteuid()) + "-" + std::string(name.begin(), name.end());
}

int ExitCodeOf(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(FileMapping, CreateThenCreateAgainReportsExisting) {
  std::u16string name = UniqueName("create");
  SetLastError(1234);
  HANDLE a = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(0u, GetLastError());
  // The second create gets the same object with its first size.
  HANDLE b = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100000, name.c_str());
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
  auto* pa = static_cast<char*>(MapViewOfFile(a, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  auto* pb = static_cast<char*>(MapViewOfFile(b, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(nullptr, pa);
  ASSERT_NE(nullptr, pb);
  std::strcpy(pa + 4000, "shared");
  EXPECT_STREQ("shared", pb + 4000);
  EXPECT_EQ(nullptr, MapViewOfFile(b, FILE_MAP_READ, 0, 0, 4097));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  EXPECT_TRUE(UnmapViewOfFile(pa));
  EXPECT_TRUE(UnmapViewOfFile(pb));
  EXPECT_TRUE(CloseHandle(a));
  EXPECT_TRUE(CloseHandle(b));
}

TEST(FileMapping, OpenMissingAndBadArguments) {
  std::u16string name = UniqueName("missing");
  EXPECT_EQ(nullptr, OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  EXPECT_EQ(nullptr, CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, name.c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_EQ(nullptr, CreateFileMappingW(reinterpret_cast<HANDLE>(0x40), nullptr, PAGE_READWRITE, 0, 16, name.c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(0x1234)));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  int local = 0;
  EXPECT_FALSE(UnmapViewOfFile(&local));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_ADDRESS), GetLastError());
}

TEST(FileMapping, ViewsAndAccess) {
  std::u16string name = UniqueName("views");
  HANDLE h = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 3 * 65536, name.c_str());
  ASSERT_NE(nullptr, h);
  auto* whole = static_cast<char*>(MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(nullptr, whole);
  whole[65536] = 'x';
  whole[3 * 65536 - 1] = 'z';
  // A view at an aligned offset, to the end.
  auto* tail = static_cast<char*>(MapViewOfFile(h, FILE_MAP_READ, 0, 65536, 0));
  ASSERT_NE(nullptr, tail);
  EXPECT_EQ('x', tail[0]);
  EXPECT_EQ('z', tail[2 * 65536 - 1]);
  EXPECT_EQ(nullptr, MapViewOfFile(h, FILE_MAP_READ, 0, 100, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_EQ(nullptr, MapViewOfFile(h, FILE_MAP_READ, 0, 3 * 65536, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());

  // A handle opened for reading gives read views only.
  HANDLE ro = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
  ASSERT_NE(nullptr, ro);
  EXPECT_EQ(nullptr, MapViewOfFile(ro, FILE_MAP_WRITE, 0, 0, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  auto* view = static_cast<char*>(MapViewOfFile(ro, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(nullptr, view);
  // A view outlives its handle.
  EXPECT_TRUE(CloseHandle(ro));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ('x', view[65536]);
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_TRUE(UnmapViewOfFile(tail));
  // The last view kept the object; with it gone, so is the name.
  EXPECT_NE(nullptr, (ro = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str())));
  EXPECT_TRUE(CloseHandle(ro));
  EXPECT_TRUE(UnmapViewOfFile(whole));
  EXPECT_FALSE(UnmapViewOfFile(whole));
  EXPECT_EQ(nullptr, OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str()));
  int fd = shm_open(ShmPath(name).c_str(), O_RDONLY, 0);
  EXPECT_LT(fd, 0);
  if (fd >= 0) close(fd);
}

TEST(FileMapping, LivesWhileAnyHandleIsOpen) {
  std::u16string name = UniqueName("lifetime");
  HANDLE creator = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, name.c_str());
  ASSERT_NE(nullptr, creator);
  HANDLE other = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
  ASSERT_NE(nullptr, other);
  EXPECT_TRUE(CloseHandle(creator));
  HANDLE again = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
  EXPECT_NE(nullptr, again);
  EXPECT_TRUE(CloseHandle(again));
  EXPECT_TRUE(CloseHandle(other));
  EXPECT_EQ(nullptr, OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  // The shared memory object itself is gone.
  int fd = shm_open(ShmPath(name).c_str(), O_RDONLY, 0);
  EXPECT_LT(fd, 0);
  if (fd >= 0) close(fd);
}

// The companion's list block: one process publishes UTF-16 text, another opens it by name,
// reads it and writes an answer into it.
TEST(FileMapping, SharedAcrossProcesses) {
  std::u16string name = u"44B6A251-3F73-4f4b-8A23-F17A5E2A3C5D-" + UniqueName("fork");
  const std::u16string text = u"9E8AD1F9-1A5E-48c9-BB9E-20FBA39AA9DB:0|*Walls||Doors\n";
  HANDLE h = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8192, name.c_str());
  ASSERT_NE(nullptr, h);
  auto* block = static_cast<char16_t*>(MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(nullptr, block);
  std::memcpy(block, text.c_str(), (text.size() + 1) * 2);

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    HANDLE r = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
    if (!r) _exit(10);
    auto* view = static_cast<const char16_t*>(MapViewOfFile(r, FILE_MAP_READ, 0, 0, 0));
    if (!view) _exit(11);
    if (std::u16string(view) != text) _exit(12);
    if (MapViewOfFile(r, FILE_MAP_WRITE, 0, 0, 0) != nullptr) _exit(13);
    HANDLE w = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    auto* wview = static_cast<char16_t*>(w ? MapViewOfFile(w, FILE_MAP_WRITE, 0, 0, 0) : nullptr);
    if (!wview) _exit(14);
    std::memcpy(wview + 2048, u"answer", 14);
    UnmapViewOfFile(wview);
    UnmapViewOfFile(view);
    CloseHandle(w);
    CloseHandle(r);
    // Closing the handle inherited from the parent must not end the parent's object.
    CloseHandle(h);
    _exit(0);
  }
  ASSERT_EQ(0, ExitCodeOf(pid));
  EXPECT_EQ(std::u16string(u"answer"), std::u16string(block + 2048));
  HANDLE again = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
  EXPECT_NE(nullptr, again);
  EXPECT_TRUE(CloseHandle(again));
  EXPECT_TRUE(UnmapViewOfFile(block));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(nullptr, OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str()));
}

TEST(FileMapping, ChildHandleKeepsObjectAfterParentCloses) {
  std::u16string name = UniqueName("childholds");
  HANDLE h = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, name.c_str());
  ASSERT_NE(nullptr, h);
  int toChild[2], toParent[2];
  ASSERT_EQ(0, pipe(toChild));
  ASSERT_EQ(0, pipe(toParent));
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    HANDLE mine = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
    char c = mine ? 'o' : 'x';
    (void)!write(toParent[1], &c, 1);
    (void)!read(toChild[0], &c, 1);  // the parent has closed its handles
    CloseHandle(mine);
    CloseHandle(h);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(1, read(toParent[0], &c, 1));
  ASSERT_EQ('o', c);
  EXPECT_TRUE(CloseHandle(h));
  HANDLE seen = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
  EXPECT_NE(nullptr, seen);  // the child still holds it
  if (seen) CloseHandle(seen);
  ASSERT_EQ(1, write(toChild[1], "g", 1));
  ASSERT_EQ(0, ExitCodeOf(pid));
  EXPECT_EQ(nullptr, OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str()));
  for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);
}

TEST(FileMapping, LeftoverOfDeadProcessIsReplaced) {
  std::u16string name = UniqueName("stale");
  // What a crashed process leaves: the object with its size, and nobody holding it.
  int fd = shm_open(ShmPath(name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, ftruncate(fd, 16));
  ASSERT_EQ(4, write(fd, "old", 4));
  close(fd);
  EXPECT_EQ(nullptr, OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());

  fd = shm_open(ShmPath(name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, ftruncate(fd, 16));
  ASSERT_EQ(4, write(fd, "old", 4));
  close(fd);
  HANDLE h = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, name.c_str());
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(0u, GetLastError());
  auto* view = static_cast<char*>(MapViewOfFile(h, FILE_MAP_READ, 0, 0, 65536));
  ASSERT_NE(nullptr, view);
  EXPECT_EQ(0, view[0]);
  UnmapViewOfFile(view);
  CloseHandle(h);
}

TEST(FileMapping, NamesAreCaseSensitiveAndEscaped) {
  std::u16string base = UniqueName("n");
  struct Case {
    std::u16string a, b;
    bool same;
  } cases[] = {
      {base + u"x", base + u"X", false},
      {base + u"a/b", base + u"a%2Fb", false},
      {base + u"a b", base + u"a_b", false},
      {u"Local\\" + base, base, true},
      {u"Global\\" + base, base, true},
      {base + u"\u753B", base + u"\u753B", true},
  };
  for (const auto& c : cases) {
    HANDLE a = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, c.a.c_str());
    ASSERT_NE(nullptr, a);
    HANDLE b = OpenFileMappingW(FILE_MAP_READ, FALSE, c.b.c_str());
    EXPECT_EQ(c.same, b != nullptr) << std::string(c.a.begin(), c.a.end());
    if (b) CloseHandle(b);
    CloseHandle(a);
  }
}

TEST(FileMapping, UnnamedMapping) {
  HANDLE h = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100, nullptr);
  ASSERT_NE(nullptr, h);
  auto* p = static_cast<char*>(MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(nullptr, p);
  p[99] = 1;
  EXPECT_TRUE(UnmapViewOfFile(p));
  EXPECT_TRUE(CloseHandle(h));
}

}  // namespace
