// The bits of the option `ImportObj`: which kinds of worksheet content an import sends. The
// add-in's option page sets them, its import driver and shape reader read them, and the
// companion reads them to decide what it draws; so they live here, where both may include them.
#pragma once

inline constexpr int kImportBorder = 0x001;
inline constexpr int kImportText = 0x002;
inline constexpr int kImportPattern = 0x004;
inline constexpr int kImportShading = 0x008;
inline constexpr int kImportAutoShape = 0x010;
inline constexpr int kImportPicture = 0x020;
inline constexpr int kImportChart = 0x040;
inline constexpr int kImportMaskText = 0x080;
inline constexpr int kImportFormControl = 0x100;
inline constexpr int kImportWhiteBorder = 0x200;
inline constexpr int kImportWhiteShading = 0x400;
// What an import sends while the option is not set: borders, texts, patterns, shadings,
// AutoShapes, pictures and charts.
inline constexpr int kImportObjDefault = 0x7F;
