// The sheets that are no worksheet: a chart sheet answers as Excel's Chart object and a dialog
// sheet as its DialogSheet object. Each has its name and nothing the add-in reads from a
// worksheet: asked for _Worksheet, it says E_NOINTERFACE, as Excel's do.
#include "host/excel/internal/objects.h"

namespace qg::host {

namespace {

XL_INTERFACE(ChartSheet, "15060B35-A8F2-4E40-B647-A28E251BA7CB")
  XL_BSTR_GET(Name)
};

XL_INTERFACE(DialogSheet, "3E13BDFA-5AE4-4D3E-B65D-0CF4AC0F403E")
  XL_BSTR_GET(Name)
};

template <class Derived, class Itf, Member kName>
class OtherSheetObject : public XlObject<Derived, Itf> {
 public:
  OtherSheetObject(CoreRef core, SheetRef sheet) : XlObject<Derived, Itf>(std::move(core)), sheet_(sheet) {}
  HRESULT get_Name(BSTR* r) override {
    return this->Get(kName, r, [&](BSTR* out) {
      *out = AllocBstr(sheet_.ws().name);
      return S_OK;
    });
  }

 private:
  SheetRef sheet_;
};

class ChartSheetObject final : public OtherSheetObject<ChartSheetObject, ChartSheet, Member::Chart_Name> {
 public:
  QG_XL_TYPE_NAME("Chart")
  using OtherSheetObject::OtherSheetObject;
};

class DialogSheetObject final : public OtherSheetObject<DialogSheetObject, DialogSheet, Member::DialogSheet_Name> {
 public:
  QG_XL_TYPE_NAME("DialogSheet")
  using OtherSheetObject::OtherSheetObject;
};

}  // namespace

CComPtr<IDispatch> NewSheet(const CoreRef& core, const SheetRef& sheet) {
  switch (sheet.ws().kind) {
    case model::SheetKind::Chart: return CComPtr<IDispatch>(MakeCom<ChartSheetObject>(core, sheet).p());
    case model::SheetKind::Dialog: return CComPtr<IDispatch>(MakeCom<DialogSheetObject>(core, sheet).p());
    case model::SheetKind::Worksheet:
    case model::SheetKind::Macro: break;
  }
  return CComPtr<IDispatch>(NewWorksheet(core, sheet).p());
}

}  // namespace qg::host
