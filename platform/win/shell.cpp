#include "platform/win/shell.h"

#include "platform/win/output_file.h"
#include "platform/win/shell_errno.h"
#include "base/utf.h"

#include <dlfcn.h>
#include <link.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

size_t Length(LPCWSTR s) { return s ? std::char_traits<char16_t>::length(s) : 0; }

std::string U8(LPCWSTR s) { return s ? Utf16ToUtf8(s) : std::string(); }

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

std::string XdgBase(const char* variable, const char* fallbackBelowHome) {
  const char* v = std::getenv(variable);
  if (v && v[0] == '/') return v;
  std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/" + fallbackBelowHome;
}

// The value of key in user-dirs.dirs ("$HOME/Documents" or an absolute path), or empty.
std::string UserDir(const char* key) {
  std::string config = XdgBase("XDG_CONFIG_HOME", ".config");
  if (config.empty()) return {};
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  std::string result;
  const std::string prefix = std::string(key) + "=";
  while (std::getline(in, line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    if (line.compare(start, prefix.size(), prefix) != 0) continue;
    std::string value = line.substr(start + prefix.size());
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) value.pop_back();
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    std::string raw = value.substr(1, value.size() - 2), unescaped;
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
      unescaped += raw[i];
    }
    std::string path;
    if (unescaped == "$HOME" || unescaped.rfind("$HOME/", 0) == 0) {
      std::string home = HomeFolder();
      if (home.empty()) continue;
      path = home + unescaped.substr(5);
    } else if (!unescaped.empty() && unescaped[0] == '/') {
      path = unescaped;
    } else {
      continue;  // only absolute or $HOME-relative paths are allowed
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    result = path;  // the last assignment wins, as in a shell
  }
  return result;
}

// The folder of a user directory: the user-dirs.dirs entry, else $HOME/<fallback>. Empty when
// neither exists (and create is off or fails).
std::string UserFolder(const char* key, const char* fallback, bool create) {
  for (const std::string& candidate : {UserDir(key), HomeFolder().empty() ? std::string() : HomeFolder() + "/" + fallback}) {
    if (candidate.empty()) continue;
    if (IsDirectory(candidate)) return candidate;
    if (create && mkdir(candidate.c_str(), 0700) == 0) return candidate;
  }
  return {};
}

std::string FolderOf(int csidl, bool create) {
  switch (csidl) {
    case CSIDL_PERSONAL: return UserFolder("XDG_DOCUMENTS_DIR", "Documents", create);
    case CSIDL_DESKTOPDIRECTORY: return UserFolder("XDG_DESKTOP_DIR", "Desktop", create);
    case CSIDL_MYPICTURES: return UserFolder("XDG_PICTURES_DIR", "Pictures", create);
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA: {
      std::string path = csidl == CSIDL_APPDATA ? XdgBase("XDG_CONFIG_HOME", ".config")
                                                : XdgBase("XDG_DATA_HOME", ".local/share");
      if (IsDirectory(path) || (create && mkdir(path.c_str(), 0700) == 0)) return path;
      return {};
    }
    case CSIDL_PROFILE: {
      std::string home = HomeFolder();
      return IsDirectory(home) ? home : std::string();
    }
    default: return {};
  }
}

bool KnownCsidl(int csidl) {
  return csidl == CSIDL_PERSONAL || csidl == CSIDL_DESKTOPDIRECTORY || csidl == CSIDL_MYPICTURES ||
         csidl == CSIDL_APPDATA || csidl == CSIDL_LOCAL_APPDATA || csidl == CSIDL_PROFILE;
}

// Copies text into a buffer of MAX_PATH characters; false when it does not fit.
bool CopyToMaxPath(const std::u16string& text, LPWSTR out) {
  if (text.size() >= MAX_PATH) return false;
  std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  return true;
}

