// Path helpers on tables of native paths, folder and file calls with their Win32 error codes,
// module paths, the documents folder under temporary HOME and XDG_CONFIG_HOME, and the "open"
// verb through a stand-in xdg-open on PATH.
#include "platform/win/shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// fs::path does the conversion: on Linux its native encoding is UTF-8, so UTF-16 goes in and UTF-8
// bytes come out, while U16 runs the other way. The module test also uses the address of this
// function as a point inside the program.
std::string U8(const std::u16string& s) { return fs::path(s).string(); }
std::u16string U16(const fs::path& p) { return p.u16string(); }

// Owns one freshly made directory; the destructor deletes it with everything in it, so a test can
// leave files behind even when an assertion ends it early.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qg-shell-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs a writable, NUL-terminated
    // copy instead of the string itself.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) std::abort();
    m_path = buf.data();
  }
  ~TempDir() {
    // The error_code overload reports a failed removal without throwing, which matters because an
    // exception leaving a destructor would terminate the run.
    std::error_code ec;
    fs::remove_all(m_path, ec);
  }
  const fs::path& path() const { return m_path; }
  fs::path operator/(const std::string& name) const { return m_path / name; }

 private:
  fs::path m_path;
};

// Saves one environment variable on construction and puts it back on destruction. It must be
// constructed before the test changes the variable, or it would save the changed value.
class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : m_name(name) {
    // The text is copied at once because a later setenv may invalidate the pointer from getenv.
    // m_had keeps a variable that was unset apart from one set to an empty value, so the first is
    // unset again and not left empty.
    if (const char* v = std::getenv(name)) m_old = v, m_had = true;
  }
  ~EnvGuard() {
    if (m_had) {
      setenv(m_name.c_str(), m_old.c_str(), 1);
    } else {
      unsetenv(m_name.c_str());
    }
  }

 private:
  std::string m_name, m_old;
  bool m_had = false;
};

// An existing file is truncated. The temporary stream closes at the end of the statement, so the
// text is written out before the next call looks at the file.
void Touch(const fs::path& p, const std::string& text = "x") { std::ofstream(p) << text; }

// A file that cannot be opened yields an empty string, so a missing file shows up as a failed
// comparison in the caller.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The rows pin the edge cases: only the last dot counts, a dot in a folder name does not, a
// trailing slash stays with the file name ("dir/"), and a space after the dot means no extension,
// so "odd.a b" is left whole.
TEST(PathHelpers, FileNameAndExtension) {
  struct Case {
    const char16_t* path;
    const char16_t* fileName;
    const char16_t* extension;
    const char16_t* withoutExtension;
  } cases[] = {
      {u"/home/u/Report.xlsx", u"Report.xlsx", u".xlsx", u"/home/u/Report"},
      {u"/home/u/archive.tar.gz", u"archive.tar.gz", u".gz", u"/home/u/archive.tar"},
      {u"/home/u.dir/file", u"file", u"", u"/home/u.dir/file"},
      {u"/home/u/dir/", u"dir/", u"", u"/home/u/dir/"},
      {u"name", u"name", u"", u"name"},
      {u"Report_Chart 1.bmp", u"Report_Chart 1.bmp", u".bmp", u"Report_Chart 1"},
      {u"odd.a b", u"odd.a b", u"", u"odd.a b"},
      {u"trailing.", u"trailing.", u".", u"trailing"},
      {u"", u"", u"", u""},
  };
  for (const auto& c : cases) {
    std::u16string p = c.path;
    EXPECT_EQ(std::u16string(c.fileName), std::u16string(PathFindFileNameW(p.c_str()))) << U8(p);
    EXPECT_EQ(std::u16string(c.extension), std::u16string(PathFindExtensionW(p.c_str()))) << U8(p);
    // PathRemoveExtensionW cuts the string in place, so it gets a writable copy with its own
    // terminator.
    std::vector<char16_t> buf(p.begin(), p.end());
    buf.push_back(0);
    PathRemoveExtensionW(buf.data());
    EXPECT_EQ(std::u16string(c.withoutExtension), std::u16string(buf.data())) << U8(p);
  }
}

