// VariantChangeType against a table of Automation's conversion results, then the same table
// again under a comma-decimal locale to prove the process locale never leaks in.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/com/tests/variant_helpers.h"

using namespace qgtest;

namespace {

// Feeds a table of input values through VariantChangeType and compares both the HRESULT and the
// converted value with what the row expects. Cases supplies the rows, RunTable walks them, and two
// tests call it: one plain, one inside a fixture that switches the whole process to a
// comma-decimal locale and switches it back afterwards. The remaining tests cover what the table
// can't express: source and destination being the same variant, sources that point at other
// storage, and arguments that are invalid in themselves.
constexpr HRESULT MISMATCH = DISP_E_TYPEMISMATCH;
// Overflow means the value was understood but does not fit the target, while a mismatch means it
// could not be converted at all. "1e10" to I4 overflows, "12abc" to I4 is a mismatch, and the
// table keeps the two apart.
constexpr HRESULT OVERFLOW_ = DISP_E_OVERFLOW;
// A time of day is stored as a fraction of a day: 15:04:05 is 54000 + 240 + 5 = 54245 seconds, and
// 54245 / 86400 is about 0.6278. Added to a day number it gives a full date and time.
constexpr double k150405 = (15 * 3600 + 4 * 60 + 5) / 86400.0;

// A row is one call and its expected outcome. The order of the fields matters, because the table
// fills them by position. Rows that expect a failure leave out as {}, since no result is compared
// for them.
struct Case {
  // Names the row in failure output, which matters because all rows run inside a single test.
  const char* what;
  _variant_t in;
  // Also takes targets that are no plain value type, such as VT_BYREF | VT_I4, to check that they
  // are refused.
  VARTYPE vt;
  // Zero except in the two rows with VARIANT_ALPHABOOL, which turns the text of a boolean from
  // "-1" and "0" into "True" and "False".
  USHORT flags;
  // Compared exactly, so failing with a different error code also fails the row.
  HRESULT hr;
  _variant_t out;  // checked when hr is S_OK
};

std::vector<Case> Cases() {
  // Some expected values need working out. True is -1, hence -10000 as CY and an overflow for UI1.
  // Date -1.25 is day -1, 12/29/1899, plus the size of the fraction, a quarter day, hence 6:00 AM.
  // Date 45291.9999999 is less than 0.01 seconds short of midnight, so it prints as the next day.
  // The text 9.99999999999999999999999999995 rounds up to 10, held as 10^28 with scale 27, because
  // 10^29 with scale 28 would not fit the 96-bit mantissa.
  return {
      // Text to numbers.
      {"text 12.5 to R8", Str(u"12.5"), VT_R8, 0, S_OK, R8(12.5)},
      {"text with blanks", Str(u"  12.5 "), VT_R8, 0, S_OK, R8(12.5)},
      {"thousands separator", Str(u"1,234.5"), VT_R8, 0, S_OK, R8(1234.5)},
      {"exponent", Str(u"1.5E+2"), VT_R8, 0, S_OK, R8(150)},
      {"small exponent", Str(u"1e-300"), VT_R8, 0, S_OK, R8(1e-300)},
      {"text 0.1 to R8 exact nearest", Str(u"0.1"), VT_R8, 0, S_OK, R8(0.1)},
      {"leading minus", Str(u"-3"), VT_I4, 0, S_OK, I4(-3)},
      {"trailing minus", Str(u"3-"), VT_I4, 0, S_OK, I4(-3)},
      {"parentheses negative", Str(u"(3)"), VT_I4, 0, S_OK, I4(-3)},
      {"leading plus", Str(u"+7"), VT_I4, 0, S_OK, I4(7)},
      {"currency sign", Str(u"$12"), VT_I4, 0, S_OK, I4(12)},
      {"exponent to integer", Str(u"1e3"), VT_I4, 0, S_OK, I4(1000)},
      {"hex", Str(u"&H1F"), VT_I4, 0, S_OK, I4(31)},
      {"octal", Str(u"&O17"), VT_I4, 0, S_OK, I4(15)},
      {"bad octal digit", Str(u"&O19"), VT_I4, 0, MISMATCH, {}},
      {"unknown base letter", Str(u"&X1"), VT_I4, 0, MISMATCH, {}},
      {"hex too big for I2", Str(u"&H10000"), VT_I2, 0, OVERFLOW_, {}},
      {"text half to even down", Str(u"2.5"), VT_I4, 0, S_OK, I4(2)},
      {"text half to even up", Str(u"3.5"), VT_I4, 0, S_OK, I4(4)},
      {"text negative half", Str(u"-2.5"), VT_I4, 0, S_OK, I4(-2)},
      {"text just above half", Str(u"2.500000000000000000001"), VT_I4, 0, S_OK, I4(3)},
      {"text 1e10 to I4", Str(u"1e10"), VT_I4, 0, OVERFLOW_, {}},
      {"text huge to I4", Str(u"99999999999999999999999999999999"), VT_I4, 0, OVERFLOW_, {}},
      {"text huge to R8", Str(u"99999999999999999999999999999999"), VT_R8, 0, S_OK, R8(1e32)},
      {"text beyond double", Str(u"1e400"), VT_R8, 0, OVERFLOW_, {}},
      {"text abc to R8", Str(u"abc"), VT_R8, 0, MISMATCH, {}},
      {"empty text to I4", Str(u""), VT_I4, 0, MISMATCH, {}},
      {"blank text to R8", Str(u"   "), VT_R8, 0, MISMATCH, {}},
      {"two points", Str(u"1.2.3"), VT_R8, 0, MISMATCH, {}},
      {"trailing junk", Str(u"12abc"), VT_I4, 0, MISMATCH, {}},
      {"exponent without digits", Str(u"1e"), VT_R8, 0, MISMATCH, {}},
      {"two signs", Str(u"-3-"), VT_I4, 0, MISMATCH, {}},
      {"comma decimal is no decimal point", Str(u"12,5"), VT_R8, 0, S_OK, R8(125)},
      {"text to UI8 max", Str(u"18446744073709551615"), VT_UI8, 0, S_OK, UI8(18446744073709551615ull)},
      {"text past UI8", Str(u"18446744073709551616"), VT_UI8, 0, OVERFLOW_, {}},
      {"text to I8 min", Str(u"-9223372036854775808"), VT_I8, 0, S_OK, I8(INT64_MIN)},
      {"text to R4", Str(u"0.1"), VT_R4, 0, S_OK, R4(0.1f)},

      // Booleans.
      {"true to I4", Bool(true), VT_I4, 0, S_OK, I4(-1)},
      {"false to I4", Bool(false), VT_I4, 0, S_OK, I4(0)},
      {"true to I2", Bool(true), VT_I2, 0, S_OK, I2(-1)},
      {"true to R8", Bool(true), VT_R8, 0, S_OK, R8(-1)},
      {"true to CY", Bool(true), VT_CY, 0, S_OK, Cy(-10000)},
      {"true to DECIMAL", Bool(true), VT_DECIMAL, 0, S_OK, Dec(true, 1, 0)},
      {"true to UI1 goes through I2", Bool(true), VT_UI1, 0, OVERFLOW_, {}},
      {"true to UINT goes through I2", Bool(true), VT_UINT, 0, OVERFLOW_, {}},
      {"false to UI4", Bool(false), VT_UI4, 0, S_OK, UI4(0)},
      {"true to text", Bool(true), VT_BSTR, 0, S_OK, Str(u"-1")},
      {"false to text", Bool(false), VT_BSTR, 0, S_OK, Str(u"0")},
      {"true to text alpha", Bool(true), VT_BSTR, VARIANT_ALPHABOOL, S_OK, Str(u"True")},
      {"false to text alpha", Bool(false), VT_BSTR, VARIANT_ALPHABOOL, S_OK, Str(u"False")},
      {"text True", Str(u"True"), VT_BOOL, 0, S_OK, Bool(true)},
      {"text false any case", Str(u" fALSe "), VT_BOOL, 0, S_OK, Bool(false)},
      {"text 0 to bool", Str(u"0"), VT_BOOL, 0, S_OK, Bool(false)},
      {"text 2 to bool", Str(u"2"), VT_BOOL, 0, S_OK, Bool(true)},
      {"text yes to bool", Str(u"yes"), VT_BOOL, 0, MISMATCH, {}},
      {"number to bool", R8(0.001), VT_BOOL, 0, S_OK, Bool(true)},
      {"zero to bool", I4(0), VT_BOOL, 0, S_OK, Bool(false)},
      {"currency to bool", Cy(1), VT_BOOL, 0, S_OK, Bool(true)},

      // Null and empty.
      {"null to I4", Null(), VT_I4, 0, MISMATCH, {}},
      {"null to text", Null(), VT_BSTR, 0, MISMATCH, {}},
      {"null to bool", Null(), VT_BOOL, 0, MISMATCH, {}},
      {"null to null", Null(), VT_NULL, 0, S_OK, Null()},
      {"null to empty", Null(), VT_EMPTY, 0, MISMATCH, {}},
      {"empty to null", Empty(), VT_NULL, 0, S_OK, Null()},
      {"number to null", I4(1), VT_NULL, 0, MISMATCH, {}},
      {"number to empty", I4(1), VT_EMPTY, 0, S_OK, Empty()},
      {"empty to text", Empty(), VT_BSTR, 0, S_OK, Str(u"")},
      {"empty to I4", Empty(), VT_I4, 0, S_OK, I4(0)},
      {"empty to R8", Empty(), VT_R8, 0, S_OK, R8(0)},
      {"empty to bool", Empty(), VT_BOOL, 0, S_OK, Bool(false)},
      {"empty to date", Empty(), VT_DATE, 0, S_OK, Date(0)},
      {"empty to CY", Empty(), VT_CY, 0, S_OK, Cy(0)},
      {"empty to DECIMAL", Empty(), VT_DECIMAL, 0, S_OK, Dec(false, 0, 0)},

      // Errors.
      {"error to I4", Err(DISP_E_PARAMNOTFOUND), VT_I4, 0, MISMATCH, {}},
      {"error to text", Err(DISP_E_PARAMNOTFOUND), VT_BSTR, 0, MISMATCH, {}},
      {"number to error", I4(5), VT_ERROR, 0, MISMATCH, {}},
      {"error to error", Err(E_FAIL), VT_ERROR, 0, S_OK, Err(E_FAIL)},

      // Reals to integers: half to even.
      {"3.7 to I4", R8(3.7), VT_I4, 0, S_OK, I4(4)},
      {"2.5 to I4", R8(2.5), VT_I4, 0, S_OK, I4(2)},
      {"3.5 to I4", R8(3.5), VT_I4, 0, S_OK, I4(4)},
      {"-2.5 to I4", R8(-2.5), VT_I4, 0, S_OK, I4(-2)},
      {"-3.7 to I4", R8(-3.7), VT_I4, 0, S_OK, I4(-4)},
      {"0.5 to I4", R8(0.5), VT_I4, 0, S_OK, I4(0)},
      {"1.5 to I2", R8(1.5), VT_I2, 0, S_OK, I2(2)},
      {"2.4999 to I4", R8(2.4999), VT_I4, 0, S_OK, I4(2)},
      {"R4 2.5 to I4", R4(2.5f), VT_I4, 0, S_OK, I4(2)},
      {"1e10 to I4", R8(1e10), VT_I4, 0, OVERFLOW_, {}},
      {"I4 max edge", R8(2147483647.4), VT_I4, 0, S_OK, I4(2147483647)},
      {"I4 max rounds over", R8(2147483647.5), VT_I4, 0, OVERFLOW_, {}},
      {"I4 min rounds to even", R8(-2147483648.5), VT_I4, 0, S_OK, I4(INT32_MIN)},
      {"-0.4 to UI1", R8(-0.4), VT_UI1, 0, S_OK, UI1(0)},
      {"-0.6 to UI1", R8(-0.6), VT_UI1, 0, OVERFLOW_, {}},
      {"2^63 to I8", R8(9223372036854775808.0), VT_I8, 0, OVERFLOW_, {}},
      {"date to I4 rounds", Date(45291.5), VT_I4, 0, S_OK, I4(45292)},

      // Integer ranges.
      {"300 to UI1", I4(300), VT_UI1, 0, OVERFLOW_, {}},
      {"255 to UI1", I4(255), VT_UI1, 0, S_OK, UI1(255)},
      {"-1 to UI4", I4(-1), VT_UI4, 0, OVERFLOW_, {}},
      {"-1 to UI8", I4(-1), VT_UI8, 0, OVERFLOW_, {}},
      {"-1 to UINT", I4(-1), VT_UINT, 0, OVERFLOW_, {}},
      {"-129 to I1", I4(-129), VT_I1, 0, OVERFLOW_, {}},
      {"-128 to I1", I4(-128), VT_I1, 0, S_OK, I1(-128)},
      {"40000 to I2", I4(40000), VT_I2, 0, OVERFLOW_, {}},
      {"65535 to UI2", I4(65535), VT_UI2, 0, S_OK, UI2(65535)},
      {"UI1 200 to I1", UI1(200), VT_I1, 0, OVERFLOW_, {}},
      {"I1 to I4", I1(-5), VT_I4, 0, S_OK, I4(-5)},
      {"UI4 max to I4", UI4(4294967295u), VT_I4, 0, OVERFLOW_, {}},
      {"UI4 max to I8", UI4(4294967295u), VT_I8, 0, S_OK, I8(4294967295ll)},
      {"I8 to I4 overflow", I8(1ll << 40), VT_I4, 0, OVERFLOW_, {}},
      {"INT to UINT", Int(7), VT_UINT, 0, S_OK, UInt(7)},
      {"UI8 max to I8", UI8(UINT64_MAX), VT_I8, 0, OVERFLOW_, {}},
      {"I4 to R8", I4(-42), VT_R8, 0, S_OK, R8(-42)},
      {"I8 to R8 rounds", I8(9007199254740993ll), VT_R8, 0, S_OK, R8(9007199254740992.0)},

      // Numbers to text.
      {"I4 to text", I4(-42), VT_BSTR, 0, S_OK, Str(u"-42")},
      {"I8 to text exact", I8(9007199254740993ll), VT_BSTR, 0, S_OK, Str(u"9007199254740993")},
      {"I8 min to text", I8(INT64_MIN), VT_BSTR, 0, S_OK, Str(u"-9223372036854775808")},
      {"UI8 max to text", UI8(UINT64_MAX), VT_BSTR, 0, S_OK, Str(u"18446744073709551615")},
      {"UI1 to text", UI1(200), VT_BSTR, 0, S_OK, Str(u"200")},
      {"I1 to text", I1(-7), VT_BSTR, 0, S_OK, Str(u"-7")},
      {"0.1 to text", R8(0.1), VT_BSTR, 0, S_OK, Str(u"0.1")},
      {"1/3 to text", R8(1.0 / 3.0), VT_BSTR, 0, S_OK, Str(u"0.333333333333333")},
      {"2/3 to text", R8(2.0 / 3.0), VT_BSTR, 0, S_OK, Str(u"0.666666666666667")},
      {"100 to text", R8(100), VT_BSTR, 0, S_OK, Str(u"100")},
      {"-1.5 to text", R8(-1.5), VT_BSTR, 0, S_OK, Str(u"-1.5")},
      {"-0 to text", R8(-0.0), VT_BSTR, 0, S_OK, Str(u"0")},
      {"1e20 to text", R8(1e20), VT_BSTR, 0, S_OK, Str(u"1E+20")},
      {"1e15 to text", R8(1e15), VT_BSTR, 0, S_OK, Str(u"1E+15")},
      {"15 digits stay fixed", R8(123456789012345.0), VT_BSTR, 0, S_OK, Str(u"123456789012345")},
      {"1e-5 to text", R8(1e-5), VT_BSTR, 0, S_OK, Str(u"1E-05")},
      {"0.0001 to text", R8(0.0001), VT_BSTR, 0, S_OK, Str(u"0.0001")},
      {"12.5 to text", R8(12.5), VT_BSTR, 0, S_OK, Str(u"12.5")},
      {"R4 0.1 to text", R4(0.1f), VT_BSTR, 0, S_OK, Str(u"0.1")},
      {"R4 1/3 to text", R4(1.0f / 3.0f), VT_BSTR, 0, S_OK, Str(u"0.3333333")},

      // Currency.
      {"CY to R8", Cy(12345), VT_R8, 0, S_OK, R8(1.2345)},
      {"CY to text", Cy(12345), VT_BSTR, 0, S_OK, Str(u"1.2345")},
      {"CY whole to text", Cy(1000000), VT_BSTR, 0, S_OK, Str(u"100")},
      {"CY half to text", Cy(-5000), VT_BSTR, 0, S_OK, Str(u"-0.5")},
      {"CY 2.5 to I4", Cy(25000), VT_I4, 0, S_OK, I4(2)},
      {"CY 3.5 to I4", Cy(35000), VT_I4, 0, S_OK, I4(4)},
      {"CY -2.5 to I4", Cy(-25000), VT_I4, 0, S_OK, I4(-2)},
      {"CY 2.5001 to I4", Cy(25001), VT_I4, 0, S_OK, I4(3)},
      {"CY to DECIMAL", Cy(12345), VT_DECIMAL, 0, S_OK, Dec(false, 12345, 4)},
      {"CY max to text", Cy(INT64_MAX), VT_BSTR, 0, S_OK, Str(u"922337203685477.5807")},
      {"CY min to text", Cy(INT64_MIN), VT_BSTR, 0, S_OK, Str(u"-922337203685477.5808")},
      {"CY max to I8", Cy(INT64_MAX), VT_I8, 0, S_OK, I8(922337203685478ll)},
      {"R8 to CY", R8(1.2345), VT_CY, 0, S_OK, Cy(12345)},
      {"R8 to CY half to even", R8(0.00005), VT_CY, 0, S_OK, Cy(0)},
      {"R8 to CY half up to even", R8(0.00015), VT_CY, 0, S_OK, Cy(2)},
      {"R8 to CY overflow", R8(1e20), VT_CY, 0, OVERFLOW_, {}},
      {"text CY max", Str(u"922337203685477.5807"), VT_CY, 0, S_OK, Cy(INT64_MAX)},
      {"text past CY max", Str(u"922337203685477.5808"), VT_CY, 0, OVERFLOW_, {}},
      {"text CY rounds to 4 places", Str(u"1.23455"), VT_CY, 0, S_OK, Cy(12346)},
      {"I4 to CY", I4(-3), VT_CY, 0, S_OK, Cy(-30000)},
      {"DECIMAL to CY rounds", Dec(false, 123455, 5), VT_CY, 0, S_OK, Cy(12346)},

      // Decimal.
      {"DECIMAL to text", Dec(false, 12345, 3), VT_BSTR, 0, S_OK, Str(u"12.345")},
      {"DECIMAL trailing zeros to text", Dec(false, 150, 2), VT_BSTR, 0, S_OK, Str(u"1.5")},
      {"DECIMAL small to text", Dec(true, 5, 3), VT_BSTR, 0, S_OK, Str(u"-0.005")},
      {"DECIMAL to R8", Dec(false, 12345, 3), VT_R8, 0, S_OK, R8(12.345)},
      {"DECIMAL to I4", Dec(false, 12345, 3), VT_I4, 0, S_OK, I4(12)},
      {"DECIMAL 2.5 to I4", Dec(false, 25, 1), VT_I4, 0, S_OK, I4(2)},
      {"DECIMAL -3.5 to I4", Dec(true, 35, 1), VT_I4, 0, S_OK, I4(-4)},
      {"text 0.1 to DECIMAL", Str(u"0.1"), VT_DECIMAL, 0, S_OK, Dec(false, 1, 1)},
      {"R8 0.1 to DECIMAL", R8(0.1), VT_DECIMAL, 0, S_OK, Dec(false, 1, 1)},
      {"R8 1/3 to DECIMAL keeps 15 digits", R8(1.0 / 3.0), VT_DECIMAL, 0, S_OK, Dec(false, 333333333333333ull, 15)},
      {"text DECIMAL max", Str(u"79228162514264337593543950335"), VT_DECIMAL, 0, S_OK,
       Dec(false, 0xFFFFFFFFFFFFFFFFull, 0, 0xFFFFFFFFu)},
      {"text past DECIMAL max", Str(u"79228162514264337593543950336"), VT_DECIMAL, 0, OVERFLOW_, {}},
      {"text DECIMAL 28 places", Str(u"0.00000000000000000000000000015"), VT_DECIMAL, 0, S_OK, Dec(false, 2, 28)},
      {"text DECIMAL 29 digits exact", Str(u"1.2345678901234567890123456789"), VT_DECIMAL, 0, S_OK,
       Dec(false, 0x46BEC9B16E398115ull, 28, 0x27E41B32u)},
      {"text DECIMAL 30 digits rounded", Str(u"1.23456789012345678901234567891"), VT_DECIMAL, 0, S_OK,
       Dec(false, 0x46BEC9B16E398115ull, 28, 0x27E41B32u)},
      {"text DECIMAL rounding carries past 96 bits", Str(u"9.99999999999999999999999999995"), VT_DECIMAL, 0, S_OK,
       Dec(false, 0x3E25026110000000ull, 27, 0x204FCE5Eu)},
      {"DECIMAL huge to I8", Dec(false, 0, 0, 1), VT_I8, 0, OVERFLOW_, {}},
      {"DECIMAL huge to R8", Dec(false, 0, 0, 1), VT_R8, 0, S_OK, R8(18446744073709551616.0)},
      {"DECIMAL with scale 29 is invalid", Dec(false, 1, 29), VT_I4, 0, E_INVALIDARG, {}},
      {"DECIMAL to DECIMAL unchanged", Dec(false, 150, 2), VT_DECIMAL, 0, S_OK, Dec(false, 150, 2)},

      // Dates.
      {"date to text", Date(45291), VT_BSTR, 0, S_OK, Str(u"12/31/2023")},
      {"date and time to text", Date(45291 + k150405), VT_BSTR, 0, S_OK, Str(u"12/31/2023 3:04:05 PM")},
      {"new year to text", Date(45292), VT_BSTR, 0, S_OK, Str(u"1/1/2024")},
      {"day zero to text", Date(0), VT_BSTR, 0, S_OK, Str(u"12:00:00 AM")},
      {"noon of day zero", Date(0.5), VT_BSTR, 0, S_OK, Str(u"12:00:00 PM")},
      {"day one", Date(1), VT_BSTR, 0, S_OK, Str(u"12/31/1899")},
      {"before the epoch", Date(-1.25), VT_BSTR, 0, S_OK, Str(u"12/29/1899 6:00:00 AM")},
      {"rounds to the next day", Date(45291.9999999), VT_BSTR, 0, S_OK, Str(u"1/1/2024")},
      {"first valid day", Date(-657434), VT_BSTR, 0, S_OK, Str(u"1/1/0100")},
      {"last valid day", Date(2958465), VT_BSTR, 0, S_OK, Str(u"12/31/9999")},
      {"past the last day", Date(2958466), VT_BSTR, 0, OVERFLOW_, {}},
      {"text M/D/Y", Str(u"12/31/2023"), VT_DATE, 0, S_OK, Date(45291)},
      {"text ISO", Str(u"2023-12-31"), VT_DATE, 0, S_OK, Date(45291)},
      {"text with time", Str(u"12/31/2023 3:04:05 PM"), VT_DATE, 0, S_OK, Date(45291 + k150405)},
      {"text ISO with T", Str(u"2023-12-31T15:04:05"), VT_DATE, 0, S_OK, Date(45291 + k150405)},
      {"text month name first", Str(u"Dec 31, 2023"), VT_DATE, 0, S_OK, Date(45291)},
      {"text day month year", Str(u"31-Dec-2023"), VT_DATE, 0, S_OK, Date(45291)},
      {"text full month name", Str(u"December 31 2023"), VT_DATE, 0, S_OK, Date(45291)},
      {"text two-digit year", Str(u"2/29/24"), VT_DATE, 0, S_OK, Date(45351)},
      {"text time only", Str(u"15:04:05"), VT_DATE, 0, S_OK, Date(k150405)},
      {"text hour pm", Str(u"3 PM"), VT_DATE, 0, S_OK, Date(0.625)},
      {"text 12 AM", Str(u"12:00 AM"), VT_DATE, 0, S_OK, Date(0)},
      {"text bad month", Str(u"13/1/2023"), VT_DATE, 0, MISMATCH, {}},
      {"text bad day", Str(u"2/30/2024"), VT_DATE, 0, MISMATCH, {}},
      {"text bad hour", Str(u"25:00"), VT_DATE, 0, MISMATCH, {}},
      {"text no date", Str(u"hello"), VT_DATE, 0, MISMATCH, {}},
      {"text number is no date", Str(u"45291"), VT_DATE, 0, MISMATCH, {}},
      {"date to R8", Date(45291.25), VT_R8, 0, S_OK, R8(45291.25)},
      {"R8 to date", R8(45291.25), VT_DATE, 0, S_OK, Date(45291.25)},
      {"R8 far past dates", R8(1e10), VT_DATE, 0, OVERFLOW_, {}},
      {"text date round trip", Str(u"1/1/2024 12:00:01 AM"), VT_DATE, 0, S_OK, Date(45292 + 1 / 86400.0)},

      // Types that are not conversions.
      {"same type copies", Str(u"x"), VT_BSTR, 0, S_OK, Str(u"x")},
      {"target VT_VARIANT", I4(1), VT_VARIANT, 0, DISP_E_BADVARTYPE, {}},
      {"target byref", I4(1), VT_BYREF | VT_I4, 0, DISP_E_BADVARTYPE, {}},
      {"number to array", I4(1), VT_ARRAY | VT_VARIANT, 0, MISMATCH, {}},
      {"number to object", I4(1), VT_DISPATCH, 0, MISMATCH, {}},
  };
}

void RunTable() {
  // The loop keeps the returned vector alive until it ends, so the reference to a row stays valid
  // throughout.
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    // A new destination per row keeps one result from reaching the next. It starts out empty and
    // owns nothing, so its type and value can be overwritten directly without a VariantClear.
    _variant_t dest;
    dest.vt = VT_I2;  // something to be replaced on success and kept on failure
    dest.iVal = 77;
    HRESULT hr = VariantChangeType(&dest, &c.in, c.flags, c.vt);
    // A non-fatal check, so one bad row does not hide the ones after it. The code is printed in
    // hex, the usual way to look up an HRESULT.
    EXPECT_EQ(hr, c.hr) << c.what << ": got 0x" << std::hex << static_cast<unsigned>(hr) << " with "
                        << Describe(dest);
    // The values are compared only when success was both expected and returned. If a conversion
    // fails against expectation, the branch below still checks the destination; if it succeeds
    // against expectation, the HRESULT check above has already reported it.
    if (c.hr == S_OK && hr == S_OK) {
      // The type must match as well as the value, so an I4 result where the row wants I2 fails
      // even if the numbers agree.
      EXPECT_TRUE(SameVariant(dest, c.out)) << c.what << ": got " << Describe(dest) << ", want " << Describe(c.out);
    } else if (FAILED(hr)) {
      EXPECT_EQ(dest.vt, VT_I2) << c.what << ": a failed conversion must leave dest alone";
      EXPECT_EQ(dest.iVal, 77);
    }
  }
}

