// The run-time library: rounding, FormatFloat, FloatToStr, text to numbers, Format,
// date-times and FormatDateTime, the seeded random generator.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "platform/PlatformConsts.h"
#include "platform/SysUtils.h"

using namespace plo;

namespace {

// Every test starts from the documented defaults and leaves them in place.
class SysUtilsTest : public ::testing::Test {
protected:
  // The format settings are global, so each test resets them here before it runs; tests such as
  // FormatFloatUsesTheSeparatorsOfTheSettings then change separators without leaking them into the
  // next test.
  void SetUp() override { FormatSettings() = TFormatSettings(); }
  // The reset is repeated after each test so that code running after this fixture also sees the
  // default separators, date formats and month names.
  void TearDown() override { FormatSettings() = TFormatSettings(); }
};

}  // namespace

// ---- Round, Trunc ----------------------------------------------------------------------

TEST_F(SysUtilsTest, RoundHalvesToEven) {
  // Each row pairs an input with the int64 that Round must return; the rows are checked in order,
  // and a failure is labelled with its input.
  struct Case { double value; int64_t expected; };
  // Exact .5 ties go to the even neighbour (2.5 gives 2, 3.5 gives 4, -2.5 gives -2), while 2.4999
  // and 2.5001 round normally. At 1e15 doubles are spaced 0.125 apart, so 1e15 + 0.5 is an exact
  // tie and lands on the even 1000000000000000.
  const Case cases[] = {
      {0.5, 0},   {1.5, 2},   {2.5, 2},    {3.5, 4},    {-0.5, 0},  {-1.5, -2},
      {-2.5, -2}, {-3.5, -4}, {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {0.0, 0},
      {1e15 + 0.5, 1000000000000000}, {4503599627370497.0, 4503599627370497}};
  // The streamed value names the failing row, because the loop gives no other clue which case
  // broke.
  for (const Case& c : cases) EXPECT_EQ(Round(c.value), c.expected) << c.value;
}

// Trunc, Div and Mod all cut toward zero: Div(-7, 2) is -3 and Mod(-7, 2) is -1, so Div * 2 + Mod
// gives back -7. Frac keeps the sign, so -1.25 splits into -1 and -0.25.
TEST_F(SysUtilsTest, TruncTowardZero) {
  EXPECT_EQ(Trunc(2.9), 2);
  EXPECT_EQ(Trunc(-2.9), -2);
  EXPECT_EQ(Trunc(-0.1), 0);
  EXPECT_EQ(Div(7, 2), 3);
  EXPECT_EQ(Div(-7, 2), -3);
  EXPECT_EQ(Mod(-7, 2), -1);
  EXPECT_DOUBLE_EQ(Frac(-1.25), -0.25);
}

// Conversions to int64 refuse NaN, infinity and anything outside the int64 range (1e19 is above
// about 9.22e18) by throwing EInvalidOp rather than returning a wrapped number.
TEST_F(SysUtilsTest, RoundOfNaNOrHugeValuesRaises) {
  EXPECT_THROW(Round(std::nan("")), EInvalidOp);
  EXPECT_THROW(Round(1e19), EInvalidOp);
  EXPECT_THROW(Trunc(-1e19), EInvalidOp);
  EXPECT_THROW(Round(std::numeric_limits<double>::infinity()), EInvalidOp);
  // The lowest int64 is exactly representable as a double, so the edge of the range is still
  // accepted.
  EXPECT_EQ(Round(-9223372036854775808.0), std::numeric_limits<int64_t>::min());
}

// ---- FormatFloat -----------------------------------------------------------------------

TEST_F(SysUtilsTest, FormatFloatTable) {
  // Each row is a mask, a value and the exact text FormatFloat must produce under the default
  // settings.
  struct Case { const char* format; double value; const char* expected; };
  // Rounding here differs from Round: the mask "0" turns 2.5 into "3", not "2", and 2.675 becomes
  // "2.68" even though its double is not exactly 2.675.
  const Case cases[] = {
      // digit placeholders, decimal ties away from zero on the decimal text
      {"0.00", 0.125, "0.13"},
      {"0.00", 0.995, "1.00"},
      {"0.00", 2.675, "2.68"},
      {"0.00", -0.125, "-0.13"},
      {"0.00", 1.005, "1.01"},
      {"0", 0.5, "1"},
      {"0", 1.5, "2"},
      {"0", 2.5, "3"},
      {"0", -2.5, "-3"},
      {"0.00", 9.999, "10.00"},
      {"0.##", 9.999, "10"},
      {"000", 7, "007"},
      {"0.0", 12345.67, "12345.7"},
      // the library's default masks
      {"#,##0.###", 1234.5678, "1,234.568"},
      {"#,##0.###", -1234.5678, "-1,234.568"},
      {"#,##0.###", 1234567, "1,234,567"},
      {"#,##0.###", -1234567.5, "-1,234,567.5"},
      {"#,##0.###", 0, "0"},
      {"#,##0.###", 999.9999, "1,000"},
      {"#,##0.###", 12, "12"},
      {"#,##0.###", 0.0004, "0"},
      {"#,##0", 100, "100"},
      {"#,##0", 1000, "1,000"},
      {"#,##0", -1000000, "-1,000,000"},
      {"#,0", 1234567, "1,234,567"},
      {"0,000.00", 5, "0,005.00"},
      {"##0.## %", 25, "25 %"},
      {"##0.## %", 12.345, "12.35 %"},
      {"##0.## %", 100, "100 %"},
      {"##0.## %", 0, "0 %"},
      // optional digits
      {"#.##", 0, ""},
      {"#.##", 0.5, ".5"},
      {"#.##", 1.25, "1.25"},
      {"#", 0.4, ""},
      {"#", 12, "12"},
      {".00", 12.5, "12.50"},
      // literals
      {"$#,##0.00", 1234.5, "$1,234.50"},
      {"$#,##0.00", -5, "-$5.00"},
      {"'#'0", 5, "#5"},
      {"\"Total: \"0.0", 3.25, "Total: 3.3"},
      {"0 'kg'", 12, "12 kg"},
      {"(###) ###-####", 5551234567.0, "(555) 123-4567"},
      {"0.0x", 1, "1.0x"},
      // sections positive;negative;zero
      {"0.00;(0.00);'zero'", 1.5, "1.50"},
      {"0.00;(0.00);'zero'", -1.5, "(1.50)"},
      {"0.00;(0.00);'zero'", 0, "zero"},
      {"#,##0;;'nothing'", -1234, "-1,234"},
      {"#,##0;;'nothing'", 0, "nothing"},
      {"0.0;-0.0 'neg'", -2, "-2.0 neg"},
      // values that round to zero are zero: no minus sign, the zero section when there is one
      {"0.00", -0.001, "0.00"},
      {"0.00;(0.00);'zero'", 0.001, "zero"},
      {"0.00;(0.00);'zero'", -0.001, "zero"},
      {"0.00;(0.00)", -0.001, "0.00"},
      // a quoted ';' is text; sections after the third are ignored
      {"'a;b' 0;'c;d' 0", 5, "a;b 5"},
      {"'a;b' 0;'c;d' 0", -5, "c;d 5"},
      {"0;(0);'z';'more'", 0, "z"},
      {"0;(0);'z';'more'", -3, "(3)"},
      {";(0)", 7, ""},
      // scientific
      {"0.00E+00", 1234.5, "1.23E+03"},
      {"0.00E+00", 0.00012345, "1.23E-04"},
      {"0.00E+00", -1234.5, "-1.23E+03"},
      {"0.00E+00", 0, "0.00E+00"},
      {"0.00E-00", 1234.5, "1.23E03"},
      {"0.00E-00", 0.0012345, "1.23E-03"},
      {"0.00e+0", 1234.5, "1.23e+3"},
      {"0.00E+0", 9.999e9, "1.00E+10"},
      {"0.###E+0", 1200, "1.2E+3"},
      {"00.0E+0", 1234.5, "12.3E+2"},
      {"0E+0", 5e-7, "5E-7"},
      {"0.0E+000", 1e100, "1.0E+100"},
      // big and small
      {"0", 1e20, "100000000000000000000"},
      {"0.000000", 1e-7, "0.000000"},
      {"0.0000000", 1.5e-7, "0.0000002"},
  };
  // The message shows both the mask and the value, because many rows share a mask or a value.
  for (const Case& c : cases)
    EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.expected))
        << "format \"" << c.format << "\" value " << c.value;
}