// The result tells whether anything was removed. "/a/b/" loses only its slash, "/a" stops at the
// root "/", and the root itself and the empty string stay unchanged with FALSE.
TEST(PathHelpers, RemoveFileSpecAndAddBackslash) {
  struct Case {
    const char16_t* path;
    const char16_t* removed;
    BOOL result;
  } cases[] = {
      {u"/a/b", u"/a", TRUE}, {u"/a/b/", u"/a/b", TRUE}, {u"/a", u"/", TRUE},
      {u"/", u"/", FALSE},    {u"a", u"", TRUE},         {u"", u"", FALSE},
  };
  for (const auto& c : cases) {
    char16_t buf[MAX_PATH];
    std::u16string(c.path).copy(buf, MAX_PATH);
    // basic_string::copy writes no terminator, so it is added by hand at the length of the source.
    buf[std::char_traits<char16_t>::length(c.path)] = 0;
    EXPECT_EQ(c.result, PathRemoveFileSpecW(buf)) << U8(c.path);
    EXPECT_EQ(std::u16string(c.removed), std::u16string(buf)) << U8(c.path);
  }

  char16_t buf[MAX_PATH] = u"/home/u/Documents";
  // The returned pointer addresses the terminating NUL after the separator, so a caller can append
  // a name there directly.
  LPWSTR end = PathAddBackslashW(buf);
  EXPECT_EQ(std::u16string(u"/home/u/Documents/"), std::u16string(buf));
  ASSERT_NE(nullptr, end);
  EXPECT_EQ(0, *end);
  EXPECT_EQ(end, PathAddBackslashW(buf));  // already there
  EXPECT_EQ(std::u16string(u"/home/u/Documents/"), std::u16string(buf));
  // An empty path stays empty; adding a separator would turn it into the root folder.
  char16_t empty[4] = u"";
  EXPECT_EQ(empty, PathAddBackslashW(empty));
  EXPECT_EQ(0, empty[0]);
  char16_t full[MAX_PATH];
  // MAX_PATH - 1 characters and the NUL fill the buffer exactly, leaving no room for a separator,
  // so the call must return null.
  std::fill(full, full + MAX_PATH - 1, u'a');
  full[MAX_PATH - 1] = 0;
  EXPECT_EQ(nullptr, PathAddBackslashW(full));

  EXPECT_FALSE(PathIsRelativeW(u"/abs"));
  EXPECT_TRUE(PathIsRelativeW(u"img"));
  EXPECT_TRUE(PathIsRelativeW(u"./img"));
  EXPECT_TRUE(PathIsRelativeW(u""));
}

// An absolute second part replaces the folder, and dot parts are resolved in the text alone. Going
// up from the root stays at the root ("/" with "../x" gives "/x"), but a relative path keeps the
// surplus step: "rel" with "../../x" gives "../x".
TEST(PathHelpers, Combine) {
  struct Case {
    const char16_t* dir;
    const char16_t* file;
    const char16_t* expected;
  } cases[] = {
      {u"/dwg", u"img", u"/dwg/img"},
      {u"/dwg/", u"img/", u"/dwg/img/"},
      {u"/dwg", u"/abs/x", u"/abs/x"},
      {u"/dwg/sub", u"../img", u"/dwg/img"},
      {u"/dwg", u"./a/./b", u"/dwg/a/b"},
      {u"/", u"../x", u"/x"},
      {u"rel", u"../../x", u"../x"},
      {u"", u"x", u"x"},
      {u"/dwg", nullptr, u"/dwg"},
  };
  for (const auto& c : cases) {
    char16_t out[MAX_PATH];
    ASSERT_EQ(out, PathCombineW(out, c.dir, c.file)) << U8(c.dir);
    EXPECT_EQ(std::u16string(c.expected), std::u16string(out)) << U8(c.dir);
  }
  // The old content shows that a failed call clears the output instead of leaving it as it was.
  char16_t out[MAX_PATH] = u"junk";
  EXPECT_EQ(nullptr, PathCombineW(out, nullptr, nullptr));
  EXPECT_EQ(0, out[0]);
  // This name alone has MAX_PATH characters, so the joined path cannot fit with its terminator.
  std::u16string longName(MAX_PATH, u'a');
  EXPECT_EQ(nullptr, PathCombineW(out, u"/x", longName.c_str()));
}

