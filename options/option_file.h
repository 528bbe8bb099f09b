// Option files ("*.opt"): every option of the four pages of the options sheet, in the
// framework's archive format (little-endian 32-bit integers, 64-bit doubles, tagged UTF-16
// strings; archive.h). A drawing office passes them around, so a file is read whole and checked
// before anything of it is used: one that cannot be read, is too large, is of another kind or a
// later format, ends early, holds bytes after its last field or a value no page can show is
// refused with one message that names the file and the fault, and no page changes.
//
//   offset 0   string   "Quillgrid Options" (read without regard to case)
//   offset 38  int32    format version, 6 when written; 0 to 6 are read
//   then the page blocks in the order Layer & Color, Scale, Object & Font Map, Other (the Other
//   block from version 2 on). Fields that came in a later version are std::optional here: absent
//   when the file's version does not carry them.
#pragma once

#include <optional>

#include "platform/mfc/archive.h"

inline constexpr const WCHAR* kOptionFileHeader = u"Quillgrid Options";
inline constexpr int kOptionFileVersion = 6;
inline constexpr ULONGLONG kMaxOptionFileBytes = 64 * 1024;

struct LayerColorBlock {
  CString borderLayer;             // the combos' texts as shown ("" for none, never "*")
  CString textLayer;
  CString shapeLayer;              // version 2
  CString imageLayer;              // version 2
  CString fillLayer;               // version 3
  std::optional<int> fillColorByLayer;  // version 4: 0 or 1
  int lineClrOpt = 1;              // `LineClrOpt` values 0 to 2
  int textClrOpt = 1;              // `TextClrOpt` values 0 to 2
  int thinPosition = 0;            // 0-based positions in the colour lists (-1: none selected)
  int thickPosition = 0;
  int regularPosition = 0;
  int boldPosition = 0;
  void Serialize(CArchive& ar, int version);
};

struct ScaleBlock {
  int cellScaleOpt = 1;            // `CellScaleOpt` 0 or 1
  int cellRow = 0;                 // row of the scale table, -1 for none
  double cellDrawingUnits = 1;
  double cellExcelPoints = 72;
  int fontScaleOpt = 0;            // `FontScaleOpt` 0 or 1
  int fontRow = 0;
  double fontDrawingUnits = 1;
  double fontExcelPoints = 72;
  void Serialize(CArchive& ar, int version);
};

struct ObjectBlock {
  int tableObjOpt = 0;             // `TableObjOpt` 0 or 1
  int borderObjOpt = 0;            // `BorderObjOpt` 0 or 1
  int useFontOpt = 1;              // `UseFontOpt` 0 or 1
  int textObjOpt = 0;              // `TextObjOpt` 0 or 1
  int border = 1, text = 1, pattern = 1, shading = 1, autoShape = 1, picture = 1, chart = 1;  // checks, 0 or 1
  std::optional<int> importObj;    // version 5: the whole mask; only its Form Control bit is read back
  std::optional<int> whiteBorder;  // version 5
  std::optional<int> whiteShading; // version 5
  std::optional<int> hasTitleRow;  // version 6
  std::optional<int> hasHeaderRow; // version 6
  std::optional<int> applyTableStyleTextAlign;  // version 6
  void Serialize(CArchive& ar, int version);
};

struct OtherBlock {
  double rotation = 0;             // written twice; the second one is the one read back
  int linkPathRow = 0;             // 0 to 2
  CString picturesFolder;
  int offsetDescenders = 0;        // 0 or 1
  CString descenderChars;          // trimmed
  double descenderPoints = 0;
  void Serialize(CArchive& ar, int version);
};

struct OptionFile {
  int version = kOptionFileVersion;
  LayerColorBlock layerColor;
  ScaleBlock scale;
  ObjectBlock object;
  std::optional<OtherBlock> other;  // version 2 on
};

// Reads and checks a whole option file. False with *message set (the text to show the user;
// it names the file) when the file is refused; *file is then untouched.
bool ReadOptionFile(const CString& path, OptionFile* file, CString* message);
// The same over bytes already read (what the file reader and the fuzz target share).
bool ParseOptionFile(const std::vector<BYTE>& bytes, const CString& path, OptionFile* file, CString* message);

// The bytes of a file of the current version (the version field of `file` is not used).
std::vector<BYTE> OptionFileBytes(const OptionFile& file);

// Writes a file of the current version (the version field of `file` is not used). False with
// *message set when it cannot be written; a file that was there is then left as it was.
bool WriteOptionFile(const CString& path, const OptionFile& file, CString* message);
