// Output files that nobody else can turn against the program writing them.
//
// A file is written under a temporary name in its target's folder and put in place only when
// complete. The temporary is created exclusively (O_CREAT | O_EXCL | O_NOFOLLOW, mode 0666 less
// the umask) under a name nobody can guess, a fresh one for each name found taken, so that
// nothing planted in the folder beforehand — a symbolic link to a precious file above all — is
// ever opened or written through. What the target is decides the rest:
//
//   nothing, a regular file   the finished temporary takes its place in one step
//   a symbolic link           the link itself is replaced; what it points at is left alone
//                             (a link to a character device that is the user's or root's is
//                             taken as the device; a link to anything else below is refused)
//   a character device        written directly and never replaced, so /dev/null stays a device
//   "-" (when allowed)        standard output
//   a folder, a fifo, a socket, a block device: refused with a message naming it
//
// Every temporary of the process is listed where a signal handler can remove it
// (RemoveOutputTemporaries), and a stop can be requested (CancelOutputs), after which the writes
// of cancellable outputs fail, so that a program asked to stop leaves the files before it as they
// were. Errors are one line that names the target (never the temporary) and the real cause.
#pragma once

#include "platform/com/types.h"

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qg_win {

struct OutputOptions {
  bool standardOutput = false;  // "-" names standard output
  bool sync = false;            // the bytes reach the disk before the file is put in place
  bool cancellable = true;      // CancelOutputs makes its writes fail (false: a file kept at a stop)
};

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // Abandon()
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens what `path` is written through (see the table above). False with Error() set when the
  // target is refused or nothing can be created.
  bool Open(const std::string& path, const OutputOptions& options = {});
  // Appends bytes (buffered). False once any write failed; Error() says why, and the output is
  // abandoned at Commit.
  bool Write(const void* data, std::size_t size);
  // Writes out the buffer, syncs when asked, closes, and puts the file in place. False with
  // Error() set on any failure; the target is then as it was and no temporary is left.
  bool Commit();
  // Closes and removes the temporary; the target is as it was.
  void Abandon();
  // Commit in two steps: Finish writes out, syncs and closes, leaving the complete file under its
  // temporary name (still listed for RemoveOutputTemporaries); PutInPlace then puts it in place.
  // Each false with Error() set and the output abandoned on a failure.
  bool Finish();
  bool PutInPlace();

  bool IsOpen() const { return m_fd >= 0; }
  const std::string& Path() const { return m_path; }
  // The temporary's name while one is open (empty for a device or standard output).
  std::string TemporaryPath() const;
  const std::string& Error() const { return m_error; }
  int ErrorNumber() const { return m_errno; }  // errno of the failure, 0 if none

 private:
  enum class Kind { Replace, Direct, StandardOutput };
  bool Fail(int err, const std::string& what);
  bool Flush();
  bool WriteOut(const char* data, std::size_t size);
  void Release();

  std::string m_path, m_name, m_tempName;  // target, its last component, the temporary's name
  OutputOptions m_options;
  Kind m_kind = Kind::Replace;
  int m_fd = -1, m_dirFd = -1, m_slot = -1;
  std::vector<char> m_buf;
  std::size_t m_used = 0;
  std::string m_error;
  int m_errno = 0;
  bool m_finished = false;  // finished under the temporary name, not yet put in place
};

// Refuses now what OutputFile::Open would refuse for `path` (a folder, a fifo, a socket, a block
// device, "-" where standard output is not allowed), creating nothing. True for a target that can
// be written or replaced; whether its folder takes a new file is not checked here.
bool CheckOutputTarget(const std::string& path, const OutputOptions& options, std::string* error);

// True when the target is written directly rather than replaced: standard output ("-" when
// allowed) or a character device. Such a target is never removed after a failure either.
bool IsDirectOutput(const std::string& path, const OutputOptions& options = {});

// Writes bytes to path whole or not at all through an OutputFile that syncs; 0 or the Win32 code
// of the failure (ERROR_DISK_FULL, ERROR_ACCESS_DENIED, ...). Within a DeferredOutputs of the
// calling thread the file is finished but put in place only at its Commit.
DWORD WriteFileAtomically(const std::string& path, const void* data, size_t size);

// Holds back the files that WriteFileAtomically writes on this thread while it lives (the pictures
// of an import), so that they are put in place together at Commit, just before the result that
// refers to them: a run that fails or is stopped before then leaves every file before it as it
// was. At most kMaxHeld are held at once (each keeps a folder open); the next one puts those in
// place first. Scopes nest: an inner one holds its own files.
class DeferredOutputs {
 public:
  static constexpr std::size_t kMaxHeld = 128;
  DeferredOutputs();
  ~DeferredOutputs();  // removes what was not committed
  DeferredOutputs(const DeferredOutputs&) = delete;
  DeferredOutputs& operator=(const DeferredOutputs&) = delete;

  // Puts every held file in place, in the order written; 0, or the Win32 code of the first that
  // failed (its path in *failed; the others are still put in place).
  DWORD Commit(std::string* failed = nullptr);
  std::size_t Held() const { return m_files.size(); }

 private:
  friend DWORD WriteFileAtomically(const std::string&, const void*, size_t);
  void PutHeldInPlace();

  std::vector<std::unique_ptr<OutputFile>> m_files;
  DWORD m_error = 0;       // the first failure to put a file in place, and that file
  std::string m_failed;
  DeferredOutputs* m_outer;
};

// Opens a file that is written as it goes and may be read while it grows (a log), by the same
// rules for what stands at the name, but in place: nothing there is created exclusively, a
// regular file is cut to nothing, a link is replaced by a new file (never written through), a
// character device is written; a folder, a fifo or a socket is refused. Null with *error naming
// the file and the cause.
std::FILE* OpenStreamedOutput(const std::string& path, std::string* error);

// Removes every temporary this process has open. Async-signal-safe: for a handler that ends the
// process right after.
void RemoveOutputTemporaries();
// Makes every later write, and the commit, of cancellable outputs fail ("asked to stop").
// Async-signal-safe.
void CancelOutputs();
bool OutputsCancelled();

// The descriptor "-" writes to (standard output, 1, unless the program set another, e.g. to keep
// standard output for the drawing alone).
void SetStandardOutputDescriptor(int fd);

// Tests: where the names of temporaries come from (called once per attempt with the target's last
// component); nullptr restores the unpredictable names.
void SetTemporaryNameSource(std::function<std::string(const std::string& name)> source);

}  // namespace qg_win