// An empty mask falls back to FloatToStr, so 1e20 comes out in its exponent form "1E20" rather
// than as digits.
TEST_F(SysUtilsTest, FormatFloatEmptyFormatIsFloatToStr) {
  EXPECT_EQ(FormatFloat(QString(), 0.1), QStringLiteral("0.1"));
  EXPECT_EQ(FormatFloat(QString(), 1e20), QStringLiteral("1E20"));
}

// FormatFloat and FloatToStr read the separators from the global settings unless a TFormatSettings
// is passed in.
TEST_F(SysUtilsTest, FormatFloatUsesTheSeparatorsOfTheSettings) {
  // Setting a comma as the decimal separator and a dot as the thousands separator swaps their
  // roles: 1234.5678 becomes "1.234,568".
  FormatSettings().DecimalSeparator = QLatin1Char(',');
  FormatSettings().ThousandSeparator = QLatin1Char('.');
  EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.###"), 1234.5678), QStringLiteral("1.234,568"));
  EXPECT_EQ(FloatToStr(2.5), QStringLiteral("2,5"));
  // A default-constructed TFormatSettings carries '.' and ','. Passing it overrides the modified
  // global settings for that one call only.
  TFormatSettings dots;
  EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.###"), 1234.5678, dots), QStringLiteral("1,234.568"));
}

