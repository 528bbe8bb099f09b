// HRESULT values and the macros that take them apart. Only the codes the add-in, the Excel
// stand-in and the companion meet are listed; each is the value Windows uses.
#pragma once

#include "platform/com/types.h"

// Failure codes have the top bit set, so they are written as unsigned literals and cast here;
// 0x80004005 becomes a negative HRESULT, which FAILED relies on.
constexpr HRESULT MakeHResult(std::uint32_t v) { return static_cast<HRESULT>(v); }

inline constexpr HRESULT S_OK = 0;
// Not negative, so SUCCEEDED accepts it; a caller that must tell it from S_OK has to compare the
// value.
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002);
inline constexpr HRESULT E_POINTER = MakeHResult(0x80004003);
inline constexpr HRESULT E_ABORT = MakeHResult(0x80004004);
inline constexpr HRESULT E_FAIL = MakeHResult(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = MakeHResult(0x8000FFFF);
// The 0x8007 codes equal HRESULT_FROM_WIN32 of their low word: 5 gives 0x80070005.
inline constexpr HRESULT E_ACCESSDENIED = MakeHResult(0x80070005);
inline constexpr HRESULT E_HANDLE = MakeHResult(0x80070006);
inline constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057);

inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHResult(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHResult(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHResult(0x80040154);
inline constexpr HRESULT REGDB_E_READREGDB = MakeHResult(0x80040150);
inline constexpr HRESULT REGDB_E_WRITEREGDB = MakeHResult(0x80040151);
inline constexpr HRESULT CO_E_CLASSSTRING = MakeHResult(0x800401F3);
inline constexpr HRESULT CO_E_DLLNOTFOUND = MakeHResult(0x800401F8);
inline constexpr HRESULT SELFREG_E_TYPELIB = MakeHResult(0x80040200);
inline constexpr HRESULT SELFREG_E_CLASS = MakeHResult(0x80040201);
inline constexpr HRESULT RPC_E_CALL_REJECTED = MakeHResult(0x80010001);
inline constexpr HRESULT RPC_E_SERVERCALL_RETRYLATER = MakeHResult(0x8001010A);

// Facility 2, which the TYPE_E_ codes share: 0x8002802B splits into facility 2 and code 0x802B,
// the 8 there being part of the code.
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeHResult(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHResult(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeHResult(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHResult(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHResult(0x80020006);
inline constexpr HRESULT DISP_E_NONAMEDARGS = MakeHResult(0x80020007);
inline constexpr HRESULT DISP_E_BADVARTYPE = MakeHResult(0x80020008);
inline constexpr HRESULT DISP_E_EXCEPTION = MakeHResult(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = MakeHResult(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = MakeHResult(0x8002000B);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = MakeHResult(0x8002000D);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHResult(0x8002000E);
inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = MakeHResult(0x8002802B);
inline constexpr HRESULT TYPE_E_LIBNOTREGISTERED = MakeHResult(0x8002801D);
inline constexpr HRESULT TYPE_E_CANTLOADLIBRARY = MakeHResult(0x80029C4A);

// Excel's "the application is busy and refuses calls for the moment".
inline constexpr HRESULT VBA_E_IGNORE = MakeHResult(0x800AC472);

inline constexpr int FACILITY_NULL = 0;
inline constexpr int FACILITY_RPC = 1;
inline constexpr int FACILITY_DISPATCH = 2;
inline constexpr int FACILITY_ITF = 4;
inline constexpr int FACILITY_WIN32 = 7;
// The facility of VBA_E_IGNORE: 0x800A & 0x1FFF is 10.
inline constexpr int FACILITY_CONTROL = 10;

// Only the sign decides, so positive values other than S_OK also count as success.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr int HRESULT_CODE(HRESULT hr) { return static_cast<int>(static_cast<std::uint32_t>(hr) & 0xFFFF); }
// Going through unsigned keeps the sign bit from being smeared by the shift, and the 13-bit mask
// then drops the severity bit: 0x80020009 gives 0x8002, then 2.
constexpr int HRESULT_FACILITY(HRESULT hr) { return static_cast<int>((static_cast<std::uint32_t>(hr) >> 16) & 0x1FFF); }
constexpr HRESULT HRESULT_FROM_WIN32(std::uint32_t e) {
  // Zero stays S_OK, and a value with the top bit set is taken as an HRESULT already and returned
  // unchanged, so converting twice does no harm. A positive code keeps its low 16 bits and gains
  // facility 7 and the failure bit: 0x57 becomes 0x80070057, which is E_INVALIDARG.
  return static_cast<int32_t>(e) <= 0 ? static_cast<HRESULT>(e)
                                      : static_cast<HRESULT>((e & 0xFFFF) | (FACILITY_WIN32 << 16) | 0x80000000u);
}
