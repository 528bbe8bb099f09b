// A small Excel for the shape reader's tests: the Shape interfaces answered from shapes of the
// workbook model, with failure injection per shape and member, call recording, and a clipboard
// filled as Excel fills it on Copy and CopyPicture (encoded images for pictures, a metafile of
// the shape otherwise, drawn by the picture library).
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "addin/excel/excel.h"
#include "host/model/shape.h"
#include "platform/com/object.h"

namespace fake {

// What the fakes share: failures to inject, calls seen, clipboard contents, drop-down lists.
struct Host {
  // (shape name, member) -> HRESULT the member fails with; member "*" fails every member.
  std::map<std::pair<std::u16string, std::string>, HRESULT> failures;
  // Encoded picture data a Copy of the named picture offers: (format name, bytes), in order.
  std::map<std::u16string, std::vector<std::pair<std::u16string, std::string>>> pictureData;
  // Application.Range(address) lists: address -> cell texts from the top.
  std::map<std::u16string, std::vector<std::u16string>> lists;
  // Zoom of the active window, and every value written to it.
  _variant_t zoom = _variant_t(100.0);
  std::vector<_variant_t> zoomWrites;
  // Members called, as "name.member".
  std::vector<std::string> calls;
  // Variant types of the indexes passed to Shapes.Item and GroupItems.Item.
  std::set<VARTYPE> itemIndexTypes;
  // Addresses given to Application.Range.
  std::vector<std::u16string> rangeAddresses;
  bool recordCalls = true;

  HRESULT Check(const std::u16string& shape, const char* member);
};

// The worksheet whose Shapes are the given model shapes (held by reference).
CComPtr<excel::_Worksheet> MakeWorksheet(Host& host, const std::vector<qg::model::Shape>& shapes);
// The application: ActiveWindow (its Zoom in host.zoom) and Range over host.lists.
CComPtr<excel::_Application> MakeApplication(Host& host);
// One shape.
CComPtr<excel::Shape> MakeShape(Host& host, const qg::model::Shape& shape);

}  // namespace fake