// Infinities and NaN ignore the mask entirely and give fixed text, with a sign for negative
// infinity.
TEST_F(SysUtilsTest, FormatFloatNonFinite) {
  EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), std::numeric_limits<double>::infinity()), QStringLiteral("INF"));
  EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), -std::numeric_limits<double>::infinity()), QStringLiteral("-INF"));
  EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), std::nan("")), QStringLiteral("NAN"));
}

// ---- FloatToStr ------------------------------------------------------------------------

TEST_F(SysUtilsTest, FloatToStrTable) {
  // FloatToStr keeps 15 significant digits, so 1/3 shows fifteen 3s and 0.1 + 0.2 shows "0.3". The
  // rows show that -0.0 prints as "0", that 1e15 (16 digits) already switches to exponent form
  // while a 15-digit integer does not, and that 0.0001 stays plain while 0.00001 does not.
  struct Case { double value; const char* expected; };
  const Case cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
      {-2.5, "-2.5"},
      {100, "100"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {1e20, "1E20"},
      {1.5e20, "1.5E20"},
      {-1.5e20, "-1.5E20"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {1.5e-10, "1.5E-10"},
      {1234.5678, "1234.5678"},
      {std::numeric_limits<double>::infinity(), "INF"},
  };
  // The value is streamed so that a failing row can be identified.
  for (const Case& c : cases) EXPECT_EQ(FloatToStr(c.value), QString::fromUtf8(c.expected)) << c.value;
}

// ---- Text to numbers -------------------------------------------------------------------

TEST_F(SysUtilsTest, StrToFloat) {
  // Surrounding blanks, a leading sign, and a missing digit on either side of the point are all
  // accepted, as are an exponent and a lowercase 'e'.
  EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("1.5")), 1.5);
  EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("  -2.25e3 ")), -2250);
  EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("+.5")), 0.5);
  EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("7.")), 7);
  EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("1E-5")), 1e-5);
  // These inputs are refused: a comma under the default settings, a second point, a dangling
  // exponent, inner blanks, and "INF", even though FloatToStr writes infinity that way.
  for (const char* bad : {"", " ", "abc", "1.2.3", "1,5", "1e", "--1", "1 2", ".", "e5", "INF"}) {
    // v is preset so the check below can prove that a failed TryStrToFloat leaves its output
    // untouched.
    double v = 42;
    EXPECT_FALSE(TryStrToFloat(QString::fromUtf8(bad), v)) << bad;
    EXPECT_EQ(v, 42) << bad;
  }
  // The throwing form must build its message from SInvalidFloat with the offending text filled in.
  try {
    StrToFloat(QStringLiteral("abc"));
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), PlatformConsts::SInvalidFloat.arg(QStringLiteral("abc")));
  }
  // Once the decimal separator is a comma, "1,5" parses, a dot is refused, and StrToFloatDef
  // returns its default instead of throwing.
  FormatSettings().DecimalSeparator = QLatin1Char(',');
  EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("1,5")), 1.5);
  EXPECT_THROW(StrToFloat(QStringLiteral("1.5")), EConvertError);
  EXPECT_DOUBLE_EQ(StrToFloatDef(QStringLiteral("x"), 3.5), 3.5);
}

// The tolerance is relative (|v| * 1e-14) because FloatToStr keeps only 15 significant digits, so
// a round trip is close but not always exact.
TEST_F(SysUtilsTest, FloatTextRoundTrips) {
  for (double v : {0.1, 1.0 / 3, 123456.789, -2.5e-7, 6.02214076e23}) {
    EXPECT_NEAR(StrToFloat(FloatToStr(v)), v, std::fabs(v) * 1e-14) << v;
  }
}