// Does not depend on the order of the tests, because CommaLocale puts the "C" locale back after
// each of its own.
TEST(VariantChangeType, Table) { RunTable(); }

// A comma-decimal locale: the system's de_DE if installed, else one built with localedef into
// a temporary folder (LOCPATH) holding only a "," decimal point and "." thousands separator.
class CommaLocale : public ::testing::Test {
 protected:
  // Takes the first installed locale from the list and builds one only if none is found. A failed
  // setlocale returns null and changes nothing, so trying several names does no harm. The list
  // holds different spellings of the same locale because systems register them under different
  // names.
  void SetUp() override {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"}) {
      if (std::setlocale(LC_ALL, name)) {
        active_ = name;
        break;
      }
    }
    if (active_.empty()) BuildLocale();
    // Skipping here keeps the test body from running, but TearDown still runs and removes whatever
    // BuildLocale left behind.
    if (active_.empty()) GTEST_SKIP() << "no comma-decimal locale available and localedef failed";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    // Shows that the C library really prints a comma now. Without this check a locale that loads
    // but keeps the point would let the tests below pass without testing anything. As a fatal
    // failure in SetUp it also stops the test body.
    ASSERT_STREQ(buf, "1,5") << "locale " << active_ << " should print a comma decimal point";
  }
  // The locale belongs to the whole process, so it must be reset even when the test failed, or
  // later tests would run with a decimal comma.
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    // A filled dir_ means that BuildLocale made the folder. With an installed locale there is
    // nothing to delete, and LOCPATH is left as it was.
    if (!dir_.empty()) {
      std::error_code ec;
      // The overload with an error code doesn't throw for a file system error, so a failed cleanup
      // does not fail the test.
      std::filesystem::remove_all(dir_, ec);
      // Otherwise later setlocale calls in this process would search a folder that is gone.
      unsetenv("LOCPATH");
    }
  }

 private:
  // Reports its outcome only through the members: active_ stays empty on failure, and dir_ is set
  // as soon as there is something to clean up.
  void BuildLocale() {
    // mkdtemp writes the final name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/qg_locale_XXXXXX";
    if (!mkdtemp(tmpl)) return;
    // Stored before any of the later steps can fail, so that TearDown removes the folder in all
    // those cases too.
    dir_ = tmpl;
    // The stream is a temporary that is closed at the end of this statement, so the file is
    // complete on disk before localedef reads it. U002C is the comma and U002E the full stop, the
    // reverse of their roles in the invariant format.
    std::ofstream(dir_ + "/src") << "comment_char %\nescape_char /\n"
                                    "LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\n"
                                    "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\n"
                                    "grouping 3;3\nEND LC_NUMERIC\n";
    // The output folder's name, qg_COMMA, is also the locale name that setlocale looks for under
    // LOCPATH, so the two must stay the same. Output is discarded because warnings are expected.
    std::string cmd = "localedef -i '" + dir_ + "/src' -f ANSI_X3.4-1968 '" + dir_ + "/qg_COMMA' >/dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    (void)rc;  // localedef warns about missing categories and exits nonzero; what counts is setlocale
    // Has to come before setlocale, which consults LOCPATH when it looks for the locale's files.
    setenv("LOCPATH", dir_.c_str(), 1);
    // The stored text is a label for failure messages, not a name that could be passed to
    // setlocale again.
    if (std::setlocale(LC_ALL, "qg_COMMA")) active_ = "qg_COMMA (built)";
  }

  // Empty until a comma-decimal locale is in force, and SetUp uses that to decide whether to build
  // one or to skip. googletest makes a new fixture object for each test, so the search starts over
  // every time.
  std::string active_;
  // Folder of the built locale, or empty if none was created. TearDown relies on it to know what
  // to undo.
  std::string dir_;
};

