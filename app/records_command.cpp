// quillgrid records FILE: a capture written by the companion (--records), one JSON object per
// message and line, with every field of the records decoded. The capture is read one message at
// a time, so memory stays bounded however large it is; a file that does not start as a capture
// is refused, and one broken further on prints its message and nothing else (a pipe, which
// cannot be read twice, prints the messages before the broken one first).
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "app/command.h"
#include "companion/capture.h"

namespace qg_app {
namespace {

using qg::companion::CaptureReader;

int Fail(const std::string& error) {
  std::fprintf(stderr, "quillgrid records: %s\n", error.c_str());
  return kExitFailure;
}

int RunRecords(const std::string& file) {
  CaptureReader reader;
  std::string error;
  if (!reader.Open(file, &error)) return Fail(error);
  CaptureReader::Result r;
  if (reader.CanRewind()) {
    // A first pass over the entries alone (seeking past their bytes) finds a broken one before
    // anything is printed.
    while ((r = reader.Next(nullptr, &error)) == CaptureReader::kMessage) {
    }
    if (r == CaptureReader::kBroken) return Fail(error);
    if (!reader.Rewind()) return Fail("cannot read " + file + " again");
  }
  qg::companion::CaptureJsonWriter json(std::cout);
  qg::companion::LinkMessage message;
  while ((r = reader.Next(&message, &error)) == CaptureReader::kMessage) json.Write(message);
  std::cout.flush();
  if (r == CaptureReader::kBroken) return Fail(error);
  if (!std::cout) return Fail("cannot write to standard output");
  return kExitOk;
}

CommandAction SetupRecords(CLI::App& command) {
  auto file = std::make_shared<std::string>();
  command.add_option("FILE", *file, "The capture file")->required();
  return [file]() { return RunRecords(*file); };
}

CommandRegistration g_records("records", "Print a capture of the companion's messages as JSON lines", SetupRecords);

}  // namespace
}  // namespace qg_app