// '$' and "0x" introduce hexadecimal, which is read as a 32-bit pattern, so $FFFFFFFF is -1.
// Decimal text, by contrast, must fit the int range, which is why "2147483648" fails below.
TEST_F(SysUtilsTest, StrToInt) {
  EXPECT_EQ(StrToInt(QStringLiteral("42")), 42);
  EXPECT_EQ(StrToInt(QStringLiteral(" -17 ")), -17);
  EXPECT_EQ(StrToInt(QStringLiteral("$FF")), 255);
  EXPECT_EQ(StrToInt(QStringLiteral("0x1f")), 31);
  EXPECT_EQ(StrToInt(QStringLiteral("$FFFFFFFF")), -1);
  EXPECT_EQ(StrToInt(QStringLiteral("2147483647")), 2147483647);
  EXPECT_EQ(StrToInt(QStringLiteral("-2147483648")), std::numeric_limits<int>::min());
  // Rejected inputs include decimal overflow in either direction, a 33-bit hex value, a bare '$',
  // fractions and trailing letters.
  for (const char* bad : {"", "2147483648", "-2147483649", "1.5", "abc", "$", "$1FFFFFFFF", "12a"}) {
    // v starts at 7 so the check can confirm that a failed conversion does not write to it.
    int v = 7;
    EXPECT_FALSE(TryStrToInt(QString::fromUtf8(bad), v)) << bad;
    EXPECT_EQ(v, 7);
  }
  try {
    StrToInt(QStringLiteral("x1"));
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), PlatformConsts::SInvalidInteger.arg(QStringLiteral("x1")));
  }
  EXPECT_EQ(StrToIntDef(QStringLiteral("x"), 9), 9);
  // StrToInt64 accepts the whole int64 range, up to its maximum.
  EXPECT_EQ(StrToInt64(QStringLiteral("9223372036854775807")), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(IntToStr(-12), QStringLiteral("-12"));
  // IntToHex pads with zeros up to the requested digit count but never cuts a wider value:
  // 0xABCDEF with 2 digits still shows all six.
  EXPECT_EQ(IntToHex(255, 4), QStringLiteral("00FF"));
  EXPECT_EQ(IntToHex(0xABCDEF, 2), QStringLiteral("ABCDEF"));
}

// ---- Format ----------------------------------------------------------------------------

TEST_F(SysUtilsTest, FormatTable) {
  // Format takes its arguments as a braced list, or as separate arguments; %d and %s take them in
  // order.
  EXPECT_EQ(Format("Series Delete: ValueIndex %d out of bounds (0 to %d).", {5, 3}),
            QStringLiteral("Series Delete: ValueIndex 5 out of bounds (0 to 3)."));
  // Argument text is inserted as it is, so the '%' inside "25 %" is not read as another specifier.
  EXPECT_EQ(Format("%s of %s", QStringLiteral("25 %"), QStringLiteral("1,234")), QStringLiteral("25 % of 1,234"));
  EXPECT_EQ(Format("%s=%d", "x", 12), QStringLiteral("x=12"));
  // A width right-aligns, '-' left-aligns, and a precision on %d pads with zeros to that many
  // digits (7 gives "007").
  EXPECT_EQ(Format("%5d|%-5d|%.3d", {42, 42, 7}), QStringLiteral("   42|42   |007"));
  // On %s a precision truncates instead: "abcdef" with .2 becomes "ab".
  EXPECT_EQ(Format("%-5s|%5s|%.2s", {"ab", "ab", "abcdef"}), QStringLiteral("ab   |   ab|ab"));
  // Without a precision, %f shows two decimals.
  EXPECT_EQ(Format("%f", {1.0 / 3}), QStringLiteral("0.33"));
  EXPECT_EQ(Format("%.3f", {2.0005}), QStringLiteral("2.001"));
  // A decimal tie goes away from zero here, so 2.5 gives "3", unlike Round.
  EXPECT_EQ(Format("%.0f", {2.5}), QStringLiteral("3"));
  EXPECT_EQ(Format("%8.2f|", {-3.14159}), QStringLiteral("   -3.14|"));
  // %n adds thousands separators and two decimals.
  EXPECT_EQ(Format("%n", {1234567.891}), QStringLiteral("1,234,567.89"));
  // %g follows FloatToStr; with a precision it counts significant digits, so %.3g of 3.14159 is
  // "3.14".
  EXPECT_EQ(Format("%g", {0.1}), QStringLiteral("0.1"));
  EXPECT_EQ(Format("%g", {1e20}), QStringLiteral("1E20"));
  EXPECT_EQ(Format("%.3g", {3.14159}), QStringLiteral("3.14"));
  // %e defaults to 15 significant digits and a signed three-digit exponent; %.3e gives 3
  // significant digits.
  EXPECT_EQ(Format("%e", {1234.5}), QStringLiteral("1.23450000000000E+003"));
  EXPECT_EQ(Format("%.3e", {-0.00012345}), QStringLiteral("-1.23E-004"));
  // %x follows the argument's width: int -1 gives 8 F digits, int64 -1 gives 16. %u reads an int
  // -1 as 4294967295.
  EXPECT_EQ(Format("%x", {255}), QStringLiteral("FF"));
  EXPECT_EQ(Format("%x", {-1}), QStringLiteral("FFFFFFFF"));
  EXPECT_EQ(Format("%.4x", {255}), QStringLiteral("00FF"));
  EXPECT_EQ(Format("%x", {int64_t(-1)}), QStringLiteral("FFFFFFFFFFFFFFFF"));
  EXPECT_EQ(Format("%u", {-1}), QStringLiteral("4294967295"));
  // "%%" writes a single percent sign and uses no argument.
  EXPECT_EQ(Format("100%%"), QStringLiteral("100%"));
  EXPECT_EQ(Format("%d%%", {50}), QStringLiteral("50%"));
  // "%1:" picks an argument by index, and the next plain specifier continues after the last one
  // used: %1:s gives b, %0:s gives a, and %s then takes index 1, so b again.
  EXPECT_EQ(Format("%1:s %0:s %s", {"a", "b", "c"}), QStringLiteral("b a b"));
  // '*' takes the width from the argument list, so 4 is consumed as the width and 7 as the value.
  EXPECT_EQ(Format("%*d|", {4, 7}), QStringLiteral("   7|"));
  EXPECT_EQ(Format("%s", {QChar(u'é')}), QStringLiteral("é"));
  EXPECT_EQ(Format("%d items", {size_t(3)}), QStringLiteral("3 items"));
  EXPECT_EQ(Format("%d", {int64_t(-9000000000)}), QStringLiteral("-9000000000"));
  // Extra arguments are ignored rather than raising an error.
  EXPECT_EQ(Format("unused %d", {1, 2}), QStringLiteral("unused 1"));
  // FormatArgs takes TVarRec values built explicitly.
  EXPECT_EQ(FormatArgs("%s-%d", {TVarRec("a"), TVarRec(1)}), QStringLiteral("a-1"));
}

