/*
 * Turns the options of the four pages into a byte stream and back, checking each value on the way
 * in. One Serialize method per block handles both directions, so the order of its calls is the
 * file format and must not change for versions already in use. The small field helpers write
 * without checks and throw BadValue when a loaded value is out of bounds. ParseOptionFile catches
 * that, adds the name of the block it was in, and fills the caller's structure only at the very
 * end. ReadOptionFile and WriteOptionFile add the disk access around the in-memory work.
 */
#include "options/option_file.h"

#include <cmath>
#include <string>

#include "res/resource.h"

namespace {

constexpr int kMaxText = 1024;        // characters of a folder or descender text
constexpr int kMaxLayerName = 255;    // characters of a layer name, as the drawing allows

// A value that no page can take: the file is refused with what is wrong.
struct BadValue {
  CString what;
};

CString Describe(const WCHAR* field, long long value, const WCHAR* expected) {
  CString s;
  s.Format(u"%s is %lld (%s expected)", field, value, expected);
  return s;
}

// Both ends are allowed. The message adapts to the range: limits 0 and 1 read "0 or 1 expected",
// limits 0 and 2 read "0 to 2 expected".
void CheckRange(const WCHAR* field, int value, int low, int high) {
  if (value >= low && value <= high) return;
  CString range;
  if (high == low + 1) range.Format(u"%d or %d", low, high);
  else range.Format(u"%d to %d", low, high);
  throw BadValue{Describe(field, value, range)};
}

void CheckText(const WCHAR* field, const CString& value, int maxLength) {
  if (value.GetLength() <= maxLength) return;
  CString s;
  s.Format(u"%s has %d characters (at most %d)", field, value.GetLength(), maxLength);
  throw BadValue{s};
}

// Any eight bytes load as a double, so a damaged file can yield NaN or an infinity; both are
// refused here.
void CheckNumber(const WCHAR* field, double value) {
  if (std::isfinite(value)) return;
  throw BadValue{CString(field) + u" is not a finite number"};
}

// The range is checked only when loading. The value is already in the member by then, which does
// no harm because ParseOptionFile works on a local structure and drops it on a throw.
void Flag(CArchive& ar, int& value, const WCHAR* field) {
  if (ar.IsStoring()) {
    ar << value;
  } else {
    ar >> value;
    CheckRange(field, value, 0, 1);
  }
}

void Choice(CArchive& ar, int& value, const WCHAR* field, int low, int high) {
  if (ar.IsStoring()) {
    ar << value;
  } else {
    ar >> value;
    CheckRange(field, value, low, high);
  }
}

void Number(CArchive& ar, double& value, const WCHAR* field) {
  if (ar.IsStoring()) {
    ar << value;
  } else {
    ar >> value;
    CheckNumber(field, value);
  }
}

void Text(CArchive& ar, CString& value, const WCHAR* field, int maxLength) {
  if (ar.IsStoring()) {
    ar << value;
  } else {
    ar >> value;
    CheckText(field, value, maxLength);
  }
}

// Handles a field that only some versions carry. When the version lacks it, no byte is read or
// written, and loading clears the value so that "absent" can be told from 0. When the version has
// it, an empty value is stored as T{}, that is 0 for an int, and the optional is filled
// afterwards.
template <class T, class F>
void Optional(CArchive& ar, std::optional<T>& value, bool present, F&& field) {
  if (!present) {
    if (ar.IsLoading()) value.reset();
    return;
  }
  T v = value.value_or(T{});
  field(v);
  value = v;
}

}  // namespace

// The version decides which fields are in the stream. A version 3 file, for example, has the
// Shape, Image and Fill names but no Fill Color By Layer, so that one stays empty and the border
// colour mode follows directly after the Fill name. A new field needs its own version test, or
// older files would be read out of step.
void LayerColorBlock::Serialize(CArchive& ar, int version) {
  Text(ar, borderLayer, u"the Border layer name", kMaxLayerName);
  Text(ar, textLayer, u"the Text layer name", kMaxLayerName);
  if (version >= 2) {
    Text(ar, shapeLayer, u"the Shape layer name", kMaxLayerName);
    Text(ar, imageLayer, u"the Image layer name", kMaxLayerName);
  } else if (ar.IsLoading()) {
    shapeLayer.Empty();
    imageLayer.Empty();
  }
  if (version >= 3) Text(ar, fillLayer, u"the Fill layer name", kMaxLayerName);
  else if (ar.IsLoading()) fillLayer.Empty();
  Optional(ar, fillColorByLayer, version >= 4, [&](int& v) { Flag(ar, v, u"Fill Color By Layer"); });
  Choice(ar, lineClrOpt, u"the border colour mode", 0, 2);
  Choice(ar, textClrOpt, u"the text colour mode", 0, 2);
  // -1 is a list without selection; 256 the 257th entry of a companion's colour list.
  Choice(ar, thinPosition, u"the Thin colour", -1, 256);
  Choice(ar, thickPosition, u"the Thick colour", -1, 256);
  Choice(ar, regularPosition, u"the Regular colour", -1, 256);
  Choice(ar, boldPosition, u"the Bold colour", -1, 256);
}

