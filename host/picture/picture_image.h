// The images a picture of a workbook becomes: decoded to pixels, drawn at its size, encoded as
// PNG. What Shape.Copy offers for a picture, and what a group's metafile draws for its pictures.
//
// Every format a workbook can hold is read: PNG, JPEG, GIF, BMP and TIFF through gdk-pixbuf, SVG
// through librsvg (drawn at the picture's size), EMF and WMF played by the GDI stand-in's
// metafile players onto white. Sizes come from the file's header first, and an image of more
// than kMaxPicturePixels is refused before anything is decoded, so a hostile file cannot make
// the host allocate without bound.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/model/shape.h"

namespace qg::picture {

// The most pixels a picture may have (decoded, or drawn for a metafile or SVG).
inline constexpr double kMaxPicturePixels = 50e6;
// The longest side of a metafile or SVG drawn for the clipboard, in pixels.
inline constexpr int kMaxDrawnSide = 4096;

// Pixels, premultiplied ARGB in native 32-bit words (Cairo's ARGB32), rows top-down.
struct Raster {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// The pixel size a file's header gives (PNG, JPEG, GIF, BMP, TIFF); false when the header
// cannot be read.
bool ImageHeaderSize(const std::vector<uint8_t>& bytes, const std::string& format, int* width, int* height);

// A picture's pixels. Raster formats at their own size; SVG, EMF and WMF drawn at
// widthPx x heightPx (their own size when either is 0, at most kMaxDrawnSide a side). Nullopt
// with *error saying why ("the TIFF data cannot be read", "the picture is 30000 x 30000 pixels,
// more than ...").
std::optional<Raster> DecodePicture(const model::Picture& picture, int widthPx, int heightPx, std::string* error);

// The PNG file of the pixels; empty when they cannot be encoded.
std::vector<uint8_t> EncodePng(const Raster& raster);

// An encoded image as the clipboard carries it: its registered format name and the file's bytes.
struct EncodedImage {
  std::u16string formatName;  // "PNG", "JFIF", "GIF"
  std::vector<uint8_t> bytes;
};

// What copying a picture shown at widthPt x heightPt puts on the clipboard, as Excel does: "PNG"
// for every format (the file itself for a PNG, the fallback image of an SVG when it has one),
// and the file itself as "JFIF" for a JPEG and as "GIF" for a GIF. The image is flipped as the
// picture is (flipH, flipV); rotation stays with the shape. Empty with *error when the picture's
// data cannot be read (a JPEG or GIF whose pixels cannot be read still goes as its own file).
// A cropped picture (crop) shows only its part of the image, as Excel copies it (never the file
// itself then).
std::vector<EncodedImage> PictureClipboardImages(const model::Picture& picture, double widthPt, double heightPt,
                                                 bool flipH, bool flipV, std::string* error,
                                                 const model::PictureCrop& crop = {});

// The pixels flipped left to right and/or top to bottom.
void FlipRaster(Raster& raster, bool horizontal, bool vertical);

// The pixels scaled to width x height (each at least 1), averaged when shrunk.
Raster ScaleRaster(const Raster& raster, int width, int height);

// The pixels drawn into a raster of width x height through the affine map taking source pixel
// (i, j) to (ax i + ay j + ox, bx i + by j + oy); transparent where nothing lands.
Raster TransformRaster(const Raster& raster, int width, int height, double ax, double bx, double ay, double by, double ox,
                       double oy);

// A picture as it is shown at widthPt x heightPt: an SVG's fallback when it has one, flipped as
// the picture is. Raster formats keep their own size; SVG and metafiles are drawn at 96 pixels
// an inch. Nullopt with *error as DecodePicture gives it.
std::optional<Raster> ShownPicture(const model::Picture& picture, double widthPt, double heightPt, bool flipH,
                                   bool flipV, std::string* error, const model::PictureCrop& crop = {});

// The part of the pixels a crop leaves (fractions cut off each side, each side clamped so that
// at least one pixel stays; a negative side pads with transparent pixels, at most the image's
// own size again, and never past kMaxPicturePixels: then the pixels stay uncut).
Raster CropRaster(const Raster& raster, const model::PictureCrop& crop);

}  // namespace qg::picture
