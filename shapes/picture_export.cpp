#include "shapes/picture_export.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include "link/import_context.h"
#include "options/registry.h"
#include "platform/mfc/msgbox.h"
#include "platform/win/crt.h"
#include "platform/win/gdi.h"
#include "platform/win/output_file.h"
#include "platform/win/shell.h"
#include "base/utf.h"
#include "shapes/clipboard_data_object.h"
#include "util/uti_func.h"

namespace {

constexpr LONG kPictureType = excel::msoPicture;
constexpr LONG kChartType = excel::msoChart;
// Room of szPicturePath without its terminator.
constexpr int kMaxPicturePathChars = static_cast<int>(kPicturePathUnits) - 1;
// The longest extension SaveClipboardPicture adds.
constexpr int kPictureExtensionChars = 4;

// A diagnostic line of the picture export: standard output, never the log.
void Diagnostic(const CString& line) {
  fputws(line, stdout);
  std::fflush(stdout);
}

template <class... Args>
void DiagnosticF(LPCWSTR format, const Args&... args) {
  CString line;
  line.Format(format, args...);
  Diagnostic(line);
}

void ShowSaveFailure(const CString& path, DWORD error) {
  CString message;
  message.Format(u"Failed to save the picture file: %s. Error Code: %d.", static_cast<LPCWSTR>(path),
                 static_cast<int>(error));
  AfxMessageBox(message, MB_OK);
}

// Writes bytes to the file, whole or not at all. 0 or the system error code.
DWORD WriteWholeFile(const CString& path, const void* data, std::size_t size) {
  return qg_win::WriteFileAtomically(Utf16ToUtf8(path.view()), data, size);
}

// The workbook's file title: its name without folder and extension ("Report.xlsx" -> "Report").
CString FileTitle(const CString& workbookName) {
  CString name(PathFindFileNameW(static_cast<LPCWSTR>(workbookName)));
  const int dot = name.ReverseFind(u'.');
  if (dot > 0) name = name.Left(dot);
  return name;
}

// The leading whole number of text as a standard string-to-integer conversion reads it:
// leading white space, an optional sign, digits; 0 when there are none. Saturates at the
// limits of int.
int LeadingInteger(const CString& text) {
  int i = 0;
  const int n = text.GetLength();
  while (i < n && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  long long value = 0;
  for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    if (value > std::numeric_limits<int>::max()) value = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// A geometry value cut toward zero and made non-negative, held inside int.
int WholePoints(double value) {
  if (!std::isfinite(value)) return 0;
  const double cut = std::trunc(std::fabs(value));
  return cut >= static_cast<double>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                      : static_cast<int>(cut);
}

// Pixels of a length in points at 96 dpi, cut toward zero.
int PixelsOf(double points) {
  const double px = points / 0.75;
  if (!std::isfinite(px) || px <= 0) return 0;
  return px >= 16384.0 ? 16384 : static_cast<int>(px);
}

// A chart's bitmap is at most this many pixels wide and high (64 MiB of pixels): a chart anchored
// over a whole sheet would otherwise take gigabytes.
constexpr int kMaxBitmapSide = 4096;

// The pixel size of a chart's bitmap: its size at 96 dpi, scaled down with its proportions kept
// when a side would be longer than kMaxBitmapSide.
void ChartBitmapSize(double widthPt, double heightPt, int* width, int* height) {
  *width = PixelsOf(widthPt);
  *height = PixelsOf(heightPt);
  const int longer = std::max(*width, *height);
  if (longer <= kMaxBitmapSide) return;
  // The longer side gets kMaxBitmapSide pixels, the other its share of them (at least one).
  const bool wide = *height == 0 || (*width != 0 && widthPt >= heightPt);
  const double ratio = wide ? heightPt / widthPt : widthPt / heightPt;
  const int shorter = (wide ? *height : *width) == 0 ? 0 : std::clamp(static_cast<int>(kMaxBitmapSide * ratio), 1, kMaxBitmapSide);
  *width = wide ? kMaxBitmapSide : shorter;
  *height = wide ? shorter : kMaxBitmapSide;
}

template <std::size_t N>
void CopyPath(WCHAR (&field)[N], const CString& path) {
  const int n = std::min(path.GetLength(), static_cast<int>(N) - 1);
  std::memcpy(field, static_cast<LPCWSTR>(path), static_cast<std::size_t>(n) * sizeof(WCHAR));
  field[n] = 0;
}

}  // namespace

CString PictureTimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32] = {};
  std::strftime(text, sizeof(text), "%Y%m%d%H%M", &local);
  return CString(text);
}