// The version is not used: these eight fields have the same layout in all versions read.
void ScaleBlock::Serialize(CArchive& ar, int) {
  Choice(ar, cellScaleOpt, u"the cell scale mode", 0, 1);
  Choice(ar, cellRow, u"the cell scale row", -1, 31);
  Number(ar, cellDrawingUnits, u"the cell drawing units");
  Number(ar, cellExcelPoints, u"the cell Excel points");
  Choice(ar, fontScaleOpt, u"the text height mode", 0, 1);
  Choice(ar, fontRow, u"the text scale row", -1, 31);
  Number(ar, fontDrawingUnits, u"the text drawing units");
  Number(ar, fontExcelPoints, u"the text Excel points");
}

void ObjectBlock::Serialize(CArchive& ar, int version) {
  Choice(ar, tableObjOpt, u"the table object", 0, 1);
  Choice(ar, borderObjOpt, u"the border object", 0, 1);
  Choice(ar, useFontOpt, u"the font choice", 0, 1);
  Choice(ar, textObjOpt, u"the text object", 0, 1);
  Flag(ar, border, u"Border");
  Flag(ar, text, u"Text");
  Flag(ar, pattern, u"Pattern");
  Flag(ar, shading, u"Shading");
  Flag(ar, autoShape, u"AutoShape");
  Flag(ar, picture, u"Picture");
  Flag(ar, chart, u"Chart");
  // The whole mask: any bits, since only Form Control is taken from it.
  Optional(ar, importObj, version >= 5, [&](int& v) {
    if (ar.IsStoring()) ar << v;
    else ar >> v;
  });
  Optional(ar, whiteBorder, version >= 5, [&](int& v) { Flag(ar, v, u"White Border"); });
  Optional(ar, whiteShading, version >= 5, [&](int& v) { Flag(ar, v, u"White Shading"); });
  Optional(ar, hasTitleRow, version >= 6, [&](int& v) { Flag(ar, v, u"Has Title Row"); });
  Optional(ar, hasHeaderRow, version >= 6, [&](int& v) { Flag(ar, v, u"Has Header Row"); });
  Optional(ar, applyTableStyleTextAlign, version >= 6, [&](int& v) { Flag(ar, v, u"Apply Table Style's Text Alignment"); });
}

void OtherBlock::Serialize(CArchive& ar, int) {
  Number(ar, rotation, u"the rotation");
  Choice(ar, linkPathRow, u"the link path type", 0, 2);
  Text(ar, picturesFolder, u"the pictures folder", kMaxText);
  Flag(ar, offsetDescenders, u"Offset Decenders");
  // Trims a copy, so that storing leaves the member as it was.
  if (ar.IsStoring()) {
    CString trimmed(descenderChars);
    trimmed.Trim();
    ar << trimmed;
  } else {
    Text(ar, descenderChars, u"the descender characters", kMaxText);
  }
  // The rotation again: the one a reader takes.
  Number(ar, rotation, u"the rotation");
  Number(ar, descenderPoints, u"the descender offset");
}

namespace {

// Falls back to a fixed English sentence when the string resource cannot be loaded, so the message
// is not left without its heading.
CString NotAnOptionsFile(const CString& path, const CString& why) {
  CString head;
  if (!head.LoadString(IDS_NOT_OPTIONS_FILE)) head = u"This is not a valid options file.";
  return head + u"\n\n" + path + u": " + why + u".";
}

}  // namespace

