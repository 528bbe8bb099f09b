// libFuzzer entry for the option-file reader: any bytes must give a file or one message, never a
// crash, a hang or a leak; a file that is taken is written back and read again to the same
// values (nothing is read that cannot be written).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "options/option_file.h"

namespace {

bool Same(const OptionFile& a, const OptionFile& b) {
  const LayerColorBlock &la = a.layerColor, &lb = b.layerColor;
  if (la.borderLayer != lb.borderLayer || la.textLayer != lb.textLayer || la.shapeLayer != lb.shapeLayer ||
      la.imageLayer != lb.imageLayer || la.fillLayer != lb.fillLayer || la.lineClrOpt != lb.lineClrOpt ||
      la.textClrOpt != lb.textClrOpt || la.thinPosition != lb.thinPosition || la.boldPosition != lb.boldPosition)
    return false;
  if (a.scale.cellRow != b.scale.cellRow || a.scale.fontExcelPoints != b.scale.fontExcelPoints) return false;
  if (a.object.tableObjOpt != b.object.tableObjOpt || a.object.chart != b.object.chart) return false;
  if (a.other && (a.other->picturesFolder != b.other->picturesFolder || a.other->rotation != b.other->rotation)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxOptionFileBytes) return 0;
  const std::vector<BYTE> bytes(data, data + size);
  OptionFile file;
  CString message;
  if (!ParseOptionFile(bytes, u"fuzz.opt", &file, &message)) {
    if (message.IsEmpty()) std::abort();  // a refusal always says why
    return 0;
  }
  OptionFile again;
  if (!ParseOptionFile(OptionFileBytes(file), u"again.opt", &again, &message)) std::abort();
  if (again.version != kOptionFileVersion || !Same(file, again)) std::abort();
  return 0;
}
