// The Office add-in interfaces: the connection interface every COM add-in implements, and the
// ribbon's custom-UI request.
#pragma once

#include <tuple>

#include "platform/com/com.h"
#include "platform/com/variant.h"

namespace office {

enum ext_ConnectMode : LONG {
  ext_cm_AfterStartup = 0,
  ext_cm_Startup = 1,
  ext_cm_External = 2,
  ext_cm_CommandLine = 3,
};

enum ext_DisconnectMode : LONG {
  ext_dm_HostShutdown = 0,
  ext_dm_UserClosed = 1,
};

struct _IDTExtensibility2 : IDispatch {
  static constexpr IID iid = MakeGuid("EB633295-926A-43E0-A1AB-EF851F797915");
  virtual HRESULT OnConnection(IDispatch* application, LONG connectMode, IDispatch* addInInst,
                               SAFEARRAY** custom) = 0;
  virtual HRESULT OnDisconnection(LONG removeMode, SAFEARRAY** custom) = 0;
  virtual HRESULT OnAddInsUpdate(SAFEARRAY** custom) = 0;
  virtual HRESULT OnStartupComplete(SAFEARRAY** custom) = 0;
  virtual HRESULT OnBeginShutdown(SAFEARRAY** custom) = 0;
};

struct IRibbonExtensibility : IDispatch {
  static constexpr IID iid = MakeGuid("49ECD2A0-1C4B-4C4B-801D-1AD59479E32E");
  // The ribbon XML for the ribbon whose id is given.
  virtual HRESULT GetCustomUI(BSTR ribbonId, BSTR* ribbonXml) = 0;
};

// The control a ribbon callback is invoked for.
struct IRibbonControl : IDispatch {
  static constexpr IID iid = MakeGuid("1C4D3A2E-8B5F-4E61-9A07-3D2B6C8E5F10");
  using bases = std::tuple<IDispatch>;
  virtual HRESULT get_Id(BSTR* result) = 0;
  virtual HRESULT get_Tag(BSTR* result) = 0;
};

}  // namespace office
