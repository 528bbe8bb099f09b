#include "platform/win/message_frame.h"

#include "platform/win/window.h"

namespace qg::msg {
namespace {

// The messages that do not cross as plain values, and why a frame of one is refused: a
// kRefused one always, the others when posted.
struct Rule {
  std::uint32_t message;
  Crossing crossing;
  const char* refusal;
};

constexpr Rule kRules[] = {
    {WM_COPYDATA, Crossing::kCopyData, "WM_COPYDATA cannot be posted"},
    {WM_SETTEXT, Crossing::kTextIn, "WM_SETTEXT cannot be posted (its text would be gone)"},
    {WM_GETTEXT, Crossing::kTextOut, "WM_GETTEXT cannot be posted (its buffer would be gone)"},
    {WM_CREATE, Crossing::kRefused, "WM_CREATE cannot come from another process (it carries the creator's CREATESTRUCTW)"},
    {WM_NCCREATE, Crossing::kRefused,
     "WM_NCCREATE cannot come from another process (it carries the creator's CREATESTRUCTW)"},
    {WM_INITDIALOG, Crossing::kRefused,
     "WM_INITDIALOG cannot come from another process (it carries the creator's data)"},
    {WM_DESTROY, Crossing::kRefused, "WM_DESTROY cannot come from another process (only DestroyWindow sends it)"},
    {WM_NCDESTROY, Crossing::kRefused, "WM_NCDESTROY cannot come from another process (only DestroyWindow sends it)"},
    {WM_TIMER, Crossing::kRefused, "WM_TIMER cannot come from another process (it carries a timer procedure)"},
    {WM_QUIT, Crossing::kRefused, "WM_QUIT cannot come from another process (only PostQuitMessage makes it)"},
};

const Rule* RuleOf(std::uint32_t message) {
  for (const Rule& r : kRules) {
    if (r.message == message) return &r;
  }
  return nullptr;
}

}  // namespace

Crossing CrossingOf(std::uint32_t message) {
  const Rule* r = RuleOf(message);
  return r ? r->crossing : Crossing::kValues;
}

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
  const Rule* rule = RuleOf(h.message);  // a reply names the message it answers
  const Crossing crossing = rule ? rule->crossing : Crossing::kValues;
  if (!fromConnector) {
    if (h.payloadBytes == 0) return nullptr;
    if (crossing != Crossing::kTextOut) return "payload on a reply that carries none";
    return h.payloadBytes % 2 ? "WM_GETTEXT answered with half a character" : nullptr;
  }
  if (crossing == Crossing::kRefused || (h.kind == FrameKind::kPost && crossing != Crossing::kValues))
    return rule->refusal;
  switch (crossing) {
    case Crossing::kCopyData:
      return nullptr;
    case Crossing::kTextIn:
      if (h.lParam > 1) return "WM_SETTEXT with a pointer instead of its text";
      if (h.lParam == 0 && h.payloadBytes != 0) return "WM_SETTEXT without a text carries bytes";
      return h.payloadBytes % 2 ? "WM_SETTEXT with half a character" : nullptr;
    default:
      return h.payloadBytes != 0 ? "payload on a message that carries none" : nullptr;
  }
}

}  // namespace qg::msg
