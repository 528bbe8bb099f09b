// Waits for the saves of one workbook file. Spreadsheet programs save through a temporary file
// that is renamed over the workbook (or write it in place, in several bursts), and leave lock and
// backup files beside it, so the folder is watched (inotify) for events on the workbook's own
// name, and a burst of them counts as one save once the folder has been quiet for a moment and
// the file's size and time have held still.
#pragma once

#include <chrono>
#include <string>

namespace qg_app {

class WorkbookWatch {
 public:
  // Watches `path`'s folder. False with *error naming the folder when it cannot be watched.
  bool Start(const std::string& path, std::string* error);
  ~WorkbookWatch();

  // Blocks until the workbook has been saved (it exists again and is still) and returns true;
  // false with *error when watching failed. A stop signal ends the process while it waits.
  bool WaitForSave(std::string* error);

  // How long the folder must be quiet, and the file still, before a save counts.
  static constexpr std::chrono::milliseconds kQuiet{250};

 private:
  // True when an event for the workbook's name arrived within `timeout` (-1: wait for ever).
  bool EventWithin(int timeoutMs, std::string* error);

  int m_fd = -1;
  std::string m_path;
  std::string m_name;  // the workbook's file name in its folder
};

}  // namespace qg_app
