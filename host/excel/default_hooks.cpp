// The defaults of the host's seams: the number-format engine for Range.Text, the formula engine
// for Evaluate, no shape renderer, and the process's clipboard for Copy and CopyPicture. This
// is the one file to change to wire in other implementations.
#include "host/excel/hooks.h"
#include "host/excel/shape_renderer.h"

namespace qg::host {

std::shared_ptr<CellTextProvider> MakeDefaultCellText() { return MakeNumberFormatCellText(); }
std::shared_ptr<FormulaEvaluator> MakeDefaultEvaluator() { return MakeFormulaEngineEvaluator(); }
std::shared_ptr<IShapePictureRenderer> MakeDefaultPictureRenderer() { return qg::picture::MakeShapePictureRenderer(); }
std::shared_ptr<ClipboardSink> MakeDefaultClipboard() { return MakeSystemClipboard(); }

}  // namespace qg::host
