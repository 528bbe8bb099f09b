#include "app/function_warnings.h"

#include <cstdio>

#include "host/excel/host.h"
#include "base/utf.h"

namespace qg_app {

std::vector<std::string> MissingFunctionWarnings(const qg::host::ExcelHost& host) {
  std::vector<std::string> lines;
  for (const std::u16string& name : host.MissingFunctions())
    lines.push_back("the function " + Utf16ToUtf8(name) +
                    " cannot be evaluated; conditional formats that use it are taken as not met");
  return lines;
}

void WarnMissingFunctions(const qg::host::ExcelHost& host) {
  for (const std::string& line : MissingFunctionWarnings(host))
    std::fprintf(stderr, "quillgrid: warning: %s\n", line.c_str());
}

}  // namespace qg_app

namespace qg_app {

std::vector<std::string> PictureWarnings(const qg::host::ExcelHost& host) {
  std::vector<std::string> lines;
  for (const qg::host::PictureProblem& p : host.PictureProblems())
    lines.push_back("the picture \"" + Utf16ToUtf8(p.name) + "\" cannot be exported (" + p.reason +
                    "); it is left out of the drawing");
  return lines;
}

void WarnImportProblems(const qg::host::ExcelHost& host) {
  WarnMissingFunctions(host);
  for (const std::string& line : PictureWarnings(host)) std::fprintf(stderr, "quillgrid: warning: %s\n", line.c_str());
}

}  // namespace qg_app
