#include "platform/win/message_frame.h"

#include "platform/win/window.h"

namespace qg::msg {

const char* CheckFrameHeader(const FrameHeader& h, bool fromConnector) {
  if (h.magic != kFrameMagic) return "bad magic";
  if (h.reserved != 0) return "reserved field is not zero";
  if (fromConnector) {
    if (h.kind != FrameKind::kSend && h.kind != FrameKind::kPost) return "unexpected frame kind";
    if (h.hwnd == 0) return "no target window";
  } else if (h.kind != FrameKind::kReply) {
    return "expected a reply";
  }
  if (h.payloadBytes > kMaxPayloadBytes) return "payload exceeds the size limit";
  if (h.payloadBytes != 0 && (h.kind != FrameKind::kSend || h.message != WM_COPYDATA))
    return "payload on a message that carries none";
  if (h.kind == FrameKind::kPost && h.message == WM_COPYDATA) return "WM_COPYDATA cannot be posted";
  return nullptr;
}

}  // namespace qg::msg