BOOL FailWith(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Resolves "." and ".." lexically; keeps a leading '/' and a trailing '/'.
std::u16string Canonicalize(const std::u16string& path) {
  bool absolute = !path.empty() && path[0] == u'/';
  bool trailing = path.size() > 1 && path.back() == u'/';
  std::vector<std::u16string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(u'/', start);
    std::u16string part = path.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    if (part == u"..") {
      if (!parts.empty() && parts.back() != u"..") {
        parts.pop_back();
      } else if (!absolute) {
        parts.push_back(part);
      }
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  std::u16string out = absolute ? u"/" : u"";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += u'/';
    out += parts[i];
  }
  if (trailing && !parts.empty()) out += u'/';
  return out;
}

size_t ExtensionIndex(LPCWSTR path) {
  size_t n = Length(path);
  size_t dot = n;
  for (size_t i = 0; i < n; ++i) {
    if (path[i] == u'.') {
      dot = i;
    } else if (path[i] == u'/' || path[i] == u' ') {
      dot = n;
    }
  }
  return dot;
}

size_t FileNameIndex(LPCWSTR path) {
  size_t n = Length(path);
  size_t name = 0;
  for (size_t i = 0; i < n; ++i) {
    if (path[i] == u'/' && i + 1 < n && path[i + 1] != u'/') name = i + 1;
  }
  return name;
}

// Copies src and its NUL into a buffer of size elements; false when it does not fit.
bool CopyPart(const std::u16string& src, LPWSTR dst, size_t size) {
  if (!dst) return true;
  if (src.size() + 1 > size) return false;
  std::memcpy(dst, src.c_str(), (src.size() + 1) * sizeof(char16_t));
  return true;
}

std::string SelfExecutable() {
  std::vector<char> buf(4096);
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  return n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : std::string();
}

struct FindByHandle {
  void* handle;
  std::string path;
  bool found = false;
};

int MatchHandle(dl_phdr_info* info, size_t, void* data) {
  auto* find = static_cast<FindByHandle*>(data);
  const char* name = info->dlpi_name;
  void* h = dlopen(name && *name ? name : nullptr, RTLD_LAZY | RTLD_NOLOAD);
  if (!h) return 0;
  bool same = h == find->handle;
  dlclose(h);
  if (!same) return 0;
  find->path = name && *name ? name : SelfExecutable();
  find->found = true;
  return 1;
}

// The file of a module given as a dlopen handle or as an address inside it.
std::string ModulePath(HMODULE module) {
  if (!module) return SelfExecutable();
  FindByHandle find{module, {}};
  dl_iterate_phdr(MatchHandle, &find);
  if (find.found) return find.path;
  Dl_info info{};
  if (dladdr(module, &info) && info.dli_fname && *info.dli_fname) {
    // The main program reports its name as it was started; use the real path.
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&SelfExecutable), &self) && self.dli_fbase == info.dli_fbase) {
      return SelfExecutable();
    }
    char* real = realpath(info.dli_fname, nullptr);
    std::string path = real ? real : info.dli_fname;
    std::free(real);
    return path;
  }
  return {};
}

bool LooksLikeUrl(const std::u16string& s) {
  size_t colon = s.find(u"://");
  if (colon != std::u16string::npos && colon > 0) return true;
  return s.rfind(u"mailto:", 0) == 0;
}