// Every failure returns before the final assignment to *out, so the caller's structure is either
// complete or untouched.
bool ParseOptionFile(const std::vector<BYTE>& bytes, const CString& path, OptionFile* out, CString* message) {
  CMemFile memory(bytes, path);
  CArchive ar(&memory, CArchive::load);
  OptionFile file;
  bool headerRead = false;
  // Must be set before each block is read, because both catch handlers use it to say where reading
  // stopped.
  const WCHAR* part = u"its format version";
  try {
    CString header;
    ar >> header;
    if (header.CompareNoCase(kOptionFileHeader) != 0) {
      *message = NotAnOptionsFile(path, u"it does not start with \"Quillgrid Options\"");
      return false;
    }
    headerRead = true;
    ar >> file.version;
    // Checked before any block, since the blocks only test for "at least version n": a version of
    // -1 would otherwise be read like version 0, and a 7 like version 6.
    if (file.version < 0 || file.version > kOptionFileVersion) {
      CString why;
      why.Format(u"its format version is %d; versions 0 to %d are read", file.version, kOptionFileVersion);
      *message = NotAnOptionsFile(path, why);
      return false;
    }
    part = u"the Layer & Color options";
    file.layerColor.Serialize(ar, file.version);
    part = u"the Scale options";
    file.scale.Serialize(ar, file.version);
    part = u"the Object & Font Map options";
    file.object.Serialize(ar, file.version);
    // For versions 0 and 1 the optional stays empty, which tells LoadOptionFile to leave the Other
    // page alone.
    if (file.version >= 2) {
      part = u"the Other options";
      file.other.emplace();
      file.other->Serialize(ar, file.version);
    }
  } catch (const CArchiveException& e) {
    if (!headerRead) {
      // Too short for the header: not one of ours at all.
      *message = NotAnOptionsFile(path, u"it does not start with \"Quillgrid Options\"");
      return false;
    }
    *message = e.GetErrorMessage() + u"\n\nThe file ends inside " + part + u".";
    return false;
  } catch (const BadValue& bad) {
    *message = NotAnOptionsFile(path, CString(u"in ") + part + u", " + bad.what);
    return false;
  }
  // Left-over bytes mean that the content does not match its version. With 500 bytes in the file
  // and 496 read, the message says that 4 bytes follow.
  if (memory.GetPosition() != memory.GetLength()) {
    CString why;
    why.Format(u"%llu bytes follow its last option", static_cast<unsigned long long>(memory.GetLength() - memory.GetPosition()));
    *message = NotAnOptionsFile(path, why);
    return false;
  }
  *out = std::move(file);
  return true;
}

bool ReadOptionFile(const CString& path, OptionFile* out, CString* message) {
  CFile file;
  CFileException error;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary, &error)) {
    *message = error.GetErrorMessage();
    return false;
  }
  // One byte more than an option file may have tells an oversized one (or a device without end).
  std::vector<BYTE> bytes(static_cast<std::size_t>(kMaxOptionFileBytes) + 1);
  UINT got = 0;
  try {
    got = file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  } catch (const CFileException& e) {
    *message = e.GetErrorMessage();
    return false;
  }
  // The buffer holds 65537 bytes, so a file of exactly 65536 passes and a full buffer means too
  // large.
  if (got > kMaxOptionFileBytes) {
    CString why;
    why.Format(u"it is larger than %llu bytes", static_cast<unsigned long long>(kMaxOptionFileBytes));
    *message = NotAnOptionsFile(path, why);
    return false;
  }
  bytes.resize(got);
  return ParseOptionFile(bytes, path, out, message);
}

std::vector<BYTE> OptionFileBytes(const OptionFile& data) {
  CMemFile memory;
  CArchive ar(&memory, CArchive::store);
  // Serialize is not const, and storing fills empty optionals, so it runs on a copy.
  OptionFile copy = data;
  ar << CString(kOptionFileHeader) << kOptionFileVersion;
  copy.layerColor.Serialize(ar, kOptionFileVersion);
  copy.scale.Serialize(ar, kOptionFileVersion);
  copy.object.Serialize(ar, kOptionFileVersion);
  // The current version has the Other block, so one with default values is written when the caller
  // gave none.
  if (!copy.other) copy.other.emplace();
  copy.other->Serialize(ar, kOptionFileVersion);
  return memory.Bytes();
}

bool WriteOptionFile(const CString& path, const OptionFile& data, CString* message) {
  // The bytes are complete in memory before the path is opened.
  const std::vector<BYTE> bytes = OptionFileBytes(data);
  CFile file;
  CFileException error;
  if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary, &error)) {
    *message = error.GetErrorMessage();
    return false;
  }
  try {
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Closed inside the try block so that an error raised on closing is reported as well.
    file.Close();
  } catch (const CFileException& e) {
    file.Abort();
    *message = e.GetErrorMessage();
    return false;
  }
  return true;
}