// Float specifiers use the decimal separator from the settings; 2.25 is exact in binary and its
// tie rounds up to "2,3".
TEST_F(SysUtilsTest, FormatUsesTheDecimalSeparator) {
  FormatSettings().DecimalSeparator = QLatin1Char(',');
  EXPECT_EQ(Format("%.1f", {2.25}), QStringLiteral("2,3"));
}

TEST_F(SysUtilsTest, FormatMismatchRaises) {
  // These formats all fail with the single argument "x": %d given a string, too few arguments, an
  // unknown type letter, a lone '%', and a width with no type.
  const char* bad[] = {"%d", "%s %s", "%q", "%", "abc %5"};
  for (const char* f : bad) {
    try {
      Format(QString::fromUtf8(f), {"x"});
      ADD_FAILURE() << f;
    } catch (const EConvertError& e) {
      // The message is SInvalidFormat holding the whole format string, not just the part that
      // failed.
      EXPECT_EQ(e.Message(), PlatformConsts::SInvalidFormat.arg(QString::fromUtf8(f)));
    }
  }
  // Arguments are never converted between kinds: a double for %d, an int for %f or %s, or no
  // argument at all all raise EConvertError.
  EXPECT_THROW(Format("%d", {1.5}), EConvertError);
  EXPECT_THROW(Format("%f", {1}), EConvertError);
  EXPECT_THROW(Format("%s", {1}), EConvertError);
  EXPECT_THROW(Format("%d"), EConvertError);
}

// ---- Date-times ------------------------------------------------------------------------

TEST_F(SysUtilsTest, EncodeAndDecodeDates) {
  // Day numbers count from 1899-12-30 as 0 and go negative before it, so 1900-01-01 is 2 and
  // 1970-01-01 is 25569.
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(2023, 3, 15), 45000.0);
  EXPECT_EQ(EncodeDate(1899, 12, 29), -1.0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(EncodeDate(1970, 1, 1), 25569.0);
  // Year 1 is accepted and maps to -693593, which is also the start of the round-trip loop below.
  EXPECT_EQ(EncodeDate(1, 1, 1), -693593.0);
  EXPECT_EQ(EncodeDate(2000, 2, 29), 36585.0);

  int y, m, d;
  // DecodeDate ignores the time fraction, so 45000.75 decodes to the same date as 45000.
  DecodeDate(0, y, m, d);
  EXPECT_EQ(QString("%1-%2-%3").arg(y).arg(m).arg(d), QStringLiteral("1899-12-30"));
  DecodeDate(45000.75, y, m, d);
  EXPECT_EQ(QString("%1-%2-%3").arg(y).arg(m).arg(d), QStringLiteral("2023-3-15"));
  DecodeDate(-693593, y, m, d);
  EXPECT_EQ(QString("%1-%2-%3").arg(y).arg(m).arg(d), QStringLiteral("1-1-1"));
  // Every 997th day from the lowest date upward is decoded and then encoded again, and must give
  // back the same day number.
  for (int day = -693593; day <= 2958465; day += 997) {
    DecodeDate(day, y, m, d);
    EXPECT_EQ(EncodeDate(y, m, d), day);
  }
}

