// The frame that carries one window message between processes.
//
// Every frame is a fixed 48-byte header followed by `payloadBytes` bytes of payload. Both ends
// run on the same machine, so fields are in host byte order; they are still read field by field
// and checked before anything in them is believed. A connection carries requests (sends and
// posts) from the process that opened it to the process that accepted it, and replies the other
// way. A reply names the send it answers by its sequence number: several sends may wait on one
// connection when sends nest, and the answer of an inner one may come after an outer one's.
//
// A pointer in wParam or lParam names memory of the sender, so it never travels as a value: the
// messages whose parameters point at data this layer knows travel with that data (Crossing
// below), and the rest of that family is refused at both ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qg::msg {

inline constexpr std::uint32_t kFrameMagic = 0x4D57'4751;  // "QGWM" in memory order
inline constexpr std::size_t kFrameHeaderBytes = 48;
// Largest payload accepted. A cell record is 13064 bytes; anything near this limit is a fault.
inline constexpr std::uint32_t kMaxPayloadBytes = 1u << 20;

// Largest text of WM_SETTEXT and WM_GETTEXT between processes, in UTF-16 units.
inline constexpr std::uint32_t kMaxTextUnits = kMaxPayloadBytes / 2;

// How a message travels between processes.
enum class Crossing {
  kValues,    // wParam and lParam as 64-bit values, no payload (WM_USER and up: the application's
              // own contract, as on Windows)
  kCopyData,  // WM_COPYDATA: the COPYDATASTRUCT's bytes as payload, its dwData in lParam
  kTextIn,    // WM_SETTEXT: the text (UTF-16, no terminator) as payload; lParam 1, or 0 for none
  kTextOut,   // WM_GETTEXT: wParam the caller's buffer size in units (lParam, the caller's
              // buffer, is sent as 0 and never read); the reply carries the text copied (no
              // terminator) as payload and its length in units as the result
  kRefused,   // creation, destruction, timers and WM_QUIT: they carry a pointer into the
              // sender's memory, or only the window's own process may make them
};
Crossing CrossingOf(std::uint32_t message);
// Whether the message's parameters point at data (WM_COPYDATA, WM_SETTEXT, WM_GETTEXT), which
// lives only as long as a send: such a message cannot be posted, to any window.
inline bool CarriesData(std::uint32_t message) {
  const Crossing c = CrossingOf(message);
  return c == Crossing::kCopyData || c == Crossing::kTextIn || c == Crossing::kTextOut;
}

enum class FrameKind : std::uint16_t {
  kSend = 1,   // synchronous message; the receiver answers with a kReply
  kPost = 2,   // queued message; no answer
  kReply = 3,  // the LRESULT of the last kSend on this connection
};

struct FrameHeader {
  std::uint32_t magic = kFrameMagic;
  FrameKind kind = FrameKind::kSend;
  std::uint16_t reserved = 0;
  std::uint32_t message = 0;       // message id (kReply: the id of the answered message)
  std::uint32_t payloadBytes = 0;  // bytes after the header (WM_COPYDATA and WM_SETTEXT sends, and
                                   // WM_GETTEXT replies, carry some)
  std::uint64_t hwnd = 0;          // target window (kReply: the window that answered)
  std::uint64_t wParam = 0;
  std::uint64_t lParam = 0;        // WM_COPYDATA: its dwData; WM_SETTEXT: 1 (0: no text); kReply: the LRESULT
  std::uint64_t sequence = 0;      // kSend: chosen by the sender; kReply: echoed
};

inline void EncodeFrameHeader(const FrameHeader& h, unsigned char out[kFrameHeaderBytes]) {
  auto put = [&out](std::size_t at, const void* v, std::size_t n) { std::memcpy(out + at, v, n); };
  const auto kind = static_cast<std::uint16_t>(h.kind);
  put(0, &h.magic, 4);
  put(4, &kind, 2);
  put(6, &h.reserved, 2);
  put(8, &h.message, 4);
  put(12, &h.payloadBytes, 4);
  put(16, &h.hwnd, 8);
  put(24, &h.wParam, 8);
  put(32, &h.lParam, 8);
  put(40, &h.sequence, 8);
}

inline FrameHeader DecodeFrameHeader(const unsigned char in[kFrameHeaderBytes]) {
  FrameHeader h;
  auto get = [&in](std::size_t at, void* v, std::size_t n) { std::memcpy(v, in + at, n); };
  std::uint16_t kind = 0;
  get(0, &h.magic, 4);
  get(4, &kind, 2);
  h.kind = static_cast<FrameKind>(kind);
  get(6, &h.reserved, 2);
  get(8, &h.message, 4);
  get(12, &h.payloadBytes, 4);
  get(16, &h.hwnd, 8);
  get(24, &h.wParam, 8);
  get(32, &h.lParam, 8);
  get(40, &h.sequence, 8);
  return h;
}

// Why a header is refused, or nullptr when it is acceptable. `fromConnector` is true for frames
// read on an accepted connection (requests), false for frames read on a connection we opened
// (replies).
const char* CheckFrameHeader(const FrameHeader& h, bool fromConnector);

}  // namespace qg::msg
