// _com_error message texts.
#include <gtest/gtest.h>

#include "platform/com/com_error.h"
#include "platform/com/tests/variant_helpers.h"

namespace {

// Checks what _com_error derives from an HRESULT. One table pairs codes with their exact wording;
// the first test compares three ways of getting the text against it, and the second walks the same
// codes looking for a trailing line break. The remaining tests cover WCode, a description given by
// the thrower, and the helpers that turn a failed HRESULT into an exception.
struct MessageCase {
  HRESULT hr;
  const char16_t* text;
};

// The dispatch number is the offset from 0x80040200: 0x8004FFFF gives 0xFDFF = 65023, and
// 0x80041234 gives 0x1034 = 4148. 0x800401FF lies one below the range and gets the hex form, which
// has no leading zeros, as 0xABCD shows.
const MessageCase kMessages[] = {
    {E_FAIL, u"Unspecified error"},
    {E_NOTIMPL, u"Not implemented"},
    {E_NOINTERFACE, u"No such interface supported"},
    {E_POINTER, u"Invalid pointer"},
    {E_UNEXPECTED, u"Catastrophic failure"},
    {E_INVALIDARG, u"The parameter is incorrect."},
    {E_OUTOFMEMORY, u"Not enough memory resources are available to complete this operation."},
    {E_ACCESSDENIED, u"Access is denied."},
    {E_HANDLE, u"The handle is invalid."},
    {HRESULT_FROM_WIN32(2), u"The system cannot find the file specified."},
    {DISP_E_TYPEMISMATCH, u"Type mismatch."},
    {DISP_E_OVERFLOW, u"Out of present range."},
    {DISP_E_MEMBERNOTFOUND, u"Member not found."},
    {DISP_E_UNKNOWNNAME, u"Unknown name."},
    {DISP_E_BADPARAMCOUNT, u"Invalid number of parameters."},
    {DISP_E_PARAMNOTFOUND, u"Parameter not found."},
    {DISP_E_EXCEPTION, u"Exception occurred."},
    {DISP_E_BADINDEX, u"Invalid index."},
    {DISP_E_ARRAYISLOCKED, u"Memory is locked."},
    {REGDB_E_CLASSNOTREG, u"Class not registered"},
    {CLASS_E_NOAGGREGATION, u"Class does not support aggregation (or class object is remote)"},
    {CO_E_CLASSSTRING, u"Invalid class string"},
    {RPC_E_CALL_REJECTED, u"Call was rejected by callee."},
    {TYPE_E_ELEMENTNOTFOUND, u"Element not found."},
    {S_OK, u"The operation completed successfully."},
    {S_FALSE, u"Incorrect function."},
    // No system text: the dispatch range gives its number, the rest the code in hex.
    {MakeHResult(0x80040200), u"IDispatch error #0"},
    {MakeHResult(0x80040205), u"IDispatch error #5"},
    {MakeHResult(0x8004FFFF), u"IDispatch error #65023"},
    {VBA_E_IGNORE, u"Unknown error 0x800AC472"},
    {MakeHResult(0x80041234), u"IDispatch error #4148"},
    {MakeHResult(0x800401FF), u"Unknown error 0x800401FF"},
    {MakeHResult(0x0000ABCD), u"Unknown error 0xABCD"},
};

TEST(ComError, MessagesAsTheSystemWordsThem) {
  for (const auto& c : kMessages) {
    _com_error e(c.hr);
    // c.text is a raw pointer, so the other side must be a string type for == to compare
    // characters instead of addresses.
    EXPECT_EQ(std::u16string(e.ErrorMessage()), c.text) << std::hex << static_cast<unsigned>(c.hr) << ": "
                                                         << qgtest::Narrow(e.ErrorMessage());
    EXPECT_EQ(FormatHResultMessage(c.hr), c.text);
    EXPECT_EQ(e.Description(), c.text);  // no description of its own: the message
  }
}

TEST(ComError, NoTrailingLineBreak) {
  for (const auto& c : kMessages) {
    // Copied because the temporary _com_error is gone after this statement, along with any buffer
    // it owns.
    std::u16string m = _com_error(c.hr).ErrorMessage();
    // back() on an empty string is undefined, so the test has to stop here.
    ASSERT_FALSE(m.empty());
    EXPECT_NE(m.back(), u'\n');
    EXPECT_NE(m.back(), u'\r');
  }
}

TEST(ComError, WCode) {
  // WCode is the same offset from 0x80040200, so 0x80040210 gives 0x10. Codes outside the range
  // give 0 as well, which makes 0 ambiguous.
  EXPECT_EQ(_com_error(MakeHResult(0x80040200)).WCode(), 0);
  EXPECT_EQ(_com_error(MakeHResult(0x80040210)).WCode(), 0x10);
  EXPECT_EQ(_com_error(MakeHResult(0x800401FF)).WCode(), 0);
  EXPECT_EQ(_com_error(E_FAIL).WCode(), 0);
}

TEST(ComError, DescriptionOverridesMessage) {
  _com_error e(E_FAIL, u"The object said why");
  // A supplied description replaces Description() alone; ErrorMessage() still goes by the code.
  EXPECT_EQ(e.Description(), u"The object said why");
  EXPECT_EQ(std::u16string(e.ErrorMessage()), u"Unspecified error");
  EXPECT_EQ(e.Error(), E_FAIL);
}

TEST(ComError, IssueErrorThrows) {
  try {
    _com_issue_error(VBA_E_IGNORE);
    FAIL() << "must throw";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), VBA_E_IGNORE);
  }
  EXPECT_THROW(ThrowIfFailed(E_NOTIMPL), _com_error);
  // S_FALSE is a success code, so it is handed back unchanged instead of thrown.
  EXPECT_EQ(ThrowIfFailed(S_FALSE), S_FALSE);
}

}  // namespace