CString MakeSafeFileName(const CString& name) {
  CString safe = name;
  for (int i = 0; i < safe.GetLength(); ++i) {
    const WCHAR ch = safe[i];
    if (ch < 0x20 || ch == 0x7F || ch == u'/' || ch == u'\\' || ch == u':' || ch == u'*' || ch == u'?' ||
        ch == u'"' || ch == u'<' || ch == u'>' || ch == u'|')
      safe.SetAt(i, u'_');
  }
  if (safe == u"." || safe == u".." || safe.Left(2) == u"..") {
    for (int i = 0; i < safe.GetLength() && safe[i] == u'.'; ++i) safe.SetAt(i, u'_');
  }
  return safe;
}

CString GetPicturesFolder() {
  CString defaultFolder = CUtiFunc::GetMyDocumentsFolder() + u"Quillgrid Pictures";
  CUtiFunc::AddBackslash(defaultFolder);

  CString folder = CRegistry::GetProfileString(kGlobalSection, u"PicturesFolder", defaultFolder);
  // An empty value is the option's "not set": the default folder, not the root.
  if (folder.IsEmpty()) folder = defaultFolder;
  CUtiFunc::AddBackslash(folder);

  if (PathIsRelativeW(folder)) {
    const CString drawingFolder = CRegistry::GetProfileString(kGlobalSection, u"CurDrawingFolder", u"");
    if (!drawingFolder.IsEmpty()) {
      CString based = drawingFolder.Left(static_cast<int>(MAX_PATH) - 1);
      CUtiFunc::AddBackslash(based);
      based += folder;
      if (!CreateDirectoryW(based, nullptr) && GetLastError() == static_cast<DWORD>(ERROR_PATH_NOT_FOUND))
        folder = defaultFolder;
      else
        folder = based;
    }
  }
  CreateDirectoryW(folder, nullptr);
  return folder;
}

CString MakePictureFileName(const CString& shapeName, const CString& workbookPath, const CString& workbookName,
                            CString& baseName, LONG nType, int left, int top, int width, int height) {
  if (shapeName.IsEmpty()) return CString();

  const CString name = MakeSafeFileName(shapeName);
  const bool saved = !workbookPath.IsEmpty();
  const CString prefix = saved ? MakeSafeFileName(FileTitle(workbookName)) : PictureTimeStamp();

  CString base;
  if (nType == kPictureType) {
    if (name.GetLength() > 8 && name.Left(8).CompareNoCase(u"Picture ") == 0) {
      const int n = LeadingInteger(name.Mid(8));
      CString defaultName;
      defaultName.Format(u"Picture %d", n);
      if (name.CompareNoCase(defaultName) == 0) {
        if (saved)
          base.Format(u"%s_pic%d_%d_%d_%d_%d", static_cast<LPCWSTR>(prefix), n, left, top, width, height);
        else
          base.Format(u"%spic%d_%d_%d_%d_%d", static_cast<LPCWSTR>(prefix), n, left, top, width, height);
      }
    }
    if (base.IsEmpty()) base = name;
  } else if (nType == kChartType) {
    base.Format(saved ? u"%s_%s.bmp" : u"%s%s.bmp", static_cast<LPCWSTR>(prefix), static_cast<LPCWSTR>(name));
  } else {
    base.Format(saved ? u"%s_%s.wmf" : u"%s%s.wmf", static_cast<LPCWSTR>(prefix), static_cast<LPCWSTR>(name));
  }

  CRegistry::SetRegistryKey(HKEY_CURRENT_USER, kCompanyKey);
  CString folder = GetPicturesFolder();
  CUtiFunc::AddBackslash(folder);
  if (!PathFileExistsW(folder)) CreateDirectoryW(folder, nullptr);

  baseName = base;
  return folder + base;
}

