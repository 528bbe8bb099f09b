// quillgrid records FILE: a capture written by the companion (--records), one JSON object per
// message and line, with every field of the records decoded.
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "app/command.h"
#include "companion/capture.h"

namespace qg_app {
namespace {

CommandAction SetupRecords(CLI::App& command) {
  auto file = std::make_shared<std::string>();
  command.add_option("FILE", *file, "The capture file")->required();
  return [file]() {
    std::vector<qg::companion::LinkMessage> messages;
    std::string error;
    if (!qg::companion::ReadCapture(*file, &messages, &error)) {
      std::fprintf(stderr, "quillgrid records: %s\n", error.c_str());
      return kExitFailure;
    }
    std::ostringstream out;
    qg::companion::DumpCaptureJson(messages, out);
    std::cout << out.str();
    std::cout.flush();
    return std::cout ? kExitOk : kExitFailure;
  };
}

CommandRegistration g_records("records", "Print a capture of the companion's messages as JSON lines", SetupRecords);

}  // namespace
}  // namespace qg_app