TEST_F(SysUtilsTest, InvalidDatesRaise) {
  // v starts at 123 so the check can confirm that failed encodings leave it unchanged.
  TDateTime v = 123;
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, v));
  EXPECT_FALSE(TryEncodeDate(2023, 13, 1, v));
  // Years 0 and 10000 are outside what TryEncodeDate accepts, even though DecodeDate still decodes
  // years past 9999 further down.
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, v));
  EXPECT_FALSE(TryEncodeDate(10000, 1, 1, v));
  EXPECT_FALSE(TryEncodeDate(2023, 4, 31, v));
  EXPECT_EQ(v, 123);
  // A successful TryEncodeDate returns true; 2024 is a leap year, so February 29 is valid.
  EXPECT_TRUE(TryEncodeDate(2024, 2, 29, v));
  try {
    EncodeDate(2023, 2, 30);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), PlatformConsts::SInvalidDate);
  }
  // Hour 24, minute 60 and millisecond 1000 are each one past their range and raise.
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);

  // Day numbers far beyond any int year are refused instead of decoded into a wrapped year.
  int y = 0, m = 0, d = 0;
  // Day numbers this large cannot be decoded into an int year, so both DecodeDate and
  // FormatDateTime must raise SInvalidDate.
  for (TDateTime far : {1e15, -1e15, 9.2e18}) {
    try {
      DecodeDate(far, y, m, d);
      ADD_FAILURE() << far << " decoded as " << y << "-" << m << "-" << d;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), PlatformConsts::SInvalidDate);
    }
    EXPECT_THROW(FormatDateTime(QStringLiteral("yyyy-mm-dd"), far), EConvertError);
  }
  // 1e7 days is still within range and decodes to year 29279.
  DecodeDate(1e7, y, m, d);
  EXPECT_EQ(QString("%1-%2-%3").arg(y).arg(m).arg(d), QStringLiteral("29279-1-24")) << "years past 9999 still decode";
}

TEST_F(SysUtilsTest, TimesAndNegativeDays) {
  // A time is a fraction of a day: 6:00 is 0.25 and noon is 0.5.
  EXPECT_DOUBLE_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  int h, n, s, ms;
  // Milliseconds survive the encode and decode round trip (250 comes back as 250).
  DecodeTime(EncodeTime(13, 45, 30, 250), h, n, s, ms);
  EXPECT_EQ(QString("%1:%2:%3.%4").arg(h).arg(n).arg(s).arg(ms), QStringLiteral("13:45:30.250"));

  // Before the epoch the fraction is still the time of day.
  int y, m, d;
  // For -1.25 the date is day -1 (1899-12-29) and the time is the magnitude of the fraction, 0.25,
  // so 6:00 and not the 18:00 a floor would give.
  DecodeDate(-1.25, y, m, d);
  DecodeTime(-1.25, h, n, s, ms);
  EXPECT_EQ(QString("%1-%2-%3 %4:%5").arg(y).arg(m).arg(d).arg(h).arg(n), QStringLiteral("1899-12-29 6:0"));
  // ComposeDateTime therefore subtracts the time from a negative date: -1 - 0.25 gives -1.25.
  EXPECT_DOUBLE_EQ(ComposeDateTime(EncodeDate(1899, 12, 29), EncodeTime(6, 0, 0, 0)), -1.25);
  EXPECT_DOUBLE_EQ(EncodeDateTime(2023, 3, 15, 18, 0, 0, 0), 45000.75);
  // At -0.5 the date part truncates toward zero to day 0, and the 0.5 fraction reads as 12:00.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", -0.5), QStringLiteral("1899-12-30 12:00"));

  // DateOf truncates toward zero and TimeOf returns the absolute fraction, so -1.25 splits into -1
  // and 0.25.
  EXPECT_DOUBLE_EQ(DateOf(45000.75), 45000);
  EXPECT_DOUBLE_EQ(TimeOf(45000.75), 0.75);
  EXPECT_DOUBLE_EQ(TimeOf(-1.25), 0.25);
  EXPECT_DOUBLE_EQ(DateOf(-1.25), -1);

  // A time that rounds to midnight belongs to the next day.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", 45000.99999999999), QStringLiteral("2023-03-16 00:00:00.000"));
}