// Code that used strtod or printf would fail here: in this locale strtod stops at the point in
// "12.5" and returns 12, and printf writes 0.1 as "0,1".
TEST_F(CommaLocale, TableIsLocaleIndependent) { RunTable(); }

TEST_F(CommaLocale, TextUsesPointNotComma) {
  _variant_t v = R8(1234.5);
  // Neither the locale's decimal comma nor its thousands separator may show up in the text.
  EXPECT_EQ(v.ToString(), u"1234.5");
  _variant_t t = Str(u"1234,5");  // under the invariant rules the comma separates thousands
  // The comma is dropped even though no group of three digits follows it. Reading it as the locale
  // does would give 1234.5.
  EXPECT_DOUBLE_EQ(static_cast<double>(t), 12345.0);
  _variant_t p = Str(u"0.25");
  // Here the point is the locale's thousands separator, yet it must still be read as the decimal
  // point.
  EXPECT_DOUBLE_EQ(static_cast<double>(p), 0.25);
}

TEST(VariantChangeType, InPlace) {
  _variant_t v = Str(u"41.5");
  // Source and destination are the same variant, so the text must be read before the destination
  // is replaced. 41.5 is a tie and goes to the even 42.
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 42);
  // In-place failure keeps the source intact.
  _variant_t s = Str(u"nope");
  EXPECT_EQ(VariantChangeType(&s, &s, 0, VT_R8), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(s.vt, VT_BSTR);
  EXPECT_EQ(BstrView(s.bstrVal), u"nope");
}

