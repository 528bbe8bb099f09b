#include <string>

#include <gtest/gtest.h>

#include "link/messages.h"
#include "platform/win/window.h"

namespace {

TEST(LinkMessages, IdsAreTheWindowLayerOnes) {
  EXPECT_EQ(WM_TABLE_SIZE, WM_USER + 101);
  EXPECT_EQ(WM_COMPANION_SIGNAL, WM_USER + 102);
  EXPECT_EQ(WM_IMPORT_REQUEST, WM_USER + 104);
  EXPECT_EQ(kLinkCopyDataMessage, WM_COPYDATA);
  EXPECT_EQ(WM_TABLE_SIZE, 1125u);
  EXPECT_EQ(WM_COMPANION_SIGNAL, 1126u);
  EXPECT_EQ(WM_IMPORT_REQUEST, 1128u);
  EXPECT_EQ(kLinkCopyDataMessage, 74u);
  EXPECT_EQ(IMPORT_DONE, 1);
  EXPECT_EQ(ADDIN_DISCONNECTING, 2);
}

TEST(LinkMessages, CaptionsAreThirtySixCharacterIds) {
  for (const WCHAR* s : {kCompanionWindowCaption, kAddinWindowCaption, kCompanionListBlockName,
                         kListBlockLayerMarker, kListBlockColorMarker})
    EXPECT_EQ(std::u16string(s).size(), 36u);
  EXPECT_EQ(std::u16string(kCompanionWindowCaption), u"2815DA81-AD05-4739-A2AA-3929B1E3CF56");
  EXPECT_EQ(std::u16string(kAddinWindowCaption), u"EE31D9CE-5075-4dd4-B3B9-431D727FADD0");
}

}  // namespace