// The folder part keeps its final slash and the extension its dot, so joining the parts gives back
// the input: "/a/" + "b.tar" + ".gz" is "/a/b.tar.gz".
TEST(PathHelpers, SplitPath) {
  struct Case {
    const char16_t* path;
    const char16_t* dir;
    const char16_t* fname;
    const char16_t* ext;
  } cases[] = {
      {u"/home/u/Report.xlsx", u"/home/u/", u"Report", u".xlsx"},
      {u"Report", u"", u"Report", u""},
      {u"/a.b/c", u"/a.b/", u"c", u""},
      {u"/a/b.tar.gz", u"/a/", u"b.tar", u".gz"},
      {u"/dir/", u"/dir/", u"", u""},
  };
  for (const auto& c : cases) {
    char16_t drive[8], dir[64], fname[64], ext[16];
    ASSERT_EQ(0, _wsplitpath_s(c.path, drive, 8, dir, 64, fname, 64, ext, 16)) << U8(c.path);
    EXPECT_EQ(std::u16string(), std::u16string(drive));
    EXPECT_EQ(std::u16string(c.dir), std::u16string(dir)) << U8(c.path);
    EXPECT_EQ(std::u16string(c.fname), std::u16string(fname)) << U8(c.path);
    EXPECT_EQ(std::u16string(c.ext), std::u16string(ext)) << U8(c.path);
  }
  // "/long/" needs seven units with its NUL and dir has four. The failure empties every buffer
  // passed in, including fname, where "x" would have fitted.
  char16_t dir[4] = u"zz", fname[64] = u"zz";
  EXPECT_EQ(ERANGE, _wsplitpath_s(u"/long/x.txt", nullptr, 0, dir, 4, fname, 64, nullptr, 0));
  EXPECT_EQ(0, dir[0]);
  EXPECT_EQ(0, fname[0]);
  EXPECT_EQ(EINVAL, _wsplitpath_s(nullptr, nullptr, 0, dir, 4, nullptr, 0, nullptr, 0));
  // A null buffer must come with size 0, which means the part is not wanted; null with size 4 is
  // an argument error.
  EXPECT_EQ(EINVAL, _wsplitpath_s(u"/x", nullptr, 0, nullptr, 4, nullptr, 0, nullptr, 0));
  // Only the parts asked for.
  EXPECT_EQ(0, _wsplitpath_s(u"/a/b.c", nullptr, 0, nullptr, 0, fname, 64, nullptr, 0));
  EXPECT_EQ(std::u16string(u"b"), std::u16string(fname));
}