CString SaveClipboardPicture(const CString& path) {
  CClipboardDataObject data;
  if (!data.AttachClipboard()) {
    AfxMessageBox(u"Failed to read the picture data.", MB_OK);
    return CString();
  }

  struct Pass {
    LPCWSTR formatName;
    LPCWSTR extension;
    LPCWSTR label;
  };
  static constexpr Pass kPasses[] = {{u"JFIF", u".jpg", u"JPG"}, {u"PNG", u".png", u"PNG"}, {u"GIF", u".gif", u"GIF"}};

  CString result;
  CString lastName;
  UINT found = 0;
  for (const Pass& pass : kPasses) {
    data.BeginEnumFormats();
    UINT format = 0;
    while (data.GetNextFormat(&format)) {
      if (!data.IsDataAvailable(format)) continue;
      WCHAR name[256] = {};
      GetClipboardFormatNameW(format, name, 256);
      lastName = name;
      if (lastName.CompareNoCase(pass.formatName) != 0) continue;
      found = format;
      HGLOBAL block = data.GetGlobalData(format);
      if (!block) {
        DiagnosticF(u"The handle of the global memory block %s is NULL.\n", pass.label);
        continue;
      }
      const CString file = path + pass.extension;
      const void* bytes = GlobalLock(block);
      const DWORD error = WriteWholeFile(file, bytes, GlobalSize(block));
      GlobalUnlock(block);
      GlobalFree(block);
      if (error == 0) {
        result = file;
      } else {
        ShowSaveFailure(file, error);
        result.Empty();
      }
    }
    if (found) break;
  }
  DiagnosticF(u"Picture Format: %u, %s.\n", found, static_cast<LPCWSTR>(lastName));
  return result;
}

BOOL RenderMetafileToBitmap(const CString& path, const METAFILEPICT& mfp, int pixelWidth, int pixelHeight) {
  HDC info = CreateICW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC memory = CreateCompatibleDC(info);
  BOOL result = FALSE;
  if (memory) {
    SetMapMode(memory, mfp.mm);
    if (mfp.mm == MM_ISOTROPIC || mfp.mm == MM_ANISOTROPIC) SetViewportExtEx(memory, pixelWidth, pixelHeight, nullptr);

    BITMAPINFO bi{};
    bi.bmiHeader = qg_win::MakeBitmapInfoHeader32(pixelWidth, pixelHeight);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
      HGDIOBJ old = SelectObject(memory, bitmap);
      SetBkMode(memory, TRANSPARENT);
      // The white background is filled in device pixels, whatever the metafile's mapping.
      SaveDC(memory);
      SetMapMode(memory, MM_TEXT);
      RECT all{0, 0, pixelWidth, pixelHeight};
      HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
      FillRect(memory, &all, white);
      DeleteObject(white);
      RestoreDC(memory, -1);

      PlayMetaFile(memory, mfp.hMF);

      const std::size_t pixelBytes = static_cast<std::size_t>(pixelWidth) * pixelHeight * 4;
      const std::vector<BYTE> file =
          qg_win::MakeBitmapFile32(pixelWidth, pixelHeight, static_cast<const BYTE*>(bits), pixelBytes);
      const DWORD error = file.empty() ? static_cast<DWORD>(ERROR_INVALID_PARAMETER)
                                       : WriteWholeFile(path, file.data(), file.size());
      if (error == 0) {
        result = TRUE;
      } else if (PathFileExistsW(path)) {
        // A file of that name is there (perhaps open elsewhere): it is used.
        result = TRUE;
      } else {
        ShowSaveFailure(path, error);
      }
      SelectObject(memory, old);
    }
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(memory);
  }
  if (info) DeleteDC(info);
  return result;
}

