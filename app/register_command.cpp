// quillgrid register [--unregister] [--connector] [LIBRARY]: registers the add-in library (or,
// with --connector, the ProjectWise connector's) as a COM server and an Excel add-in of this
// user (or removes it), as regsvr32 does on Windows.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/addin_library.h"
#include "app/command.h"
#include "platform/com/com_error.h"
#include "base/utf.h"

namespace qg_app {
namespace {

struct RegisterOptions {
  bool unregister = false;
  bool connector = false;
  std::string library;
};

CommandAction SetupRegister(CLI::App& command) {
  auto options = std::make_shared<RegisterOptions>();
  command.add_flag("--unregister,-u", options->unregister, "Remove the registration");
  command.add_flag("--connector", options->connector,
                   "The ProjectWise connector's library instead of the add-in's (QuillgridPW.Connect)");
  command.add_option("LIBRARY", options->library, "The library (default: the one built beside quillgrid)");
  return [options]() {
    std::string library = options->library;
    if (library.empty()) library = options->connector ? BundledConnectorLibrary() : BundledAddinLibrary();
    if (library.empty()) {
      std::fprintf(stderr, "quillgrid register: no %s library found beside the program; name one\n",
                   options->connector ? "connector" : "add-in");
      return kExitFailure;
    }
    std::error_code ec;
    if (!std::filesystem::exists(library, ec)) {
      std::fprintf(stderr, "quillgrid register: %s: no such file\n", library.c_str());
      return kExitFailure;
    }
    std::string error;
    HRESULT hr = CallRegistrationExport(std::filesystem::absolute(library).string(), options->unregister, error);
    if (FAILED(hr)) {
      std::string why = error.empty() ? Utf16ToUtf8(FormatHResultMessage(hr)) : error;
      std::fprintf(stderr, "quillgrid register: %s: %s (0x%08X)\n", library.c_str(), why.c_str(),
                   static_cast<unsigned>(hr));
      return kExitFailure;
    }
    std::printf("%s %s\n", options->unregister ? "unregistered" : "registered", library.c_str());
    return kExitOk;
  };
}

CommandRegistration g_register("register", "Register the add-in library (or remove it with --unregister)",
                               SetupRegister);

}  // namespace
}  // namespace qg_app
