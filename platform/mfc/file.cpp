/*
 * Implements unbuffered binary files over POSIX descriptors for reading and over
 * qg_win::OutputFile for writing, plus a variant held in memory. Open picks one of the two, so an
 * open CFile has either m_fd or m_output set, and Read and Write throw invalidFile when theirs is
 * not. Written data reaches its target only through Commit in Close; Abort, which the destructor
 * also calls, abandons it. Errno values become causes in CauseFromErrno, and GetErrorMessage turns
 * those into text.
 */
#include "platform/mfc/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/mfc/msgbox.h"
#include "platform/win/output_file.h"

// Defined here so that the header does not need output_file.h.
struct CFile::Output {
  qg_win::OutputFile file;
  ULONGLONG written = 0;
};

// ---- CFileException

int CFileException::CauseFromErrno(int err) {
  switch (err) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return accessDenied;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case ENOSPC:
    // An exhausted quota is reported as a full disk.
    case EDQUOT: return diskFull;
    case EIO: return hardIO;
    case EBADF: return invalidFile;
    default: return genericException;
  }
}

CString CFileException::GetErrorMessage() const {
  const WCHAR* text = u"An unexpected error occurred while accessing %1.";
  switch (m_cause) {
    case fileNotFound: text = u"%1 was not found."; break;
    case badPath: text = u"%1 contains an incorrect path."; break;
    case tooManyOpenFiles: text = u"%1 could not be opened because there are too many open files."; break;
    case accessDenied: text = u"%1 could not be accessed."; break;
    case invalidFile: text = u"An incorrect file handle was associated with %1."; break;
    case removeCurrentDir: text = u"%1 could not be removed because it is the current directory."; break;
    case directoryFull: text = u"%1 could not be created because the directory is full."; break;
    case badSeek: text = u"Seek failed on %1"; break;
    case hardIO: text = u"A hardware I/O error was reported while accessing %1."; break;
    case sharingViolation: text = u"A sharing violation occurred while accessing %1."; break;
    case lockViolation: text = u"A locking violation occurred while accessing %1."; break;
    case diskFull: text = u"Disk full while accessing %1."; break;
    case endOfFile: text = u"An attempt was made to access %1 past its end."; break;
    default: break;
  }
  CString s(text);
  // Without a file name the sentence still reads properly: "an unnamed file was not found."
  s.Replace(u"%1", m_strFileName.IsEmpty() ? CString(u"an unnamed file") : m_strFileName);
  return s;
}

int CFileException::ReportError(UINT type) const { return AfxMessageBox(GetErrorMessage(), type); }

// ---- CFile

CFile::CFile() = default;

CFile::CFile(LPCWSTR fileName, UINT openFlags) {
  CFileException e;
  // A throwing constructor skips the destructor, but a failed Open leaves no descriptor or output
  // behind.
  if (!Open(fileName, openFlags, &e)) throw e;
}

CFile::~CFile() { Abort(); }

BOOL CFile::Open(LPCWSTR fileName, UINT openFlags, CFileException* error) {
  auto fail = [&](int err) {
    if (error) *error = CFileException(CFileException::CauseFromErrno(err), err, fileName);
    return FALSE;
  };
  // Tested before any member changes, so a second Open fails without disturbing the file in use or
  // its name.
  if (IsOpen()) return fail(EBADF);
  m_strFileName = fileName;
  m_position = 0;
  const std::string path = CString(fileName).ToUtf8();
  if (path.empty()) return fail(ENOENT);
  const UINT access = openFlags & 0x3;
  // modeRead is 0, so this branch is taken whenever neither access bit is set; modeCreate has no
  // effect on it.
  if (access == modeRead) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    struct stat st {};
    // open with O_RDONLY succeeds on a directory, so folders have to be recognized here.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      // Saved before close, which may overwrite errno.
      const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
      ::close(fd);
      return fail(err);
    }
    m_fd = fd;
    return TRUE;
  }
  // EINVAL has no case of its own and becomes genericException.
  if (access != modeWrite || !(openFlags & modeCreate) || (openFlags & modeNoTruncate)) return fail(EINVAL);
  auto out = std::make_unique<Output>();
  // EACCES stands in when no error number is given; 0 would map to the cause none.
  if (!out->file.Open(path)) return fail(out->file.ErrorNumber() ? out->file.ErrorNumber() : EACCES);
  m_output = std::move(out);
  return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
  if (m_fd < 0) throw CFileException(CFileException::invalidFile, EBADF, m_strFileName);
  UINT done = 0;
  // read may deliver fewer bytes than asked for, so it is repeated until count is reached or the
  // file ends. A call interrupted by a signal is simply retried.
  while (done < count) {
    const ssize_t n = ::read(m_fd, static_cast<char*>(buffer) + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw CFileException(CFileException::CauseFromErrno(errno), errno, m_strFileName);
    }
    if (n == 0) break;
    done += static_cast<UINT>(n);
  }
  m_position += done;
  return done;
}

void CFile::Write(const void* buffer, UINT count) {
  if (!m_output) throw CFileException(CFileException::invalidFile, EBADF, m_strFileName);
  if (!m_output->file.Write(buffer, count)) {
    const int err = m_output->file.ErrorNumber();
    throw CFileException(CFileException::CauseFromErrno(err), err, m_strFileName);
  }
  m_output->written += count;
}

ULONGLONG CFile::GetLength() const {
  if (m_output) return m_output->written;
  struct stat st {};
  if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return 0;
  return static_cast<ULONGLONG>(st.st_size);
}

// Writing only appends, so the position of a written file equals its length.
ULONGLONG CFile::GetPosition() const { return m_output ? m_output->written : m_position; }

void CFile::Close() {
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  if (m_output) {
    // Moved out first, so the object already counts as closed if Commit fails and the exception
    // leaves.
    std::unique_ptr<Output> out = std::move(m_output);
    if (!out->file.Commit()) {
      const int err = out->file.ErrorNumber();
      throw CFileException(CFileException::CauseFromErrno(err), err, m_strFileName);
    }
  }
}

void CFile::Abort() {
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  if (m_output) {
    m_output->file.Abandon();
    m_output.reset();
  }
}

// ---- CMemFile

CMemFile::CMemFile(std::vector<BYTE> bytes, LPCWSTR name) : m_bytes(std::move(bytes)) { m_strFileName = name; }

UINT CMemFile::Read(void* buffer, UINT count) {
  // m_position never exceeds the size, so the subtraction cannot wrap. With 5 bytes, position 3
  // and count 10, this gives 2.
  const std::size_t n = std::min<std::size_t>(count, m_bytes.size() - m_position);
  if (n) std::memcpy(buffer, m_bytes.data() + m_position, n);
  m_position += n;
  return static_cast<UINT>(n);
}

// Appends at the end wherever reading had got to, and moves the position there, so a following
// Read returns 0.
void CMemFile::Write(const void* buffer, UINT count) {
  const BYTE* p = static_cast<const BYTE*>(buffer);
  m_bytes.insert(m_bytes.end(), p, p + count);
  m_position = m_bytes.size();
}