// A by-reference source is followed to the value it points at. The sources are plain VARIANTs
// without a destructor, so nothing tries to release the locals they refer to.
TEST(VariantChangeType, ByRefSource) {
  LONG value = 1234;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_I4;
  ref.byref = &value;
  _variant_t out;
  // Reads the LONG through the pointer, so the text is that of the number 1234 and not of an
  // address.
  ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_BSTR), S_OK);
  EXPECT_EQ(BstrView(out.bstrVal), u"1234");

  _variant_t inner = Str(u"2.5");
  VARIANT refv;
  VariantInit(&refv);
  // Takes two steps: the reference leads to a VARIANT, and that one holds text. "2.5" is then
  // converted as usual, and the tie rounds to 2.
  refv.vt = VT_BYREF | VT_VARIANT;
  refv.pvarVal = &inner;
  // At this point out still holds the string "1234", so the call also has to replace a destination
  // that owns memory.
  ASSERT_EQ(VariantChangeType(&out, &refv, 0, VT_I2), S_OK);
  EXPECT_EQ(out.iVal, 2);
  EXPECT_EQ(BstrView(inner.bstrVal), u"2.5");  // the referenced value is untouched
}

TEST(VariantChangeType, InvalidArguments) {
  _variant_t v = I4(1);
  // A null on either side is reported as an invalid argument, which is distinct from the errors
  // for values that can't be converted.
  EXPECT_EQ(VariantChangeType(nullptr, &v, 0, VT_I2), E_INVALIDARG);
  EXPECT_EQ(VariantChangeType(&v, nullptr, 0, VT_I2), E_INVALIDARG);
  VARIANT bad;
  VariantInit(&bad);
  // No variant type has this number. The source is therefore rejected as a bad type rather than as
  // a mismatch between two known types.
  bad.vt = 0x7F;
  EXPECT_EQ(VariantChangeType(&v, &bad, 0, VT_I2), DISP_E_BADVARTYPE);
}

}  // namespace