TEST_F(SysUtilsTest, CalendarHelpers) {
  // DayOfWeek counts 1 for Sunday through 7 for Saturday.
  EXPECT_EQ(DayOfWeek(0), 7);                       // 1899-12-30, a Saturday
  EXPECT_EQ(DayOfWeek(45000), 4);                   // 2023-03-15, a Wednesday
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 6, 2)), 1);  // a Sunday
  // Negative days keep the cycle: -1 is one day before a Saturday, so 6, and -7.5 falls on day -7,
  // a week earlier, so 7.
  EXPECT_EQ(DayOfWeek(-1), 6);
  EXPECT_EQ(DayOfWeek(-7.5), 7);

  // The century rule applies: 1900 is not a leap year, 2000 is.
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(2023, 2), 28);
  EXPECT_EQ(DaysInAMonth(2023, 4), 30);
  // Given a date instead of a year and month, DaysInMonth uses that date's month; 45000 is in
  // March, so 31.
  EXPECT_EQ(DaysInMonth(45000.0), 31);

  // IncMonth adds one month by default and clamps the day to the end of the shorter month: January
  // 31 gives February 28, or 29 in a leap year.
  EXPECT_EQ(IncMonth(EncodeDate(2023, 1, 31)), EncodeDate(2023, 2, 28));
  EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31)), EncodeDate(2024, 2, 29));
  // A negative count crosses back over the year boundary, and 14 months from November 2023 lands
  // in January 2025.
  EXPECT_EQ(IncMonth(EncodeDate(2023, 3, 15), -3), EncodeDate(2022, 12, 15));
  EXPECT_EQ(IncMonth(EncodeDate(2023, 11, 30), 14), EncodeDate(2025, 1, 30));
  // IncMonth keeps the time fraction.
  EXPECT_DOUBLE_EQ(IncMonth(45000.75, 1), EncodeDate(2023, 4, 15) + 0.75);

  // Date() carries no time fraction. Now() must fall within that same day, with a small margin in
  // case midnight passes between the two calls.
  const TDateTime today = Date();
  EXPECT_EQ(today, std::trunc(today));
  const TDateTime now = Now();
  EXPECT_GE(now, today);
  EXPECT_LT(now, today + 1.0001);
  // This checks that the system clock gives a plausible present date.
  EXPECT_GT(today, EncodeDate(2020, 1, 1));
}

TEST_F(SysUtilsTest, FormatDateTimeTable) {
  // 45 ms is used so that "z" and "zzz" give different text.
  const TDateTime t = EncodeDateTime(2023, 3, 5, 14, 7, 9, 45);  // a Sunday
  struct Case { const char* format; const char* expected; };
  // "m" right after an hour means minutes, otherwise month, which is why "hh:mm mm/dd" shows
  // minutes first and then the month. Quoted text is copied literally, even "am/pm", and letters
  // with no meaning, such as "Q", are copied as they are.
  const Case cases[] = {
      {"yyyy-mm-dd", "2023-03-05"},
      {"d/m/yy", "5/3/23"},
      {"dd/mm/yyyy", "05/03/2023"},
      {"ddd dddd", "Sun Sunday"},
      {"mmm mmmm", "Mar March"},
      {"ddddd", "2023-03-05"},
      {"dddddd", "Sunday, March 5, 2023"},
      {"h:n:s", "14:7:9"},
      {"hh:nn:ss", "14:07:09"},
      {"hh:mm", "14:07"},
      {"h:mm", "14:07"},
      {"hh:nn:ss.zzz", "14:07:09.045"},
      {"s.z", "9.45"},
      {"hh:mm mm/dd", "14:07 03/05"},
      {"h:nn am/pm", "2:07 pm"},
      {"h:nn AM/PM", "2:07 PM"},
      {"h:nn a/p", "2:07 p"},
      {"h:nn ampm", "2:07 PM"},
      {"hh 'h' nn", "14 h 07"},
      {"\"day\" d", "day 5"},
      {"t", "14:07"},
      {"tt", "14:07:09"},
      {"c", "2023-03-05 14:07:09"},
      {"", "2023-03-05 14:07:09"},
      {"yyyy", "2023"},
      {"yyy", "2023"},
      {"y", "23"},
      {"mmmmm", "March"},
      {"hh:nn 'am/pm'", "14:07 am/pm"},
      {"hh 'xam/pm'", "14 xam/pm"},
      {"Q1", "Q1"},
  };
  // The failure message shows the format string.
  for (const Case& c : cases)
    EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), t), QString::fromUtf8(c.expected)) << c.format;

  // For "c", a value with no time part omits the time.
  EXPECT_EQ(FormatDateTime("c", EncodeDate(2023, 3, 5)), QStringLiteral("2023-03-05"));
  // In 12-hour form, 0:30 shows hour 12 am and noon shows 12 pm.
  EXPECT_EQ(FormatDateTime("h am/pm", EncodeTime(0, 30, 0, 0)), QStringLiteral("12 am"));
  EXPECT_EQ(FormatDateTime("h am/pm", EncodeTime(12, 0, 0, 0)), QStringLiteral("12 pm"));
  EXPECT_EQ(FormatDateTime("dd mmm yyyy", 45000), QStringLiteral("15 Mar 2023"));
  EXPECT_EQ(DateToStr(45000), QStringLiteral("2023-03-15"));
  EXPECT_EQ(TimeToStr(0.75), QStringLiteral("18:00:00"));
  EXPECT_EQ(DateTimeToStr(45000.5), QStringLiteral("2023-03-15 12:00:00"));
}

