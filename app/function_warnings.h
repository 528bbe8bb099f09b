// What an import could not evaluate: the worksheet functions that conditional formats called and
// that the Excel stand-in does not have. Their conditions were taken as not met, so the drawing
// may show a cell plainer than Excel does; the command says so, one line per function. And the
// pictures whose data could not be read, which the drawing leaves out: one line per picture.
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

// The warning lines for the pictures the host could not copy, in the order first met ("the
// picture \"Picture 3\" cannot be exported (the TIFF data cannot be read); it is left out of the
// drawing").
std::vector<std::string> PictureWarnings(const qg::host::ExcelHost& host);

// Prints the warnings of both kinds, functions first, each after "quillgrid: warning: ".
void WarnImportProblems(const qg::host::ExcelHost& host);

}  // namespace qg_app
