// Checks made on output files before any work starts, so that a run that cannot write its
// result fails at once and leaves nothing behind.
#pragma once

#include <string>
#include <vector>

namespace qg_app {

// True when `path` can take an output as qg_win::OutputFile writes it: "-" when standardOutput
// allows it, a character device (written directly), or a name in a folder that takes a new file
// (the folder exists, is a folder and takes a new file: a probe file is created and removed)
// where nothing that cannot be replaced (a folder, a fifo, a socket, a block device) is in the
// way. Otherwise false with *error naming the path and the reason.
bool CheckOutputPath(const std::string& path, std::string* error, bool standardOutput = false);

// An output of a command and the option that named it, for the messages.
struct NamedOutput {
  std::string option;  // "-o", "--preview", ...
  std::string path;    // empty: not asked for
};

// Refuses two outputs that name the same file: the same path once made absolute and normal, the
// same file (device and inode) where both exist, or "-" twice. False with *error naming both.
bool CheckDistinctOutputs(const std::vector<NamedOutput>& outputs, std::string* error);

// `path` with its extension replaced: "book.xlsx" -> "book.dxf".
std::string WithExtension(const std::string& path, const std::string& extension);

}  // namespace qg_app