TEST(Files, CreateDirectoryCodes) {
  TempDir tmp;
  Touch(tmp / "file");
  // The rows run in order and share the disk: the first creates the folder, and the next two
  // expect to find it there, with and without a trailing slash.
  struct Case {
    fs::path path;
    BOOL result;
    DWORD error;
  } cases[] = {
      {tmp / "Quillgrid Pictures", TRUE, 0},
      {tmp / "Quillgrid Pictures", FALSE, ERROR_ALREADY_EXISTS},
      {tmp / "Quillgrid Pictures/", FALSE, ERROR_ALREADY_EXISTS},
      {tmp / "file", FALSE, ERROR_ALREADY_EXISTS},
      {tmp / "missing/child", FALSE, ERROR_PATH_NOT_FOUND},
      {tmp / "file/child", FALSE, ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    // Clearing the code first keeps one left by an earlier row from satisfying the check below.
    SetLastError(0);
    std::u16string p = U16(c.path);
    EXPECT_EQ(c.result, CreateDirectoryW(p.c_str(), nullptr)) << c.path;
    if (!c.result) {
      EXPECT_EQ(c.error, GetLastError()) << c.path;
    }
  }
  EXPECT_TRUE(fs::is_directory(tmp / "Quillgrid Pictures"));
  // The temporary folder still holds "file" and the new folder, so removal is refused; the empty
  // inner folder can be removed.
  EXPECT_FALSE(RemoveDirectoryW(U16(tmp.path()).c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_DIR_NOT_EMPTY), GetLastError());
  EXPECT_TRUE(RemoveDirectoryW(U16(tmp / "Quillgrid Pictures").c_str()));
}

TEST(Files, AttributesExistenceAndDelete) {
  TempDir tmp;
  Touch(tmp / "Logo.png");
  Touch(tmp / ".hidden");
  fs::create_directory(tmp / "dir");
  Touch(tmp / "ro.txt");
  // Mode 0444 takes away every write permission, which is what the read-only attribute is expected
  // to reflect.
  chmod((tmp / "ro.txt").c_str(), 0444);

  EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesW(U16(tmp / "dir").c_str()));
  EXPECT_EQ(FILE_ATTRIBUTE_NORMAL, GetFileAttributesW(U16(tmp / "Logo.png").c_str()));
  EXPECT_EQ(FILE_ATTRIBUTE_HIDDEN, GetFileAttributesW(U16(tmp / ".hidden").c_str()));
  EXPECT_EQ(FILE_ATTRIBUTE_READONLY, GetFileAttributesW(U16(tmp / "ro.txt").c_str()));
  // Two kinds of missing are told apart: here the parent folder exists and only the file is
  // absent, while the "nodir" path below lacks the parent too and gives the path error.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(U16(tmp / "Logo.jpg").c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(U16(tmp / "nodir/Logo.jpg").c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());

  EXPECT_TRUE(PathFileExistsW(U16(tmp / "Logo.png").c_str()));
  EXPECT_TRUE(PathFileExistsW(U16(tmp / "dir").c_str()));
  EXPECT_FALSE(PathFileExistsW(U16(tmp / "Logo.gif").c_str()));
  EXPECT_FALSE(PathFileExistsW(u""));

  EXPECT_TRUE(DeleteFileW(U16(tmp / "Logo.png").c_str()));
  EXPECT_FALSE(fs::exists(tmp / "Logo.png"));
  EXPECT_FALSE(DeleteFileW(U16(tmp / "Logo.png").c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  // A folder is not deleted by the file call, and the code is access denied, not file not found.
  EXPECT_FALSE(DeleteFileW(U16(tmp / "dir").c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
}

// Each file holds its own name as text, so the content shows which one survived a move.
TEST(Files, MoveFileEx) {
  TempDir tmp;
  Touch(tmp / "new", "new");
  Touch(tmp / "old", "old");
  std::u16string from = U16(tmp / "new"), to = U16(tmp / "old");
  // Without the replace flag an existing target blocks the move, and both files must keep their
  // content.
  EXPECT_FALSE(MoveFileExW(from.c_str(), to.c_str(), 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
  EXPECT_EQ("new", ReadFile(tmp / "new"));
  EXPECT_EQ("old", ReadFile(tmp / "old"));
  EXPECT_TRUE(MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  EXPECT_FALSE(fs::exists(tmp / "new"));
  EXPECT_EQ("new", ReadFile(tmp / "old"));
  EXPECT_TRUE(MoveFileW(to.c_str(), U16(tmp / "third").c_str()));
  EXPECT_EQ("new", ReadFile(tmp / "third"));
  // The first successful move took the source away, so the same call now fails on the missing
  // source.
  EXPECT_FALSE(MoveFileExW(from.c_str(), to.c_str(), 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

TEST(Modules, FileNames) {
  char16_t buf[4096];
  // The count excludes the NUL, which is why the string can be built from buf and n.
  DWORD n = GetModuleFileNameW(nullptr, buf, 4096);
  ASSERT_GT(n, 0u);
  std::string self = U8(std::u16string(buf, n));
  EXPECT_EQ(fs::canonical("/proc/self/exe").string(), self);
  EXPECT_EQ("shell_test", fs::path(self).filename().string());

  // A buffer too small: cut with its NUL, the size returned.
  char16_t small[6];
  // Six units hold five characters and the NUL. This comparison has to come before buf is reused
  // for the library path below.
  EXPECT_EQ(6u, GetModuleFileNameW(nullptr, small, 6));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  EXPECT_EQ(std::u16string(buf, 5), std::u16string(small));

  void* lib = dlopen("libsqlite3.so.0", RTLD_NOW);
  ASSERT_NE(nullptr, lib);
  n = GetModuleFileNameW(reinterpret_cast<HMODULE>(lib), buf, 4096);
  ASSERT_GT(n, 0u);
  std::string byHandle = U8(std::u16string(buf, n));
  EXPECT_NE(std::string::npos, byHandle.find("libsqlite3.so")) << byHandle;
  // Any address inside a loaded library is accepted as a module handle, not only the one from
  // dlopen. Both paths are made canonical before comparing, since the same file may be reported
  // through a symbolic link.
  void* symbol = dlsym(lib, "sqlite3_libversion");
  ASSERT_NE(nullptr, symbol);
  n = GetModuleFileNameW(reinterpret_cast<HMODULE>(symbol), buf, 4096);
  EXPECT_EQ(fs::canonical(byHandle).string(), fs::canonical(U8(std::u16string(buf, n))).string());
  dlclose(lib);

  // An address inside this program names the program.
  n = GetModuleFileNameW(reinterpret_cast<HMODULE>(&U8), buf, 4096);
  EXPECT_EQ(self, U8(std::u16string(buf, n)));

  // No module is expected to contain this address, so the length is 0 and the handle error is set.
  EXPECT_EQ(0u, GetModuleFileNameW(reinterpret_cast<HMODULE>(0x10), buf, 4096));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

TEST(Folders, TempPath) {
  EnvGuard g("TMPDIR");
  setenv("TMPDIR", "/var/tmp/qg", 1);
  char16_t buf[64];
  // "/var/tmp/qg" has 11 characters and the added slash makes 12, not counting the NUL.
  EXPECT_EQ(12u, GetTempPathW(64, buf));
  EXPECT_EQ(std::u16string(u"/var/tmp/qg/"), std::u16string(buf));
  // Twelve units cannot hold 12 characters and the NUL, so the call returns the size needed, 13,
  // this time with the NUL counted.
  EXPECT_EQ(13u, GetTempPathW(12, buf));
  unsetenv("TMPDIR");
  EXPECT_EQ(5u, GetTempPathW(64, buf));
  EXPECT_EQ(std::u16string(u"/tmp/"), std::u16string(buf));
}

// Points HOME and XDG_CONFIG_HOME at two empty folders before each test, so the real user's
// settings cannot affect the results.
class DocumentsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", m_home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", m_config.path().c_str(), 1);
  }
  void WriteUserDirs(const std::string& text) { Touch(m_config / "user-dirs.dirs", text); }
  std::u16string ShellPersonal(HRESULT* hr) {
    char16_t buf[MAX_PATH];
    *hr = SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, buf);
    return buf;
  }

  // Members are built in this order and destroyed in reverse: the old values are saved before
  // SetUp changes them, and come back after the temporary folders are gone.
  EnvGuard m_g1{"HOME"}, m_g2{"XDG_CONFIG_HOME"};
  TempDir m_home, m_config;
};

TEST_F(DocumentsFolder, FromUserDirs) {
  fs::create_directory(m_home / "Docs \"Here\"");
  // This folder is the fallback, so a misread entry would return it and fail the comparison
  // instead of passing by chance.
  fs::create_directory(m_home / "Documents");
  // In the file the value reads "$HOME/Docs \"Here\"", so the reader must skip the comment and the
  // desktop entry, expand $HOME and undo the escaped quotes.
  WriteUserDirs("# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                "XDG_DOCUMENTS_DIR=\"$HOME/Docs \\\"Here\\\"\"\n");
  std::u16string expected = U16(m_home / "Docs \"Here\"");
  EXPECT_EQ(expected, GetDocumentsFolder());
  HRESULT hr = E_FAIL;
  EXPECT_EQ(expected, ShellPersonal(&hr));
  EXPECT_EQ(S_OK, hr);

  PIDLIST_ABSOLUTE pidl = nullptr;
  // The call allocates the item list and the caller owns it, so ILFree comes after its last use.
  ASSERT_EQ(S_OK, SHGetSpecialFolderLocation(nullptr, CSIDL_PERSONAL, &pidl));
  char16_t buf[MAX_PATH];
  ASSERT_TRUE(SHGetPathFromIDListW(pidl, buf));
  EXPECT_EQ(expected, std::u16string(buf));
  ILFree(pidl);
}

TEST_F(DocumentsFolder, AbsoluteEntryAndDefaultConfigLocation) {
  TempDir elsewhere;
  // The entry ends in a slash, and the expected result has none.
  WriteUserDirs("XDG_DOCUMENTS_DIR=\"" + elsewhere.path().string() + "/\"\n");
  EXPECT_EQ(U16(elsewhere.path()), GetDocumentsFolder());
  // Without XDG_CONFIG_HOME the file is read from $HOME/.config.
  unsetenv("XDG_CONFIG_HOME");
  fs::create_directories(m_home / ".config");
  // The folder has a different name from the first entry's, so the result proves which of the two
  // settings files was read.
  fs::create_directory(m_home / "Dokumente");
  Touch(m_home / ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(U16(m_home / "Dokumente"), GetDocumentsFolder());
}

TEST_F(DocumentsFolder, FallsBackToHomeDocumentsThenCurrentFolder) {
  // The entry is well formed but its folder does not exist, which is what sends the lookup on to
  // $HOME/Documents.
  WriteUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Missing\"\nXDG_MUSIC_DIR=\"relative/not/allowed\"\n");
  fs::create_directory(m_home / "Documents");
  EXPECT_EQ(U16(m_home / "Documents"), GetDocumentsFolder());
  fs::remove(m_home / "Documents");
  EXPECT_EQ(u"./", GetDocumentsFolder());
  HRESULT hr = S_OK;
  ShellPersonal(&hr);
  // With neither folder present the two calls differ: GetDocumentsFolder falls back to "./", while
  // the shell call reports an error.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), hr);
  // Asked to create, the configured folder is made.
  char16_t buf[MAX_PATH];
  // The create flag makes the configured "Missing" folder, not the $HOME/Documents fallback.
  EXPECT_EQ(S_OK, SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, buf));
  EXPECT_EQ(U16(m_home / "Missing"), std::u16string(buf));
  EXPECT_TRUE(fs::is_directory(m_home / "Missing"));
  EXPECT_EQ(E_INVALIDARG, SHGetFolderPathW(nullptr, 0x77, nullptr, 0, buf));
}

// Puts a fake xdg-open first on PATH, so opening a file leaves a record on disk instead of
// starting a desktop program.
class ShellOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(m_tmp / "bin");
    // A stand-in opener that records its arguments and folder.
    fs::path opener = m_tmp / "bin/xdg-open";
    // The record has the form count|first argument|working folder. It is written under a temporary
    // name and then renamed within the same folder, so the waiting test cannot read a half-written
    // file.
    Touch(opener, "#!/bin/sh\nprintf '%s|%s|%s' \"$#\" \"$1\" \"$(pwd)\" > \"" + (m_tmp / "opened.tmp").string() +
                      "\"\nmv \"" + (m_tmp / "opened.tmp").string() + "\" \"" + (m_tmp / "opened").string() +
                      "\"\n");
    chmod(opener.c_str(), 0755);
    // The system folders stay on the path because the script itself needs mv.
    setenv("PATH", ((m_tmp / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
  }
  // Waits for the opener's record (it runs detached).
  std::string WaitForOpened() {
    // Waits at most 500 steps of 10 ms, about five seconds; after that the read returns an empty
    // string and the comparison fails instead of hanging.
    for (int i = 0; i < 500 && !fs::exists(m_tmp / "opened"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ReadFile(m_tmp / "opened");
  }

  EnvGuard m_path{"PATH"};
  TempDir m_tmp;
};

TEST_F(ShellOpen, OpensFileWithOneArgumentAndNoShell) {
  fs::create_directory(m_tmp / "docs");
  Touch(m_tmp / "docs/Quillgrid help; rm -rf $HOME.chm");
  // The name is relative and is resolved against the folder argument, so the opener receives the
  // full path and runs in "docs". A shell would split the name at its spaces and semicolon and
  // expand $HOME; the expected "1|" and unchanged text rule that out.
  HINSTANCE r = ShellExecuteW(nullptr, u"open", u"Quillgrid help; rm -rf $HOME.chm", nullptr,
                              U16(m_tmp / "docs").c_str(), SW_SHOWNORMAL);
  // ShellExecuteW returns a number in the form of a handle: values above 32 mean success, lower
  // ones are error codes.
  EXPECT_GT(reinterpret_cast<INT_PTR>(r), 32);
  EXPECT_EQ("1|" + (m_tmp / "docs/Quillgrid help; rm -rf $HOME.chm").string() + "|" + (m_tmp / "docs").string(),
            WaitForOpened());
}

TEST_F(ShellOpen, Failures) {
  // A missing file and a missing folder give different codes, also with a null verb. The "print"
  // row names an existing file, so its failure comes from the verb.
  struct Case {
    const char16_t* verb;
    std::u16string file;
    INT_PTR expected;
  } cases[] = {
      {u"open", U16(m_tmp / "missing.chm"), SE_ERR_FNF},
      {nullptr, U16(m_tmp / "nodir/missing.chm"), SE_ERR_PNF},
      {u"print", U16(m_tmp / "bin/xdg-open"), SE_ERR_NOASSOC},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, c.verb, c.file.c_str(), nullptr, nullptr,
                                                                  SW_SHOWNORMAL)))
        << U8(c.file);
  }
  // No opener installed.
  setenv("PATH", (m_tmp / "nothing-here").c_str(), 1);
  EXPECT_EQ(SE_ERR_NOASSOC, reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"open", U16(m_tmp / "bin").c_str(),
                                                                    nullptr, nullptr, SW_SHOWNORMAL)));
  EXPECT_FALSE(fs::exists(m_tmp / "opened"));
}

}  // namespace