BOOL SaveChartBitmap(const CString& path, int pixelWidth, int pixelHeight) {
  if (path.IsEmpty() || !IsClipboardFormatAvailable(CF_METAFILEPICT)) return FALSE;
  if (!OpenClipboard(nullptr)) return FALSE;
  BOOL result = FALSE;
  if (HANDLE data = GetClipboardData(CF_METAFILEPICT)) {
    if (GlobalSize(data) >= sizeof(METAFILEPICT)) {
      if (const auto* mfp = static_cast<const METAFILEPICT*>(GlobalLock(data))) {
        result = RenderMetafileToBitmap(path, *mfp, pixelWidth, pixelHeight);
        GlobalUnlock(data);
      }
    }
  }
  CloseClipboard();
  return result;
}

BOOL SaveClipboardMetafile(const CString& path) {
  if (path.IsEmpty() || !IsClipboardFormatAvailable(CF_METAFILEPICT)) return FALSE;
  if (!OpenClipboard(nullptr)) return FALSE;
  HMETAFILE copy = nullptr;
  if (HANDLE data = GetClipboardData(CF_METAFILEPICT)) {
    if (GlobalSize(data) >= sizeof(METAFILEPICT)) {
      if (const auto* mfp = static_cast<const METAFILEPICT*>(GlobalLock(data))) {
        copy = CopyMetaFileW(mfp->hMF, path);
        GlobalUnlock(data);
      }
    }
  }
  CloseClipboard();
  if (!copy) return FALSE;
  DeleteMetaFile(copy);
  return TRUE;
}

BOOL ExportPictureFile(IImportContext* context, excel::Shape* shape, ShapeRecord& record, const CString& workbookPath,
                       const CString& workbookName) {
  QG_STEP(context);
  const CString name(shape->GetName().str());
  DiagnosticF(u"Export the pricture %s.\n", static_cast<LPCWSTR>(name));

  CString base;
  CString path = MakePictureFileName(name, workbookPath, workbookName, base, record.nType, WholePoints(record.dLeft),
                                     WholePoints(record.dTop), WholePoints(record.dWidth), WholePoints(record.dHeight));
  if (path.IsEmpty()) {
    DiagnosticF(u"Can't get the full path of the picture %s.\n", static_cast<LPCWSTR>(name));
    return FALSE;
  }
  const bool picture = record.nType == kPictureType;
  if (path.GetLength() + (picture ? kPictureExtensionChars : 0) > kMaxPicturePathChars) {
    // The record could not name the file: the shape is not sent.
    DiagnosticF(u"The path of the picture %s is too long.\n", static_cast<LPCWSTR>(path));
    return FALSE;
  }

  if (base.CompareNoCase(name) == 0) {
    for (LPCWSTR extension : {u".jpg", u".png", u".gif"}) {
      const CString existing = path + extension;
      if (PathFileExistsW(existing)) {
        CopyPath(record.szPicturePath, existing);
        return TRUE;
      }
    }
  }

  DiagnosticF(u"Prepare to save the pricture %s.\n", static_cast<LPCWSTR>(path));
  if (picture) {
    QG_STEP(context);
    shape->DoCopy();
    path = SaveClipboardPicture(path);
    if (path.IsEmpty()) return FALSE;
  } else {
    QG_STEP(context);
    shape->DoCopyPicture(vtMissing(), vtMissing());
    int width = 0, height = 0;
    ChartBitmapSize(record.dWidth, record.dHeight, &width, &height);
    if (!SaveChartBitmap(path, width, height)) return FALSE;
  }
  CopyPath(record.szPicturePath, path);
  return TRUE;
}

BOOL ExportMetafileFile(IImportContext* context, excel::Shape* shape, ShapeRecord& record, const CString& workbookPath,
                        const CString& workbookName) {
  QG_STEP(context);
  shape->DoCopy();
  QG_STEP(context);
  const CString name(shape->GetName().str());
  CString base;
  const CString path =
      MakePictureFileName(name, workbookPath, workbookName, base, record.nType, WholePoints(record.dLeft),
                          WholePoints(record.dTop), WholePoints(record.dWidth), WholePoints(record.dHeight));
  if (path.IsEmpty() || path.GetLength() > kMaxPicturePathChars) return FALSE;
  if (!SaveClipboardMetafile(path)) return FALSE;
  CopyPath(record.szPicturePath, path);
  return TRUE;
}
