// The frame that carries one window message between processes.
//
// Every frame is a fixed 48-byte header followed by `payloadBytes` bytes of payload. Both ends
// run on the same machine, so fields are in host byte order; they are still read field by field
// and checked before anything in them is believed. A connection carries requests (sends and
// posts) from the process that opened it to the process that accepted it, and replies the other
// way. A reply names the send it answers by its sequence number: several sends may wait on one
// connection when sends nest, and the answer of an inner one may come after an outer one's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qg::msg {

inline constexpr std::uint32_t kFrameMagic = 0x4D57'4751;  // "QGWM" in memory order
inline constexpr std::size_t kFrameHeaderBytes = 48;
// Largest payload accepted. A cell record is 13064 bytes; anything near this limit is a fault.
inline constexpr std::uint32_t kMaxPayloadBytes = 1u << 20;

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
  std::uint32_t payloadBytes = 0;  // bytes after the header (only WM_COPYDATA sends carry any)
  std::uint64_t hwnd = 0;          // target window (kReply: the window that answered)
  std::uint64_t wParam = 0;
  std::uint64_t lParam = 0;        // WM_COPYDATA: the COPYDATASTRUCT's dwData; kReply: the LRESULT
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
