// The ProjectWise connector as the add-in reaches it: a sibling COM add-in of Excel ("QuillgridPW.
// Connect") whose object answers this interface. It says whether the active workbook is a
// document managed on a ProjectWise datasource, and takes the user's choice for the server copy
// and the path the imported table is to refer to. The contract only: no code lives here.
#pragma once

#include <tuple>

#include "platform/com/com.h"

namespace projectwise {

inline constexpr const WCHAR* kConnectorProgId = u"QuillgridPW.Connect";
// The class of the connector; the check runs only when its key exists under HKEY_CLASSES_ROOT.
inline constexpr CLSID CLSID_QuillgridPWConnect = MakeGuid("88CCE1C4-8A32-4DA2-8ED4-743FBB0E9BA5");

// QueryDocument's statuses.
inline constexpr LONG kDocumentManaged = 0;      // the text is its path on the server side
inline constexpr LONG kDocumentNotFound = 50000;  // not on the active datasource
// SetDocumentState's codes.
inline constexpr LONG kStateCheckIn = 1010;  // Check In and Update Server Copy
inline constexpr LONG kStateFree = 1013;     // Free, Cancel and a closed dialog
// The table path that leaves the link to the connector ("?").
inline constexpr const WCHAR* kConnectorTablePath = u"?";

// The connector interface. Its methods sit at fixed places after those of IDispatch, and the
// add-in calls the 2nd, 3rd and 5th; the 1st and 4th are the connector's own.
struct IQuillgridPWConnect : IDispatch {
  static constexpr IID iid = MakeGuid("4F0485EF-CBC0-4A33-8DE9-253CF76D5F64");
  using bases = std::tuple<IDispatch>;
  // 1st: the connector's own (not used by the add-in).
  virtual HRESULT Reserved1() = 0;
  // 2nd: whether the active workbook is a managed document. Returns its status (above; any other
  // value is an error) and sets *text (a new BSTR, which the caller frees): the server path for
  // kDocumentManaged, a message for an error (meant for the user when it begins with "*").
  virtual LONG QueryDocument(BSTR* text) = 0;
  // 3rd: the text QueryDocument gave and the user's choice (kStateCheckIn or kStateFree).
  virtual HRESULT SetDocumentState(BSTR text, LONG code) = 0;
  // 4th: the connector's own (not used by the add-in).
  virtual HRESULT Reserved4() = 0;
  // 5th: the path the imported table is to refer to.
  virtual HRESULT SetTablePath(BSTR path) = 0;
};

}  // namespace projectwise
