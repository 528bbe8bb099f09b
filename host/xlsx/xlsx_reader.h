// Reads .xlsx and .xlsm workbooks into the workbook model of the Excel stand-in.
//
// LoadWorkbook never throws: it returns a model, or one message naming the file, the package
// part and what was wrong ("book.xlsx: xl/worksheets/sheet2.xml: line 3: expecting '>'"). A sheet
// whose entry leads to no part is left out with a warning, and the rest loads.
// The package is untrusted input: part names and relationship targets must stay inside the
// package, external relationships are never followed, every part's size, the package's total
// size and each part's compression ratio are capped, XML depth and text lengths are capped, and
// DTDs are refused (so entity expansion cannot happen). A file that fails leaves no partial
// model behind.
//
// Worksheets are streamed from the zip entry through a small pull parser, so a large sheet costs
// memory for its cells (16 bytes each plus their text), not for its XML.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/model/workbook.h"

namespace qg::xlsx {

struct LoadLimits {
  uint64_t maxPartBytes = 512ull << 20;      // uncompressed size of one part
  uint64_t maxPackageBytes = 2048ull << 20;  // uncompressed size of all parts read
  // Largest uncompressed:compressed ratio of a part bigger than ratioFloorBytes.
  double maxCompressionRatio = 1000.0;
  uint64_t ratioFloorBytes = 1ull << 20;
  uint32_t maxEntries = 100000;              // zip entries
  uint32_t maxXmlDepth = 256;                // element nesting
  size_t maxTextBytes = 32ull << 20;         // one text node or attribute value
  size_t maxTagBytes = 4ull << 20;           // one start tag with its attributes
  uint32_t maxShapeDepth = 64;               // nested groups
};

struct LoadResult {
  std::unique_ptr<model::Workbook> workbook;  // set on success
  std::string error;                          // set on failure
  // On success, one line for each thing left out that did not stop the load ("book.xlsx:
  // sheet 'Macro1' is left out: its entry in xl/workbook.xml has no relationship id").
  std::vector<std::string> warnings;
  bool ok() const { return workbook != nullptr; }
};

// Loads the workbook at path. The model's Name is the file name and its Path the folder.
LoadResult LoadWorkbook(const std::string& path, const LoadLimits& limits = {});

// Loads a workbook from memory; displayName stands for the file in messages and in the model's
// Name. The bytes are not copied and must stay valid for the call.
LoadResult LoadWorkbookFromMemory(const void* data, size_t size, const std::string& displayName,
                                  const LoadLimits& limits = {});

}  // namespace qg::xlsx