// Starts opener with one argument in folder, detached (its own session, reaped by init).
// Returns 0 once it is running, or the errno of the failed start.
int StartDetached(const std::string& opener, const std::string& argument, const std::string& folder) {
  int pipefd[2];
  if (pipe2(pipefd, O_CLOEXEC) != 0) return errno;
  std::vector<char*> argv = {const_cast<char*>(opener.c_str()), const_cast<char*>(argument.c_str()), nullptr};
  pid_t child = fork();
  if (child < 0) {
    int err = errno;
    close(pipefd[0]);
    close(pipefd[1]);
    return err;
  }
  if (child == 0) {
    close(pipefd[0]);
    pid_t grandchild = fork();
    if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
    setsid();
    int err = 0;
    if (!folder.empty() && chdir(folder.c_str()) != 0) {
      err = errno;
    } else {
      int devnull = open("/dev/null", O_RDONLY);
      if (devnull >= 0) dup2(devnull, 0);
      execvp(argv[0], argv.data());
      err = errno;
    }
    (void)!write(pipefd[1], &err, sizeof err);
    _exit(127);
  }
  close(pipefd[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t n;
  do {
    n = read(pipefd[0], &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  close(pipefd[0]);
  if (n == static_cast<ssize_t>(sizeof err)) return err;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return ECHILD;
  return 0;
}

}  // namespace

std::u16string GetDocumentsFolder(bool create) {
  std::string folder = FolderOf(CSIDL_PERSONAL, create);
  return folder.empty() ? std::u16string(u"./") : Utf8ToUtf16(folder);
}

HRESULT SHGetFolderPathW(HWND /*hwnd*/, int csidl, HANDLE /*hToken*/, DWORD /*dwFlags*/, LPWSTR pszPath) {
  if (!pszPath) return E_INVALIDARG;
  pszPath[0] = 0;
  bool create = (csidl & CSIDL_FLAG_CREATE) != 0;
  int folderId = csidl & 0xFF;
  if (!KnownCsidl(folderId)) return E_INVALIDARG;
  std::string folder = FolderOf(folderId, create);
  if (folder.empty()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  if (!CopyToMaxPath(Utf8ToUtf16(folder), pszPath)) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  return S_OK;
}

struct ITEMIDLIST {
  char16_t path[1];  // NUL-terminated, allocated to length
};

HRESULT SHGetSpecialFolderLocation(HWND hwnd, int csidl, PIDLIST_ABSOLUTE* ppidl) {
  if (!ppidl) return E_INVALIDARG;
  *ppidl = nullptr;
  char16_t path[MAX_PATH];
  HRESULT hr = SHGetFolderPathW(hwnd, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
  if (FAILED(hr)) return hr;
  size_t n = Length(path);
  auto* pidl = static_cast<ITEMIDLIST*>(std::malloc((n + 1) * sizeof(char16_t)));
  if (!pidl) return E_OUTOFMEMORY;
  std::memcpy(pidl->path, path, (n + 1) * sizeof(char16_t));
  *ppidl = pidl;
  return S_OK;
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR pszPath) {
  if (!pidl || !pszPath) return FALSE;
  return CopyToMaxPath(pidl->path, pszPath) ? TRUE : FALSE;
}

void ILFree(LPITEMIDLIST pidl) { std::free(pidl); }

PIDLIST_ABSOLUTE ILCreateFromPathW(LPCWSTR pszPath) {
  if (!pszPath || !*pszPath) return nullptr;
  const size_t n = Length(pszPath);
  auto* pidl = static_cast<ITEMIDLIST*>(std::malloc((n + 1) * sizeof(char16_t)));
  if (!pidl) return nullptr;
  std::memcpy(pidl->path, pszPath, (n + 1) * sizeof(char16_t));
  return pidl;
}

BOOL PathFileExistsW(LPCWSTR pszPath) {
  if (!pszPath || !*pszPath) return FALSE;
  return access(U8(pszPath).c_str(), F_OK) == 0 ? TRUE : FALSE;
}

BOOL PathIsRelativeW(LPCWSTR pszPath) { return (pszPath && pszPath[0] == u'/') ? FALSE : TRUE; }

LPWSTR PathAddBackslashW(LPWSTR pszPath) {
  if (!pszPath) return nullptr;
  size_t n = Length(pszPath);
  if (n == 0) return pszPath;
  if (pszPath[n - 1] == u'/') return pszPath + n;
  if (n + 1 >= MAX_PATH) return nullptr;
  pszPath[n] = u'/';
  pszPath[n + 1] = 0;
  return pszPath + n + 1;
}

BOOL PathRemoveFileSpecW(LPWSTR pszPath) {
  if (!pszPath || !*pszPath) return FALSE;
  size_t n = Length(pszPath);
  size_t slash = std::u16string_view(pszPath, n).rfind(u'/');
  if (slash == std::u16string_view::npos) {
    pszPath[0] = 0;
    return TRUE;
  }
  if (slash == 0) {
    if (n == 1) return FALSE;
    pszPath[1] = 0;
    return TRUE;
  }
  pszPath[slash] = 0;
  return TRUE;
}

LPCWSTR PathFindFileNameW(LPCWSTR pszPath) { return pszPath ? pszPath + FileNameIndex(pszPath) : nullptr; }
LPWSTR PathFindFileNameW(LPWSTR pszPath) { return pszPath ? pszPath + FileNameIndex(pszPath) : nullptr; }
LPCWSTR PathFindExtensionW(LPCWSTR pszPath) { return pszPath ? pszPath + ExtensionIndex(pszPath) : nullptr; }
LPWSTR PathFindExtensionW(LPWSTR pszPath) { return pszPath ? pszPath + ExtensionIndex(pszPath) : nullptr; }

void PathRemoveExtensionW(LPWSTR pszPath) {
  if (pszPath) pszPath[ExtensionIndex(pszPath)] = 0;
}

LPWSTR PathCombineW(LPWSTR pszDest, LPCWSTR pszDir, LPCWSTR pszFile) {
  if (!pszDest) return nullptr;
  if (!pszDir && !pszFile) {
    pszDest[0] = 0;
    return nullptr;
  }
  std::u16string dir = pszDir ? pszDir : u"", file = pszFile ? pszFile : u"";
  std::u16string joined;
  if (!file.empty() && file[0] == u'/') {
    joined = file;
  } else if (dir.empty()) {
    joined = file;
  } else if (file.empty()) {
    joined = dir;
  } else {
    joined = dir + (dir.back() == u'/' ? u"" : u"/") + file;
  }
  std::u16string result = Canonicalize(joined);
  if (!CopyToMaxPath(result, pszDest)) {
    pszDest[0] = 0;
    return nullptr;
  }
  return pszDest;
}

int _wsplitpath_s(LPCWSTR path, LPWSTR drive, size_t driveSize, LPWSTR dir, size_t dirSize, LPWSTR fname,
                  size_t fnameSize, LPWSTR ext, size_t extSize) {
  auto clearAll = [&] {
    if (drive && driveSize) drive[0] = 0;
    if (dir && dirSize) dir[0] = 0;
    if (fname && fnameSize) fname[0] = 0;
    if (ext && extSize) ext[0] = 0;
  };
  if (!path || (!drive && driveSize) || (drive && !driveSize) || (!dir && dirSize) || (dir && !dirSize) ||
      (!fname && fnameSize) || (fname && !fnameSize) || (!ext && extSize) || (ext && !extSize)) {
    clearAll();
    return EINVAL;
  }
  std::u16string p(path);
  size_t slash = p.rfind(u'/');
  size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
  size_t dot = p.rfind(u'.');
  if (dot == std::u16string::npos || dot < nameStart) dot = p.size();
  bool ok = CopyPart(u"", drive, driveSize) && CopyPart(p.substr(0, nameStart), dir, dirSize) &&
            CopyPart(p.substr(nameStart, dot - nameStart), fname, fnameSize) && CopyPart(p.substr(dot), ext, extSize);
  if (!ok) {
    clearAll();
    return ERANGE;
  }
  return 0;
}

BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/) {
  if (!lpPathName || !*lpPathName) return FailWith(ERROR_PATH_NOT_FOUND);
  std::string path = U8(lpPathName);
  if (mkdir(path.c_str(), 0777) == 0) return TRUE;
  int err = errno;
  if (err == ENOENT) return FailWith(ERROR_PATH_NOT_FOUND);  // the parent is missing
  return FailWith(qg_win::Win32ErrorFromErrno(err, path));
}

BOOL RemoveDirectoryW(LPCWSTR lpPathName) {
  std::string path = U8(lpPathName);
  if (rmdir(path.c_str()) == 0) return TRUE;
  return FailWith(qg_win::Win32ErrorFromErrno(errno == EEXIST ? ENOTEMPTY : errno, path));
}

DWORD GetFileAttributesW(LPCWSTR lpFileName) {
  std::string path = U8(lpFileName);
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) {
    SetLastError(path.empty() ? ERROR_PATH_NOT_FOUND : qg_win::Win32ErrorFromErrno(errno, path));
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  std::string base = path;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  base = base.substr(base.rfind('/') == std::string::npos ? 0 : base.rfind('/') + 1);
  if (base.size() > 1 && base[0] == '.' && base != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

BOOL DeleteFileW(LPCWSTR lpFileName) {
  std::string path = U8(lpFileName);
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return FailWith(ERROR_ACCESS_DENIED);
  if (unlink(path.c_str()) == 0) return TRUE;
  return FailWith(qg_win::Win32ErrorFromErrno(errno, path));
}

BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
  if (!lpExistingFileName || !lpNewFileName) return FailWith(ERROR_INVALID_PARAMETER);
  std::string from = U8(lpExistingFileName), to = U8(lpNewFileName);
  struct stat st {};
  if (lstat(from.c_str(), &st) != 0) return FailWith(qg_win::Win32ErrorFromErrno(errno, from));
  int rc;
  if (dwFlags & MOVEFILE_REPLACE_EXISTING) {
    rc = rename(from.c_str(), to.c_str());
  } else {
    rc = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS) && !S_ISDIR(st.st_mode)) {
      // A file system without RENAME_NOREPLACE: link() fails atomically on an existing name.
      rc = link(from.c_str(), to.c_str());
      if (rc == 0) unlink(from.c_str());
    }
  }
  if (rc != 0 && errno == EXDEV) {
    if (!(dwFlags & MOVEFILE_COPY_ALLOWED) || !S_ISREG(st.st_mode)) return FailWith(ERROR_NOT_SAME_DEVICE);
    if (!(dwFlags & MOVEFILE_REPLACE_EXISTING) && access(to.c_str(), F_OK) == 0) {
      return FailWith(ERROR_ALREADY_EXISTS);
    }
    std::ifstream in(from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return FailWith(ERROR_READ_FAULT);
    DWORD err = qg_win::WriteFileAtomically(to, bytes.data(), bytes.size());
    if (err != ERROR_SUCCESS) return FailWith(err);
    chmod(to.c_str(), st.st_mode & 07777);
    unlink(from.c_str());
    rc = 0;
  }
  if (rc != 0) {
    int err = errno;
    if (err == EEXIST || err == ENOTEMPTY) return FailWith(ERROR_ALREADY_EXISTS);
    return FailWith(qg_win::Win32ErrorFromErrno(err, to));
  }
  if (dwFlags & MOVEFILE_WRITE_THROUGH) {
    std::string folder = to.rfind('/') == std::string::npos ? std::string(".") : to.substr(0, to.rfind('/'));
    int fd = open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      fsync(fd);
      close(fd);
    }
  }
  return TRUE;
}

BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
  return MoveFileExW(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  std::string path = ModulePath(hModule);
  if (path.empty()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  std::u16string p = Utf8ToUtf16(path);
  if (!lpFilename || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (p.size() >= nSize) {
    std::memcpy(lpFilename, p.data(), (nSize - 1) * sizeof(char16_t));
    lpFilename[nSize - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  std::memcpy(lpFilename, p.c_str(), (p.size() + 1) * sizeof(char16_t));
  SetLastError(0);
  return static_cast<DWORD>(p.size());
}

DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
  const char* tmp = std::getenv("TMPDIR");
  std::string path = (tmp && tmp[0] == '/') ? tmp : "/tmp";
  if (path.back() != '/') path += '/';
  std::u16string p = Utf8ToUtf16(path);
  if (!lpBuffer || nBufferLength <= p.size()) return static_cast<DWORD>(p.size() + 1);
  std::memcpy(lpBuffer, p.c_str(), (p.size() + 1) * sizeof(char16_t));
  return static_cast<DWORD>(p.size());
}

namespace {

ShellMessageHandler g_shellMessages = nullptr;

void TellShellMessage(const std::u16string& text) {
  if (g_shellMessages) {
    g_shellMessages(text);
    return;
  }
  std::fprintf(stderr, "%s\n", Utf16ToUtf8(text).c_str());
}

}  // namespace

void SetShellMessageHandler(ShellMessageHandler handler) { g_shellMessages = handler; }

HINSTANCE ShellExecuteW(HWND /*hwnd*/, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR /*lpParameters*/,
                        LPCWSTR lpDirectory, INT /*nShowCmd*/) {
  auto result = [](INT_PTR code) { return reinterpret_cast<HINSTANCE>(code); };
  std::u16string verb = lpOperation ? lpOperation : u"open";
  if (verb != u"open" && !verb.empty()) return result(SE_ERR_NOASSOC);
  if (!lpFile || !*lpFile) return result(SE_ERR_FNF);
  std::u16string file = lpFile;
  std::string folder = U8(lpDirectory);
  std::string target = Utf16ToUtf8(file);
  if (!LooksLikeUrl(file)) {
    std::string local = (target[0] != '/' && !folder.empty()) ? folder + "/" + target : target;
    if (access(local.c_str(), F_OK) != 0) {
      const INT_PTR code =
          qg_win::Win32ErrorFromErrno(errno, local) == ERROR_PATH_NOT_FOUND ? SE_ERR_PNF : SE_ERR_FNF;
      TellShellMessage(u"Cannot find \"" + Utf8ToUtf16(local) + u"\". Make sure the name is right and try again.");
      return result(code);
    }
    target = local;
  }
  if (!folder.empty() && !IsDirectory(folder)) return result(SE_ERR_PNF);
  int err = StartDetached("xdg-open", target, folder);
  if (err == ENOENT)
    TellShellMessage(u"There is no program to open \"" + Utf8ToUtf16(target) + u"\": xdg-open is not installed.");
  switch (err) {
    case 0: return result(42);
    case ENOENT: return result(SE_ERR_NOASSOC);
    case EACCES:
    case EPERM: return result(SE_ERR_ACCESSDENIED);
    case ENOMEM:
    case EAGAIN: return result(SE_ERR_OOM);
    default: return result(SE_ERR_NOASSOC);
  }
}