TEST_F(SysUtilsTest, FormatDateTimeUsesTheSettings) {
  // "ddddd" expands the ShortDateFormat with the DateSeparator, and ':' is replaced by the
  // TimeSeparator. Month names come from LongMonthNames, where index 2 is March.
  FormatSettings().DateSeparator = QLatin1Char('.');
  FormatSettings().TimeSeparator = QLatin1Char('h');
  FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
  FormatSettings().LongMonthNames[2] = QStringLiteral("März");
  EXPECT_EQ(FormatDateTime("ddddd hh:nn", 45000.5), QStringLiteral("15.03.2023 12h00"));
  EXPECT_EQ(FormatDateTime("mmmm", 45000), QStringLiteral("März"));
  // A settings format that refers to itself ends instead of recursing for ever.
  FormatSettings().ShortDateFormat = QStringLiteral("ddddd");
  EXPECT_NO_THROW(FormatDateTime("c", 45000));
}

// ---- Random ----------------------------------------------------------------------------

TEST_F(SysUtilsTest, RandomIsTheClassicLinearCongruentialGenerator) {
  // Starting from seed 0, one step gives seed 1. Random(100) keeps the high 32 bits of 1 * 100,
  // which is 0.
  RandSeed = 0;
  // seed1 = 1, seed2 = 0x08088406, seed3 = 0x08088406 * 0x08088405 + 1 (mod 2^32)
  EXPECT_EQ(Random(100), 0);
  // RandSeed is read with load(), which confirms that the call advanced it.
  EXPECT_EQ(RandSeed.load(), 1);
  const uint32_t seed2 = 0x08088406u;
  // A range is applied by multiplying the 32-bit seed by the range and keeping the high 32 bits,
  // so the result is always below the range.
  EXPECT_EQ(Random(1000), static_cast<int>((uint64_t(seed2) * 1000) >> 32));
  const uint32_t seed3 = seed2 * 0x08088405u + 1u;
  // Random() with no argument divides the seed by 2^32, giving a value in [0, 1).
  EXPECT_DOUBLE_EQ(Random(), seed3 / 4294967296.0);
}

TEST_F(SysUtilsTest, RandomIsRepeatableAndInRange) {
  // Resetting the seed replays exactly the same sequence of 100 values.
  RandSeed = 12345;
  std::vector<int> first;
  for (int i = 0; i < 100; ++i) first.push_back(Random(7774444));
  RandSeed = 12345;
  for (int i = 0; i < 100; ++i) EXPECT_EQ(Random(7774444), first[i]);
  std::set<int> seen;
  // Over 10000 draws, every value must stay in range, and all ten values of Random(10) must
  // appear.
  for (int i = 0; i < 10000; ++i) {
    const int r = Random(10);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 10);
    seen.insert(r);
    const double x = Random();
    ASSERT_GE(x, 0.0);
    ASSERT_LT(x, 1.0);
  }
  EXPECT_EQ(seen.size(), 10u);
  // A range of zero or below returns 0.
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(Random(-5), 0);
  // The seed is read after Randomize, and the following Random() call must change it.
  Randomize();
  const int32_t a = RandSeed;
  Random();
  EXPECT_NE(RandSeed.load(), a);
}
