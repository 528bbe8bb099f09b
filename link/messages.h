// The message protocol between the add-in's hidden window and the companion's window.
//
// The two windows find each other by caption. The add-in sends the companion WM_TABLE_SIZE before
// each area, one WM_COPYDATA per cell or shape record, and WM_COMPANION_SIGNAL with IMPORT_DONE
// after the last area (or ADDIN_DISCONNECTING when it goes away). The companion may send the
// add-in WM_IMPORT_REQUEST. Every send is synchronous; the add-in reads the results of
// WM_IMPORT_REQUEST and WM_TABLE_SIZE only.
//
// The companion serves one import at a time, from the WM_TABLE_SIZE of its first area to its
// IMPORT_DONE: while it serves one add-in's import it answers every message of another with
// kCompanionBusy and keeps nothing of it, so the other add-in stops its import.
//
// The ids are plain integers so that this header needs no window layer; they equal WM_USER + 101,
// + 102 and + 104 of the window layer, and kLinkCopyDataMessage equals its WM_COPYDATA.
#pragma once

#include "platform/com/types.h"

// wParam: rows of the area about to be sent; lParam: its columns (32-bit signed counts).
// Result: kCompanionBusy when the companion is serving another add-in's import; anything else
// takes the table.
inline constexpr UINT WM_TABLE_SIZE = 1125;  // WM_USER + 101
// wParam: 0; lParam: a signal code below.
inline constexpr UINT WM_COMPANION_SIGNAL = 1126;  // WM_USER + 102
// Companion to add-in. lParam: 0 the whole worksheet, nonzero the selected range. The result is
// the import's result: 0 on success.
inline constexpr UINT WM_IMPORT_REQUEST = 1128;  // WM_USER + 104
// The record carrier: WM_COPYDATA, wParam the add-in's hidden window, lParam a COPYDATASTRUCT with
// dwData 0, cbData the record's size and lpData the record.
inline constexpr UINT kLinkCopyDataMessage = 74;  // WM_COPYDATA

// Signal codes of WM_COMPANION_SIGNAL.
inline constexpr LONG_PTR IMPORT_DONE = 1;          // an import has sent all its tables and shapes
inline constexpr LONG_PTR ADDIN_DISCONNECTING = 2;  // the add-in disconnects, before its window goes

// The companion's answer to a message of an add-in whose import it cannot take now ("BUSY").
inline constexpr LONG_PTR kCompanionBusy = 0x42555359;

// dwData of every record's COPYDATASTRUCT.
inline constexpr ULONG_PTR kLinkCopyDataTag = 0;

// Caption of the companion's top-level window (any window class).
inline constexpr const WCHAR* kCompanionWindowCaption = u"2815DA81-AD05-4739-A2AA-3929B1E3CF56";
// Caption of the add-in's hidden link window, the same in every language.
inline constexpr const WCHAR* kAddinWindowCaption = u"EE31D9CE-5075-4dd4-B3B9-431D727FADD0";

// Name of the shared-memory block in which the companion publishes its layers and colours: UTF-16LE
// text ending at the first NUL, lines separated by LF.
inline constexpr const WCHAR* kCompanionListBlockName = u"44B6A251-3F73-4f4b-8A23-F17A5E2A3C5D";
// Start of a layer line of the list block: the marker, one separator, names joined by "|".
inline constexpr const WCHAR* kListBlockLayerMarker = u"9E8AD1F9-1A5E-48c9-BB9E-20FBA39AA9DB";
// Start of a colour line: the marker, one separator, decimal COLORREFs joined by "|".
inline constexpr const WCHAR* kListBlockColorMarker = u"0D48CF1C-0FF1-4e58-B770-C6D63E9BF408";
