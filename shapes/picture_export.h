// The picture export: pictures, charts and (with SupportWMF) other shapes become image files in
// the pictures folder, and their shape records name those files.
//
//   picture  Shape.Copy, then the clipboard's "JFIF", "PNG" or "GIF" data   -> .jpg .png .gif
//   chart    Shape.CopyPicture, then CF_METAFILEPICT drawn at 96 dpi         -> .bmp (32 bits)
//            (scaled down to at most 4096 pixels a side, its proportions kept)
//   other    Shape.Copy, then the CF_METAFILEPICT metafile as it is          -> .wmf
//
// Diagnostic lines go to standard output; the only message boxes are "Failed to read the picture
// data." and "Failed to save the picture file: %s. Error Code: %d.". Files are written under a
// temporary name and renamed when complete.
//
// File names are built from the workbook's name, the time, the shape's name and its geometry.
// The shape's name comes from the workbook, so every character that a file name cannot hold is
// replaced by "_" (see MakeSafeFileName), not only ":": a name can never lead a file out of the
// pictures folder.
#pragma once

#include "addin/excel/excel.h"
#include "link/shape_record.h"
#include "platform/mfc/cstring.h"
#include "platform/win/clipboard.h"

class IImportContext;

// The pictures folder with a trailing separator, created (one level) when missing: the option
// "PicturesFolder" of the global section, by default the documents folder followed by
// "Quillgrid Pictures/". A relative folder is taken relative to "CurDrawingFolder" when that is
// set; when that folder's parent does not exist, the default folder is used instead.
CString GetPicturesFolder();

// The full path (pictures folder + base name) of the image file of a shape; empty when the
// name is empty. baseName receives the base name. nType is the shape's MsoShapeType (13 picture,
// 3 chart, anything else a metafile); left, top, width and height are whole non-negative points.
// Default-named pictures ("Picture n") and charts and metafiles get the workbook's file title
// ("Report_...") or, for a workbook never saved, the twelve-digit time stamp in front.
CString MakePictureFileName(const CString& shapeName, const CString& workbookPath, const CString& workbookName,
                            CString& baseName, LONG nType, int left, int top, int width, int height);

// Writes the clipboard's encoded picture (JFIF before PNG before GIF) to path + its extension
// and returns that file's path; empty when the clipboard holds none of them or the file could
// not be written (then with a message box).
CString SaveClipboardPicture(const CString& path);

// Draws the clipboard's CF_METAFILEPICT into a 32-bit bitmap of the pixel size and writes it as
// a BMP file. 1 on success, 0 when there is no metafile or the file could not be written.
BOOL SaveChartBitmap(const CString& path, int pixelWidth, int pixelHeight);

// Draws the metafile on white at the pixel size and writes the BMP file of exactly
// 54 + 4 x width x height bytes. 1 on success (also when the file could not be created because
// a file of that name exists), 0 otherwise (with a message box).
BOOL RenderMetafileToBitmap(const CString& path, const METAFILEPICT& mfp, int pixelWidth, int pixelHeight);

// Copies the clipboard's CF_METAFILEPICT metafile to path as a WMF file. 1 on success.
BOOL SaveClipboardMetafile(const CString& path);

// The picture export sequence of a picture (nType 13) or chart (nType 3): reuse of an existing
// image of a user-named picture, else the clipboard export; on success szPicturePath holds the
// file's path. FALSE when the shape is not to be sent. COM errors propagate.
BOOL ExportPictureFile(IImportContext* context, excel::Shape* shape, ShapeRecord& record, const CString& workbookPath,
                       const CString& workbookName);

// The metafile export of an unconverted shape (SupportWMF on, with area): the shape's metafile
// as a .wmf file named in szPicturePath. FALSE when the shape is not to be sent.
BOOL ExportMetafileFile(IImportContext* context, excel::Shape* shape, ShapeRecord& record, const CString& workbookPath,
                        const CString& workbookName);

// The name with every character that may not stand in a file name replaced by "_": the path
// separators "/" and "\", ":", "*", "?", the double quote, "<", ">", "|" and the control
// characters; a name "." or "..", and the leading dots of a name that starts with "..", become
// underscores too.
CString MakeSafeFileName(const CString& name);

// The current local time as "%Y%m%d%H%M" (twelve digits).
CString PictureTimeStamp();
