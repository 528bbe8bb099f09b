// What an import could not evaluate: the worksheet functions that conditional formats called and
// that the Excel stand-in does not have. Their conditions were taken as not met, so the drawing
// may show a cell plainer than Excel does; the command says so, one line per function.
#pragma once

#include <string>
#include <vector>

namespace qg::host {
class ExcelHost;
}

namespace qg_app {

// The warning lines for the functions the host noted, in the order first met ("the function
// MYUDF cannot be evaluated; conditional formats that use it are taken as not met").
std::vector<std::string> MissingFunctionWarnings(const qg::host::ExcelHost& host);

// Prints them on standard error, each after "quillgrid: warning: ".
void WarnMissingFunctions(const qg::host::ExcelHost& host);

}  // namespace qg_app
