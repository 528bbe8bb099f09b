// OLE pictures: OleLoadPicture reads a picture from a stream and hands it out as IPicture or
// IPictureDisp, the object a ribbon button takes for its image.
//
// Only Windows bitmap files (BITMAPFILEHEADER, BITMAPINFOHEADER or a later info header,
// uncompressed or BI_BITFIELDS, 1 to 32 bits per pixel) are read: the one format the add-in
// loads. Anything else, or a bitmap whose header or pixel array does not fit its bytes, gives
// CTL_E_INVALIDPICTURE, as Windows does for data it cannot read. Sizes are in HIMETRIC
// (0.01 mm) at 96 pixels per inch, as Windows reports them for a screen.
#pragma once

#include <tuple>

#include "platform/com/stream.h"
#include "platform/com/unknown.h"

// "Invalid picture" (Automation error 481).
inline constexpr HRESULT CTL_E_INVALIDPICTURE = MakeHResult(0x800A01E1);

inline constexpr SHORT PICTYPE_UNINITIALIZED = -1;
inline constexpr SHORT PICTYPE_NONE = 0;
inline constexpr SHORT PICTYPE_BITMAP = 1;
inline constexpr SHORT PICTYPE_METAFILE = 2;
inline constexpr SHORT PICTYPE_ICON = 3;

using OLE_XSIZE_HIMETRIC = LONG;
using OLE_YSIZE_HIMETRIC = LONG;

// The properties of IPictureDisp, by DISPID.
inline constexpr DISPID DISPID_PICT_TYPE = 3;
inline constexpr DISPID DISPID_PICT_WIDTH = 4;
inline constexpr DISPID DISPID_PICT_HEIGHT = 5;

// The picture itself (the members this platform has).
struct IPicture : IUnknown {
  static constexpr IID iid = MakeGuid("7BF80980-BF32-101A-8BBB-00AA00300CAB");
  virtual HRESULT get_Type(SHORT* type) = 0;                  // PICTYPE_*
  virtual HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) = 0;
  virtual HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) = 0;
};

// The picture's automation face: the properties Type, Width and Height by name or DISPID.
struct IPictureDisp : IDispatch {
  static constexpr IID iid = MakeGuid("7BF80981-BF32-101A-8BBB-00AA00300CAB");
  using bases = std::tuple<IDispatch>;
};

// Reads a picture from the stream's position: lSize bytes, or up to the end when lSize is 0 or
// more than there is. fRunmode is not looked at. Asks the picture for riid (IID_IPicture,
// IID_IPictureDisp, IUnknown, IDispatch) into *ppvObj (null on failure). E_POINTER for a null
// stream or out pointer, CTL_E_INVALIDPICTURE for bytes that are not a readable bitmap,
// E_NOINTERFACE for another riid.
HRESULT OleLoadPicture(IStream* lpstream, LONG lSize, BOOL fRunmode, REFIID riid, void** ppvObj);
