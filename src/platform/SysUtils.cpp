/*
 * Number, text and date conversions in the classic style: rounding to integers, FloatToStr,
 * FormatFloat and Format, parsing of integers and floats, Gregorian date arithmetic on day-number
 * date-times, FormatDateTime, and a shared pseudo-random generator. Every float formatter first
 * turns the value into a TDecimal (a digit string plus an exponent) using the standard library's
 * shortest or fixed-precision printing, then rounds and lays out those digits by hand, so
 * separators come from TFormatSettings alone. Each overload that takes no settings uses the single
 * process-wide FormatSettings() object, so changing that object changes all of their output.
 * Date-times count days since 1899-12-30, with the time of day as the fraction, and SplitDateTime
 * is the shared step that turns one into a whole day number and milliseconds.
 */
#include "platform/SysUtils.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "platform/PlatformConsts.h"

namespace plo {

// ---- Rounding --------------------------------------------------------------------------

namespace {

constexpr double kTwo63 = 9223372036854775808.0;  // 2^63

// NaN fails both comparisons, so it is refused together with infinities and values outside the
// int64 range; any value that passes converts to int64 without undefined behaviour.
void CheckIntegerRange(double value) {
  if (!(value >= -kTwo63 && value < kTwo63)) throw EInvalidOp(PlatformConsts::SInvalidOp);
}

}  // namespace

// Rounds to the nearest integer, with ties going to the even one: 2.5 gives 2 and 3.5 gives 4. For
// -2.5 the floor is -3 and diff is 0.5; -3 is odd, so the result steps up to -2. NaN, infinities
// and out-of-range values throw EInvalidOp.
int64_t Round(double value) {
  CheckIntegerRange(value);
  const double f = std::floor(value);
  const double diff = value - f;  // exact for every finite double
  if (f >= kTwo63) throw EInvalidOp(PlatformConsts::SInvalidOp);
  int64_t r = static_cast<int64_t>(f);
  if (diff > 0.5 || (diff == 0.5 && (r & 1) != 0)) {
    if (r == std::numeric_limits<int64_t>::max()) throw EInvalidOp(PlatformConsts::SInvalidOp);
    ++r;
  }
  return r;
}

// Truncates toward zero, so -1.7 gives -1; the range check beforehand keeps the cast defined.
int64_t Trunc(double value) {
  CheckIntegerRange(value);
  return static_cast<int64_t>(value);
}

// Keeps the sign of the value: Frac(-1.25) is -0.25.
double Frac(double value) {
  return value - std::trunc(value);
}

// ---- Format settings -------------------------------------------------------------------

TFormatSettings::TFormatSettings() {
  // Only the English month and day names are filled here; index 0 is January for months and Sunday
  // for days.
  static const char* const shortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static const char* const longMonths[12] = {"January", "February", "March",     "April",
                                             "May",     "June",     "July",      "August",
                                             "September", "October", "November", "December"};
  static const char* const shortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const longDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
  for (int i = 0; i < 12; ++i) {
    ShortMonthNames[i] = QString::fromLatin1(shortMonths[i]);
    LongMonthNames[i] = QString::fromLatin1(longMonths[i]);
  }
  for (int i = 0; i < 7; ++i) {
    ShortDayNames[i] = QString::fromLatin1(shortDays[i]);
    LongDayNames[i] = QString::fromLatin1(longDays[i]);
  }
}

TFormatSettings TFormatSettings::Default() { return TFormatSettings(); }

// A function-local static, created on the first call and shared by every overload below that takes
// no settings, so a caller that edits it changes all later default formatting.
TFormatSettings& FormatSettings() {
  static TFormatSettings settings;
  return settings;
}

// ---- Decimal digits --------------------------------------------------------------------

namespace {

// A non-negative decimal number 0.Digits × 10^Exponent. Digits has no leading or trailing
// zeros; empty Digits is zero.
struct TDecimal {
  std::string Digits;
  int Exponent = 0;
  bool IsZero() const { return Digits.empty(); }
};

// Zero is normalised to empty digits with exponent 0, so IsZero and the digit helpers see a single
// form of zero.
void StripTrailingZeros(TDecimal& d) {
  while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
  if (d.Digits.empty()) d.Exponent = 0;
}

// Parses the "d.ddde±x" text of printf/to_chars into a TDecimal.
TDecimal ParseScientific(const char* begin, const char* end) {
  TDecimal d;
  const char* p = begin;
  // Only the digits before the exponent marker are kept, so whatever point character the C library
  // printed is skipped. Example: "1.2345e+02" gives digits 12345 and exp 2, hence Exponent 3,
  // which is 0.12345 × 10^3 = 123.45.
  for (; p < end && *p != 'e' && *p != 'E'; ++p)
    if (*p >= '0' && *p <= '9') d.Digits.push_back(*p);
  int exp = 0;
  // from_chars does not accept a leading plus, so a '+' is stepped over; a minus is read as part
  // of the number.
  if (p < end) std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exp);
  // Leading zeros only occur for the value 0.
  size_t lead = 0;
  while (lead < d.Digits.size() && d.Digits[lead] == '0') ++lead;
  if (lead == d.Digits.size()) return TDecimal{};
  d.Digits.erase(0, lead);
  d.Exponent = exp + 1 - static_cast<int>(lead);
  StripTrailingZeros(d);
  return d;
}

// The shortest decimal text that reads back as |value| (value finite).
TDecimal ShortestDecimal(double value) {
  char buf[64];
  // Without a precision, to_chars in scientific form yields the shortest digits that read back as
  // the same double, so 0.1 gives the single digit 1 rather than the long expansion of its binary
  // value.
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
  return ParseScientific(buf, res.ptr);
}

// |value| correctly rounded to `significant` digits (1..17).
TDecimal SignificantDecimal(double value, int significant) {
  char buf[64];
  // A precision of significant - 1 digits after the point, plus the one before it, gives exactly
  // `significant` digits. fabs drops the sign; the callers write it back themselves.
  const int n = std::snprintf(buf, sizeof buf, "%.*e", significant - 1, std::fabs(value));
  return ParseScientific(buf, buf + n);
}

// Rounds to `keep` leading digits, halves away from zero.
void RoundToDigits(TDecimal& d, int keep) {
  // A number that already has no more than keep digits is left as it is.
  if (d.IsZero() || keep >= static_cast<int>(d.Digits.size())) return;
  // A negative keep means the rounding place lies left of the first digit, so the value rounds to
  // zero.
  if (keep < 0) {
    d = TDecimal{};
    return;
  }
  // Example: 9.996 (digits 9996, Exponent 1) kept to 3 digits. The fourth digit, 6, rounds up; the
  // three 9s carry to zeros; a 1 is put in front and Exponent becomes 2. After stripping, the
  // digits are 1, which is 10.
  const bool up = d.Digits[keep] >= '5';
  d.Digits.resize(keep);
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.Digits[i] == '9') d.Digits[i--] = '0';
    if (i >= 0) {
      ++d.Digits[i];
    } else {
      d.Digits.insert(d.Digits.begin(), '1');
      ++d.Exponent;
    }
  }
  StripTrailingZeros(d);
}

// Rounds to `decimals` digits after the decimal point, halves away from zero.
void RoundToDecimals(TDecimal& d, int decimals) {
  if (d.IsZero()) return;
  // The digits kept are those before the point plus decimals. Example: 0.005 (digits 5, Exponent
  // -2) with 2 decimals keeps 0 digits; the 5 rounds up to digits 1 with Exponent -1, which is
  // 0.01. By the same rule 0.004 becomes zero.
  RoundToDigits(d, d.Exponent + decimals);
}

// Digit i of the number counted from the first digit of 0.Digits (i may be out of range).
char DigitAt(const TDecimal& d, int i) {
  // Positions outside the digit string read as zeros, which supplies the leading zeros of small
  // fractions and the trailing zeros of large integers.
  return (i >= 0 && i < static_cast<int>(d.Digits.size())) ? d.Digits[i] : '0';
}

// The integer part's digits ("" for zero).
std::string IntegerDigits(const TDecimal& d) {
  std::string s;
  // Example: digits 5 with Exponent 3 give "500"; an Exponent of 0 or less gives "".
  for (int i = 0; i < d.Exponent; ++i) s.push_back(DigitAt(d, i));
  return s;
}

// `count` digits after the decimal point.
std::string FractionDigits(const TDecimal& d, int count) {
  std::string s;
  // Example: digits 46 with Exponent -2 and count 4 read positions -2 to 1, giving "0046" for
  // 0.0046.
  for (int i = 0; i < count; ++i) s.push_back(DigitAt(d, d.Exponent + i));
  return s;
}

// A separator follows each digit that has a nonzero multiple of three digits to its right, so
// "1234567" becomes 1,234,567.
QString GroupDigits(const std::string& digits, QChar separator) {
  QString s;
  const int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    s += QLatin1Char(digits[i]);
    if (i < n - 1 && (n - 1 - i) % 3 == 0) s += separator;
  }
  return s;
}

// Shared by all float formatters for NaN and both infinities.
QString NonFiniteText(double value) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// General format with `precision` significant digits (FloatToStr, %g).
QString GeneralText(double value, int precision, const TFormatSettings& fs) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  precision = std::clamp(precision, 1, 17);
  TDecimal d = SignificantDecimal(value, precision);
  // Zero after rounding returns before any sign is added, so -0.0 shows no minus.
  if (d.IsZero()) return QStringLiteral("0");
  QString s;
  if (value < 0) s += QLatin1Char('-');
  // Scientific form is used when the integer part needs more digits than precision, or when the
  // value is below 0.0001. With precision 15, 1e15 (Exponent 16) gives "1E15" and 0.00001
  // (Exponent -4) gives "1E-5", while 0.0001 stays "0.0001".
  if (d.Exponent > precision || d.Exponent < -3) {
    s += QLatin1Char(d.Digits[0]);
    if (d.Digits.size() > 1) {
      s += fs.DecimalSeparator;
      s += QString::fromLatin1(d.Digits.c_str() + 1);
    }
    s += QLatin1Char('E');
    // Exponent belongs to the 0.ddd form; the d.ddd form written here needs one less.
    s += QString::number(d.Exponent - 1);
    return s;
  }
  const std::string intDigits = IntegerDigits(d);
  s += intDigits.empty() ? QStringLiteral("0") : QString::fromLatin1(intDigits.c_str());
  // Trailing zeros were stripped earlier, so only significant fraction digits appear: 2.50 shows
  // as 2.5.
  const int fracCount = static_cast<int>(d.Digits.size()) - d.Exponent;
  if (fracCount > 0) {
    s += fs.DecimalSeparator;
    s += QString::fromLatin1(FractionDigits(d, fracCount).c_str());
  }
  return s;
}

// Fixed format with `decimals` decimals, optionally grouped (%f, %n).
QString FixedText(double value, int decimals, bool grouped, const TFormatSettings& fs) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  // Rounds the shortest decimal text rather than the binary value, with halves going away from
  // zero. So 2.675, whose shortest text is 2.675, becomes 2.68 with 2 decimals.
  TDecimal d = ShortestDecimal(value);
  RoundToDecimals(d, decimals);
  QString s;
  // A negative value that rounds to zero, such as -0.001 with 2 decimals, prints without a minus.
  if (value < 0 && !d.IsZero()) s += QLatin1Char('-');
  std::string intDigits = IntegerDigits(d);
  // A value below 1 still shows a 0 before the separator.
  if (intDigits.empty()) intDigits.push_back('0');
  s += grouped ? GroupDigits(intDigits, fs.ThousandSeparator) : QString::fromLatin1(intDigits.c_str());
  if (decimals > 0) {
    s += fs.DecimalSeparator;
    s += QString::fromLatin1(FractionDigits(d, decimals).c_str());
  }
  return s;
}

// Scientific format "d.dddE+ddd" with `precision` significant digits (%e).
QString ScientificText(double value, int precision, const TFormatSettings& fs) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  precision = std::clamp(precision, 1, 17);
  TDecimal d = SignificantDecimal(value, precision);
  QString s;
  if (value < 0 && !d.IsZero()) s += QLatin1Char('-');
  // This is the exponent of the d.ddd form; zero uses exponent 0.
  const int exp = d.IsZero() ? 0 : d.Exponent - 1;
  // DigitAt pads with zeros, so exactly precision digits are written even after trailing zeros
  // were stripped. Example: 1234.5 with precision 3 gives 1.23E+003.
  s += QLatin1Char(DigitAt(d, 0));
  if (precision > 1) {
    s += fs.DecimalSeparator;
    for (int i = 1; i < precision; ++i) s += QLatin1Char(DigitAt(d, i));
  }
  s += QLatin1Char('E');
  s += exp < 0 ? QLatin1Char('-') : QLatin1Char('+');
  // The exponent is always signed and padded to at least three digits.
  s += QStringLiteral("%1").arg(std::abs(exp), 3, 10, QLatin1Char('0'));
  return s;
}

}  // namespace

// ---- FloatToStr ------------------------------------------------------------------------

QString FloatToStr(double value) { return FloatToStr(value, FormatSettings()); }

QString FloatToStr(double value, const TFormatSettings& settings) {
  // General format with 15 significant digits.
  return GeneralText(value, 15, settings);
}

// ---- FormatFloat -----------------------------------------------------------------------

namespace {

bool IsQuote(QChar c) { return c == QLatin1Char('\'') || c == QLatin1Char('"'); }

// The first three sections of the format (positive, negative, zero), split at ';' outside
// quotes; absent ones are empty. Views into the format: splitting allocates nothing.
std::array<QStringView, 3> SplitSections(const QString& format) {
  std::array<QStringView, 3> sections;
  size_t count = 0;
  qsizetype start = 0;
  QChar quote;
  // A ';' inside single or double quotes is literal. The loop stops once three sections are found,
  // so any text after a third ';' is ignored: "a;b;c;d" gives a, b and c.
  for (qsizetype i = 0; i < format.size() && count < sections.size(); ++i) {
    const QChar c = format[i];
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (IsQuote(c)) {
      quote = c;
    } else if (c == QLatin1Char(';')) {
      sections[count++] = QStringView(format).sliced(start, i - start);
      start = i + 1;
    }
  }
  // The text after the last ';' fills the next free section; a format with no ';' at all becomes
  // section 0 entirely.
  if (count < sections.size()) sections[count] = QStringView(format).sliced(start);
  return sections;
}

// Length of the exponent block "E+00" starting at i (0 when there is none).
int ExponentBlockLength(QStringView s, qsizetype i) {
  if (i + 2 >= s.size()) return 0;  // "E", a sign and at least one 0
  const QChar e = s[i];
  if (e != QLatin1Char('E') && e != QLatin1Char('e')) return 0;
  const QChar sign = s[i + 1];
  if (sign != QLatin1Char('+') && sign != QLatin1Char('-')) return 0;
  qsizetype j = i + 2;
  while (j < s.size() && s[j] == QLatin1Char('0')) ++j;
  // Counts the zeros after the sign: "E+00" gives 4, while "E+" followed by no zero gives 0 and is
  // then treated as literal text.
  return j - (i + 2) > 0 ? int(j - i) : 0;
}

// Placeholder counts of one section. FirstZeroInt fixes how many integer digits must always show,
// and LastZeroDec fixes how many decimals may not be trimmed.
struct TSectionInfo {
  int IntPlaceholders = 0;
  int FirstZeroInt = -1;  // index among the integer placeholders
  int DecPlaceholders = 0;
  int LastZeroDec = -1;   // index among the decimal placeholders
  bool HasPoint = false;
  bool Thousands = false;
  bool Scientific = false;
  bool HasPlaceholders() const { return IntPlaceholders + DecPlaceholders > 0; }
};

// Example: "#,##0.0#" gives 4 integer placeholders with the first '0' at index 3, and 2 decimal
// placeholders with the last '0' at index 0; Thousands is set. A ',' anywhere before the exponent
// block turns grouping on.
TSectionInfo AnalyseSection(QStringView s) {
  TSectionInfo info;
  QChar quote;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      continue;
    }
    if (IsQuote(c)) {
      quote = c;
      continue;
    }
    if (info.Scientific) continue;  // everything after the exponent block is literal
    if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
      if (!info.HasPoint) {
        if (c == QLatin1Char('0') && info.FirstZeroInt < 0) info.FirstZeroInt = info.IntPlaceholders;
        ++info.IntPlaceholders;
      } else {
        if (c == QLatin1Char('0')) info.LastZeroDec = info.DecPlaceholders;
        ++info.DecPlaceholders;
      }
    } else if (c == QLatin1Char('.')) {
      info.HasPoint = true;
    } else if (c == QLatin1Char(',')) {
      info.Thousands = true;
    } else if (int len = ExponentBlockLength(s, i); len > 0) {
      info.Scientific = true;
      // Skips the rest of the block so that its zeros are not counted as digit placeholders.
      i += len - 1;
    }
  }
  return info;
}

// Formats the non-negative magnitude of `value` with one section. Returns false when the
// value rounds to zero (so the caller may choose the zero section).
bool FormatSection(QStringView s, double value, const TFormatSettings& fs, QString& out) {
  const TSectionInfo info = AnalyseSection(s);
  out.clear();

  std::string intDigits;
  std::string fracDigits;
  QString exponentText;
  bool isZero = true;

  if (info.HasPlaceholders()) {
    TDecimal d = ShortestDecimal(value);
    if (info.Scientific) {
      // Digits shown before the point in scientific form. There is at least one, unless the
      // section has only decimal placeholders, as in ".00E+00", which puts every digit after the
      // point.
      const int intCount = info.IntPlaceholders > 0 || info.DecPlaceholders == 0 ? std::max(1, info.IntPlaceholders) : 0;
      // Rounds to the total number of placeholders. Example: "0.00E+00" with 1234.5 keeps 3
      // digits, 123, with Exponent 4, so exp is 3 and the output is 1.23E+03.
      RoundToDigits(d, intCount + info.DecPlaceholders);
      isZero = d.IsZero();
      const int exp = isZero ? 0 : d.Exponent - intCount;
      for (int i = 0; i < intCount; ++i) intDigits.push_back(DigitAt(d, i));
      for (int i = 0; i < info.DecPlaceholders; ++i) fracDigits.push_back(DigitAt(d, intCount + i));
      exponentText = QString::number(std::abs(exp));
      // sign and padding are applied where the block is written
      if (exp < 0) exponentText.prepend(QLatin1Char('-'));
    } else {
      RoundToDecimals(d, info.DecPlaceholders);
      isZero = d.IsZero();
      intDigits = IntegerDigits(d);
      fracDigits = FractionDigits(d, info.DecPlaceholders);
      // The zeros from the first '0' to the last integer placeholder force that many digits.
      // "#0.00" pads 0.25's empty integer part to 0 and shows 0.25, while "#.00" shows .25.
      const int minInt = info.FirstZeroInt >= 0 ? info.IntPlaceholders - info.FirstZeroInt : 0;
      if (static_cast<int>(intDigits.size()) < minInt)
        intDigits.insert(0, minInt - intDigits.size(), '0');
    }
    // Decimals after the last '0' placeholder are optional and their trailing zeros are dropped:
    // "0.0#" shows 1.50 as 1.5 and 1.00 as 1.0.
    const int minDec = info.LastZeroDec + 1;
    while (static_cast<int>(fracDigits.size()) > minDec && fracDigits.back() == '0') fracDigits.pop_back();
  } else {
    isZero = ShortestDecimal(value).IsZero();
  }

  const int intLen = static_cast<int>(intDigits.size());
  const bool group = info.Thousands && !info.Scientific;
  // Writes integer digit k and, when grouping is on, a separator wherever a nonzero multiple of
  // three digits follows it.
  auto emitIntDigit = [&](int k) {
    out += QLatin1Char(intDigits[k]);
    if (group && k < intLen - 1 && (intLen - 1 - k) % 3 == 0) out += fs.ThousandSeparator;
  };

  int intIndex = 0;
  int decIndex = 0;
  bool seenPoint = false;
  bool seenExp = false;
  bool intWritten = info.IntPlaceholders > 0;  // with none, the digits go before the point
  QChar quote;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (!quote.isNull()) {
      if (c == quote)
        quote = QChar();
      else
        out += c;
      continue;
    }
    if (IsQuote(c)) {
      quote = c;
      continue;
    }
    if (seenExp) {
      out += c;
      continue;
    }
    if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
      if (!seenPoint) {
        // j aligns the placeholders with the right end of the integer part. The first placeholder
        // also writes every surplus leading digit, so "0" with 1234 still gives 1234. Example:
        // "#,##0.0#" with 1234.5 gives 1,234.5: the first placeholder writes 1 and a separator,
        // the next three write 2, 3 and 4, the '.' writes the decimal separator, and the first
        // decimal placeholder writes 5.
        const int j = intLen - info.IntPlaceholders + intIndex;
        if (intIndex == 0) {
          for (int k = 0; k <= j; ++k) emitIntDigit(k);
        } else if (j >= 0) {
          emitIntDigit(j);
        }
        ++intIndex;
      } else {
        // Decimal placeholders beyond the trimmed digits write nothing.
        if (decIndex < static_cast<int>(fracDigits.size())) out += QLatin1Char(fracDigits[decIndex]);
        ++decIndex;
      }
    } else if (c == QLatin1Char('.') && !seenPoint) {
      seenPoint = true;
      if (!intWritten) {
        for (int k = 0; k < intLen; ++k) emitIntDigit(k);
        intWritten = true;
      }
      // The separator is left out when no decimals remain, so 2 formatted with "0.##" gives 2.
      if (!fracDigits.empty()) out += fs.DecimalSeparator;
    } else if (c == QLatin1Char(',')) {
      // grouping flag only
    } else if (int len = ExponentBlockLength(s, i); len > 0) {
      // Everything after the exponent block is literal. The exponent is zero-padded to the number
      // of zeros in the block; '+' is written only for "E+" blocks, and a minus is written for any
      // negative exponent.
      seenExp = true;
      const int minDigits = len - 2;
      const bool negative = exponentText.startsWith(QLatin1Char('-'));
      QString digits = negative ? exponentText.mid(1) : exponentText;
      while (digits.size() < minDigits) digits.prepend(QLatin1Char('0'));
      out += c;
      if (negative)
        out += QLatin1Char('-');
      else if (s[i + 1] == QLatin1Char('+'))
        out += QLatin1Char('+');
      out += digits;
      i += len - 1;
    } else {
      out += c;
    }
  }
  return !isZero;
}

}  // namespace

QString FormatFloat(const QString& format, double value) {
  return FormatFloat(format, value, FormatSettings());
}

QString FormatFloat(const QString& format, double value, const TFormatSettings& settings) {
  // An empty format falls back to FloatToStr with the same settings.
  if (format.isEmpty()) return FloatToStr(value, settings);
  if (!std::isfinite(value)) return NonFiniteText(value);

  const std::array<QStringView, 3> sections = SplitSections(format);
  const bool hasNegative = !sections[1].isEmpty();
  // A missing zero section falls back to the positive one.
  const QStringView zeroSection = sections[2].isEmpty() ? sections[0] : sections[2];

  QString out;
  // Exact zero, -0.0 included, always uses the zero section.
  if (value == 0) {
    FormatSection(zeroSection, 0.0, settings, out);
    return out;
  }
  const bool negative = value < 0;
  // The negative section gets the magnitude and supplies its own sign text. Example: "0.0;(0.0)"
  // with -1.25 gives (1.3), because 1.25 rounds half away from zero.
  if (!FormatSection(negative && hasNegative ? sections[1] : sections[0], value, settings, out)) {
    // Rounds to zero: formatted as zero, never with a minus sign.
    FormatSection(zeroSection, 0.0, settings, out);
    return out;
  }
  // Without a negative section, a minus is put before the positive section's text.
  if (negative && !hasNegative) out.prepend(QLatin1Char('-'));
  return out;
}

// ---- Text to numbers -------------------------------------------------------------------

bool TryStrToFloat(const QString& text, double& value) {
  return TryStrToFloat(text, value, FormatSettings());
}

// After trimming, accepts an optional sign, ASCII digits, the settings' decimal separator followed
// by digits, and an exponent with at least one digit. At least one mantissa digit is required, on
// either side of the separator, and nothing may follow. The text is rebuilt with '.' for
// from_chars. value is left unchanged on failure.
bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& settings) {
  const QString t = text.trimmed();
  std::string s;
  s.reserve(t.size());
  int i = 0;
  const int n = t.size();
  auto at = [&](int k) { return k < n ? t[k] : QChar(); };
  if (at(i) == QLatin1Char('+') || at(i) == QLatin1Char('-')) s.push_back(char(t[i++].unicode()));
  int mantissaDigits = 0;
  // isDigit alone also accepts non-ASCII Unicode digits, which the byte copy below cannot carry;
  // the < 128 test keeps ASCII only.
  while (i < n && at(i).isDigit() && at(i).unicode() < 128) {
    s.push_back(char(t[i++].unicode()));
    ++mantissaDigits;
  }
  if (i < n && t[i] == settings.DecimalSeparator) {
    s.push_back('.');
    ++i;
    while (i < n && at(i).unicode() >= '0' && at(i).unicode() <= '9') {
      s.push_back(char(t[i++].unicode()));
      ++mantissaDigits;
    }
  }
  if (mantissaDigits == 0) return false;
  if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
    s.push_back('e');
    ++i;
    if (at(i) == QLatin1Char('+') || at(i) == QLatin1Char('-')) s.push_back(char(t[i++].unicode()));
    int expDigits = 0;
    while (i < n && at(i).unicode() >= '0' && at(i).unicode() <= '9') {
      s.push_back(char(t[i++].unicode()));
      ++expDigits;
    }
    if (expDigits == 0) return false;
  }
  if (i != n) return false;
  const char* begin = s.c_str();
  if (*begin == '+') ++begin;  // from_chars does not take a plus sign
  double v = 0;
  auto res = std::from_chars(begin, s.c_str() + s.size(), v);
  // Text beyond the double range, such as 1e999, makes from_chars report an error, so it is
  // refused rather than turned into infinity.
  if (res.ec != std::errc() || res.ptr != s.c_str() + s.size()) return false;
  value = v;
  return true;
}

double StrToFloat(const QString& text) { return StrToFloat(text, FormatSettings()); }

double StrToFloat(const QString& text, const TFormatSettings& settings) {
  double v = 0;
  // Throws EConvertError with the offending text in its message.
  if (!TryStrToFloat(text, v, settings)) throw EConvertError(PlatformConsts::SInvalidFloat.arg(text));
  return v;
}

double StrToFloatDef(const QString& text, double def) {
  double v = 0;
  return TryStrToFloat(text, v) ? v : def;
}

namespace {

// Parses an integer of at most `bits` bits (32 or 64).
bool ParseInteger(const QString& text, int bits, int64_t& value) {
  // Accepts an optional sign, then '$' or 0x for hexadecimal, then digits. The sign comes before
  // the prefix, as in -$10.
  const QString t = text.trimmed();
  int i = 0;
  const int n = t.size();
  bool negative = false;
  if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) negative = t[i++] == QLatin1Char('-');
  int base = 10;
  if (i < n && t[i] == QLatin1Char('$')) {
    base = 16;
    ++i;
  } else if (i + 1 < n && t[i] == QLatin1Char('0') && (t[i + 1] == QLatin1Char('x') || t[i + 1] == QLatin1Char('X'))) {
    base = 16;
    i += 2;
  }
  // A sign or prefix followed by no digits is refused.
  if (i >= n) return false;
  uint64_t acc = 0;
  const uint64_t unsignedMax = bits == 32 ? 0xFFFFFFFFull : ~0ull;
  for (; i < n; ++i) {
    const ushort c = t[i].unicode();
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    // Refuses the text before acc * base + digit could exceed the maximum for the bit width.
    if (acc > (unsignedMax - digit) / base) return false;
    acc = acc * base + digit;
  }
  if (base == 16) {
    // Hexadecimal text may use every bit: it is the two's complement pattern.
    int64_t v = bits == 32 ? static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(acc)))
                           : static_cast<int64_t>(acc);
    // Example for 32 bits: $FFFFFFFF is read as -1, while -$80000000 negates INT32_MIN to
    // 2147483648 and is refused.
    value = negative ? -v : v;
    if (bits == 32 && (value < INT32_MIN || value > INT32_MAX)) return false;
    // Negating INT64_MIN does not fit, so -$8000000000000000 is refused.
    return !(negative && bits == 64 && v == std::numeric_limits<int64_t>::min());
  }
  // A decimal magnitude may reach 2^31 or 2^63 only when it is negative.
  const uint64_t limit = bits == 32 ? (negative ? 0x80000000ull : 0x7FFFFFFFull)
                                    : (negative ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull);
  if (acc > limit) return false;
  // Computing 0 - acc in unsigned arithmetic and then casting gives the negative value, INT32_MIN
  // and INT64_MIN included.
  value = negative ? static_cast<int64_t>(0 - acc) : static_cast<int64_t>(acc);
  return true;
}

}  // namespace

bool TryStrToInt(const QString& text, int& value) {
  int64_t v = 0;
  if (!ParseInteger(text, 32, v)) return false;
  value = static_cast<int>(v);
  return true;
}

int StrToInt(const QString& text) {
  int v = 0;
  if (!TryStrToInt(text, v)) throw EConvertError(PlatformConsts::SInvalidInteger.arg(text));
  return v;
}

int StrToIntDef(const QString& text, int def) {
  int v = 0;
  return TryStrToInt(text, v) ? v : def;
}

bool TryStrToInt64(const QString& text, int64_t& value) { return ParseInteger(text, 64, value); }

int64_t StrToInt64(const QString& text) {
  int64_t v = 0;
  if (!TryStrToInt64(text, v)) throw EConvertError(PlatformConsts::SInvalidInteger.arg(text));
  return v;
}

QString IntToStr(int64_t value) { return QString::number(value); }

// The value is shown as its unsigned 64-bit pattern, so -1 gives sixteen F digits. digits is a
// minimum width; longer results are not cut.
QString IntToHex(int64_t value, int digits) {
  QString s = QString::number(static_cast<quint64>(value), 16).toUpper();
  if (s.size() < digits) s.prepend(QString(digits - s.size(), QLatin1Char('0')));
  return s;
}

// ---- Format ----------------------------------------------------------------------------

QString Format(const QString& format, std::initializer_list<TVarRec> args) {
  return FormatArgs(format, args.begin(), args.size(), FormatSettings());
}

QString Format(const QString& format, std::initializer_list<TVarRec> args, const TFormatSettings& settings) {
  return FormatArgs(format, args.begin(), args.size(), settings);
}

QString FormatArgs(const QString& format, const std::vector<TVarRec>& args) {
  return FormatArgs(format, args.data(), args.size(), FormatSettings());
}

// Each spec has the form %[index:][-][width][.precision]type, where * in place of the index, width
// or precision takes an integer argument. An index moves the argument cursor and later specs
// continue from it: "%1:s %0:s %s" uses arguments 1, 0 and 1. A malformed spec, a missing argument
// or an argument of the wrong kind throws EConvertError naming the format.
QString FormatArgs(const QString& format, const TVarRec* args, size_t count, const TFormatSettings& fs) {
  auto invalid = [&]() { return EConvertError(PlatformConsts::SInvalidFormat.arg(format)); };
  QString out;
  size_t argIndex = 0;
  const int n = format.size();
  auto nextArg = [&]() -> const TVarRec& {
    if (argIndex >= count) throw invalid();
    return args[argIndex++];
  };
  auto isDigit = [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; };
  auto intArg = [&]() -> int {
    const TVarRec& a = nextArg();
    if (a.Kind() != TVarRec::vtInteger && a.Kind() != TVarRec::vtInt64) throw invalid();
    return static_cast<int>(a.AsInt64());
  };

  for (int i = 0; i < n; ++i) {
    const QChar c = format[i];
    if (c != QLatin1Char('%')) {
      out += c;
      continue;
    }
    // A '%' at the very end is invalid; "%%" writes a single percent sign.
    if (++i >= n) throw invalid();
    if (format[i] == QLatin1Char('%')) {
      out += QLatin1Char('%');
      continue;
    }
    // ["index:"]
    {
      int j = i;
      int value = 0;
      while (j < n && isDigit(format[j])) value = value * 10 + (format[j++].unicode() - '0');
      // Digits followed by ':' form an index. Digits without a ':' are left for the width, so
      // "%10d" means width 10.
      if (j > i && j < n && format[j] == QLatin1Char(':')) {
        argIndex = static_cast<size_t>(value);
        i = j + 1;
      } else if (j == i && j < n && format[j] == QLatin1Char('*') && j + 1 < n && format[j + 1] == QLatin1Char(':')) {
        argIndex = static_cast<size_t>(intArg());
        i = j + 2;
      }
    }
    bool leftJustify = false;
    if (i < n && format[i] == QLatin1Char('-')) {
      leftJustify = true;
      ++i;
    }
    int width = -1;
    if (i < n && format[i] == QLatin1Char('*')) {
      // A negative width taken from * simply means no padding.
      width = intArg();
      ++i;
    } else if (i < n && isDigit(format[i])) {
      width = 0;
      while (i < n && isDigit(format[i])) width = width * 10 + (format[i++].unicode() - '0');
    }
    int precision = -1;
    if (i < n && format[i] == QLatin1Char('.')) {
      ++i;
      if (i < n && format[i] == QLatin1Char('*')) {
        precision = intArg();
        ++i;
      } else {
        precision = 0;
        while (i < n && isDigit(format[i])) precision = precision * 10 + (format[i++].unicode() - '0');
      }
    }
    if (i >= n) throw invalid();
    // Type letters are case-insensitive.
    const QChar type = format[i].toLower();
    const TVarRec& arg = nextArg();
    const bool isInt = arg.Kind() == TVarRec::vtInteger || arg.Kind() == TVarRec::vtInt64;
    const bool isFloat = arg.Kind() == TVarRec::vtExtended;
    QString text;
    switch (type.unicode()) {
      case 'd':
      case 'u': {
        if (!isInt) throw invalid();
        int64_t v = arg.AsInt64();
        bool neg = false;
        QString digits;
        if (type == QLatin1Char('u')) {
          // 'u' reads a 32-bit argument as unsigned, so -1 prints 4294967295.
          const quint64 u = arg.Kind() == TVarRec::vtInteger ? static_cast<quint64>(static_cast<uint32_t>(v))
                                                             : static_cast<quint64>(v);
          digits = QString::number(u);
        } else {
          neg = v < 0;
          digits = QString::number(neg ? 0 - static_cast<quint64>(v) : static_cast<quint64>(v));
        }
        // Precision is the minimum digit count, padded after the sign: "%.4d" with -12 gives
        // -0012.
        if (precision > digits.size()) digits.prepend(QString(precision - digits.size(), QLatin1Char('0')));
        text = neg ? QLatin1Char('-') + digits : digits;
        break;
      }
      case 'x': {
        if (!isInt) throw invalid();
        const int64_t v = arg.AsInt64();
        // A 32-bit argument shows 8 hex digits at most, so -1 gives FFFFFFFF.
        const quint64 u = arg.Kind() == TVarRec::vtInteger ? static_cast<quint64>(static_cast<uint32_t>(v))
                                                           : static_cast<quint64>(v);
        text = QString::number(u, 16).toUpper();
        if (precision > text.size()) text.prepend(QString(precision - text.size(), QLatin1Char('0')));
        break;
      }
      case 'p': {
        if (arg.Kind() != TVarRec::vtPointer) throw invalid();
        // Always 16 upper-case hex digits.
        text = IntToHex(arg.AsInt64(), 16);
        break;
      }
      case 'f':
      case 'n':
        if (!isFloat) throw invalid();
        // 2 decimals by default and at most 18; 'n' also inserts thousand separators.
        text = FixedText(arg.AsDouble(), precision < 0 ? 2 : std::min(precision, 18), type == QLatin1Char('n'), fs);
        break;
      case 'g':
        if (!isFloat) throw invalid();
        // 15 significant digits by default; a precision of 0 means 1.
        text = GeneralText(arg.AsDouble(), precision < 0 ? 15 : (precision == 0 ? 1 : precision), fs);
        break;
      case 'e':
        if (!isFloat) throw invalid();
        text = ScientificText(arg.AsDouble(), precision < 0 ? 15 : (precision == 0 ? 1 : precision), fs);
        break;
      case 's':
        if (arg.Kind() != TVarRec::vtString && arg.Kind() != TVarRec::vtChar) throw invalid();
        text = arg.AsString();
        // Precision cuts the string to at most that many characters.
        if (precision >= 0 && precision < text.size()) text.truncate(precision);
        break;
      default:
        throw invalid();
    }
    // Width pads with spaces on the left, or on the right after '-'; it never truncates.
    if (width > text.size()) {
      const QString pad(width - text.size(), QLatin1Char(' '));
      text = leftJustify ? text + pad : pad + text;
    }
    out += text;
  }
  return out;
}

// ---- Date and time ---------------------------------------------------------------------

namespace {

// Days from 1970-01-01 to the proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // January and February count as the last months of the previous year, so the counted year starts
  // in March and any leap day falls at its end.
  y -= m <= 2;
  // Floor division, so negative years land in the correct 400-year era.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The final offset makes 1970-01-01 day 0.
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil: it splits a 1970-based day count into year, month and day, using
// the same March-based years.
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  // Day numbers whose year would not fit an int (about ±2,000,000,000 years) are refused.
  constexpr int64_t kDayLimit = 146097LL * 5'000'000;  // 2,000,000,000 years of 400-year eras
  if (z < -kDayLimit || z > kDayLimit) throw EConvertError(PlatformConsts::SInvalidDate);
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Months 1 and 2 belong to the following calendar year of a March-based year.
  year = static_cast<int>(y + (month <= 2));
}

// The calendar day number (days since 1899-12-30) and the milliseconds of the day,
// 0 ≤ ms < MSecsPerDay, of a date-time, the classic way.
void SplitDateTime(TDateTime value, int64_t& day, int& msec) {
  if (!std::isfinite(value)) throw EConvertError(PlatformConsts::SInvalidDate);
  // Whole days are taken toward zero. For a negative value the fraction still counts forward
  // through the day, so -1.25 is day -1 at 06:00.
  day = Trunc(value);
  // Rounds to the nearest millisecond with Round, so an exact half millisecond goes to the even
  // value.
  int64_t ms = Round(std::fabs(value - static_cast<double>(day)) * MSecsPerDay);
  if (ms >= MSecsPerDay) {  // 23:59:59.9995 and later round into the next calendar day
    ms -= MSecsPerDay;
    ++day;
  }
  msec = static_cast<int>(ms);
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0); }

int DaysInAMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A month outside 1 to 12 throws EConvertError.
  if (month < 1 || month > 12) throw EConvertError(PlatformConsts::SInvalidDate);
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

int DaysInMonth(int year, int month) { return DaysInAMonth(year, month); }

int DaysInMonth(TDateTime value) {
  int y, m, d;
  DecodeDate(value, y, m, d);
  return DaysInAMonth(y, m);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& value) {
  // Only years 1 to 9999 are accepted, and the day is checked against its month, so 2023-02-29
  // fails.
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  if (day < 1 || day > DaysInAMonth(year, month)) return false;
  // UnixDateDelta turns the 1970-based count into days since 1899-12-30.
  value = static_cast<double>(DaysFromCivil(year, month, day) + UnixDateDelta);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime v = 0;
  if (!TryEncodeDate(year, month, day, v)) throw EConvertError(PlatformConsts::SInvalidDate);
  return v;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& value) {
  if (hour < 0 || hour >= 24 || min < 0 || min >= 60 || sec < 0 || sec >= 60 || msec < 0 || msec >= 1000)
    return false;
  // The time becomes a fraction of a day: 12:00 gives 0.5.
  value = (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime v = 0;
  if (!TryEncodeTime(hour, min, sec, msec, v)) throw EConvertError(PlatformConsts::SInvalidDate);
  return v;
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
  // The time's sign is ignored and it is added away from zero, so on a negative date the time
  // still runs forward in the day: date -1 with time 0.25 gives -1.25.
  const double d = std::trunc(date);
  const double t = std::fabs(Frac(time));
  return d < 0 ? d - t : d + t;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
  return ComposeDateTime(EncodeDate(year, month, day), EncodeTime(hour, min, sec, msec));
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  int64_t d;
  int ms;
  SplitDateTime(value, d, ms);
  CivilFromDays(d - UnixDateDelta, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec) {
  int64_t d;
  int ms;
  SplitDateTime(value, d, ms);
  hour = ms / 3600000;
  min = ms / 60000 % 60;
  sec = ms / 1000 % 60;
  msec = ms % 1000;
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec) {
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, min, sec, msec);
}

int DayOfWeek(TDateTime value) {
  int64_t d;
  int ms;
  // d % 7 may be negative for dates before day 0; adding 7 before the second % keeps it in 0 to 6.
  // The +6 shift makes day 0 give 7 (Saturday) and day 1 give 1 (Sunday).
  SplitDateTime(value, d, ms);
  // Day 0, 1899-12-30, was a Saturday (7).
  return static_cast<int>(((d % 7 + 7) % 7 + 6) % 7) + 1;
}

TDateTime IncMonth(TDateTime value, int months) {
  int y, m, d;
  DecodeDate(value, y, m, d);
  // Counts months from year 0 so that adding months carries across years.
  int64_t total = static_cast<int64_t>(y) * 12 + (m - 1) + months;
  // Floor division keeps negative totals correct.
  const int ny = static_cast<int>(total >= 0 ? total / 12 : (total - 11) / 12);
  const int nm = static_cast<int>(total - static_cast<int64_t>(ny) * 12) + 1;
  // The day is clamped to the target month, so January 31 plus one month gives the last day of
  // February.
  const int nd = std::min(d, DaysInAMonth(ny, nm));
  // The time of day is carried over; EncodeDate throws if the new year falls outside 1 to 9999.
  return ComposeDateTime(EncodeDate(ny, nm, nd), TimeOf(value));
}

TDateTime Now() {
  // Local time from the system clock, to the millisecond.
  const QDateTime now = QDateTime::currentDateTime();
  const QDate date = now.date();
  const QTime time = now.time();
  return ComposeDateTime(EncodeDate(date.year(), date.month(), date.day()),
                         EncodeTime(time.hour(), time.minute(), time.second(), time.msec()));
}

TDateTime Date() {
  const QDate date = QDate::currentDate();
  return EncodeDate(date.year(), date.month(), date.day());
}

TDateTime Time() {
  const QTime time = QTime::currentTime();
  return EncodeTime(time.hour(), time.minute(), time.second(), time.msec());
}

// DateOf truncates toward zero, whereas TimeOf follows SplitDateTime's day-fraction rule and is
// never negative.
TDateTime DateOf(TDateTime value) { return std::trunc(value); }

TDateTime TimeOf(TDateTime value) {
  int64_t d;
  int ms;
  SplitDateTime(value, d, ms);
  return static_cast<double>(ms) / MSecsPerDay;
}

// ---- FormatDateTime --------------------------------------------------------------------

namespace {

struct TDateParts {
  int Year, Month, Day, Hour, Minute, Second, MSec, WeekDay;  // WeekDay 1 = Sunday
  bool HasTime;
};

// Case-insensitive match of what at position i; false when the match would run past the end.
bool StartsWithI(const QString& s, int i, const char* what) {
  const int len = static_cast<int>(std::strlen(what));
  if (i + len > s.size()) return false;
  return QStringView(s).mid(i, len).compare(QLatin1String(what), Qt::CaseInsensitive) == 0;
}

// digits is a minimum width padded with zeros; a longer number is written in full.
void AppendNumber(QString& out, int value, int digits) {
  out += QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

// Walks the format one token at a time, reading each run of a letter case-insensitively, and
// appends its text. Quoted text is copied, other characters are literal, and depth counts formats
// nested from the settings.
void FormatDatePart(QString& out, const QString& f, const TDateParts& p, const TFormatSettings& fs, int depth) {
  if (depth > 2) return;  // a settings format that refers to itself
  QChar lastToken;
  const int n = f.size();
  int i = 0;
  while (i < n) {
    const QChar start = f[i];
    QChar token = start.toUpper();
    auto count = [&]() {
      int j = i;
      while (j < n && f[j].toUpper() == start.toUpper()) ++j;
      return j - i;
    };
    if (token.unicode() >= 'A' && token.unicode() <= 'Z') {
      // An M run right after an H token means minutes. In "hh:mm" the colon is not a letter, so
      // lastToken is still H; in "yyyy-mm" it is Y and mm is the month.
      if (token == QLatin1Char('M') && lastToken == QLatin1Char('H')) token = QLatin1Char('N');
      lastToken = token;
    }
    switch (token.unicode()) {
      case 'Y': {
        const int c = count();
        // One or two y give the last two digits (2024 gives 24); three or more give the whole year
        // padded to four digits.
        if (c <= 2)
          AppendNumber(out, p.Year % 100, 2);
        else
          AppendNumber(out, p.Year, 4);
        i += c;
        break;
      }
      case 'M': {
        const int c = count();
        // m and mm are month numbers, mmm is the short name, and four or more give the long name.
        if (c <= 2) AppendNumber(out, p.Month, c);
        else if (c == 3) out += fs.ShortMonthNames[p.Month - 1];
        else out += fs.LongMonthNames[p.Month - 1];
        i += c;
        break;
      }
      case 'D': {
        const int c = count();
        // d to dddd give the day number and day names; ddddd writes ShortDateFormat, and six or
        // more write LongDateFormat.
        switch (std::min(c, 6)) {
          case 1: AppendNumber(out, p.Day, 1); break;
          case 2: AppendNumber(out, p.Day, 2); break;
          case 3: out += fs.ShortDayNames[p.WeekDay - 1]; break;
          case 4: out += fs.LongDayNames[p.WeekDay - 1]; break;
          case 5: FormatDatePart(out, fs.ShortDateFormat, p, fs, depth + 1); break;
          default: FormatDatePart(out, fs.LongDateFormat, p, fs, depth + 1); break;
        }
        i += c;
        break;
      }
      case 'H': {
        const int c = count();
        // 12-hour clock when an am/pm code follows before the next hour code.
        bool twelve = false;
        QChar quote;
        for (int j = i + c; j < n; ++j) {
          const QChar ch = f[j];
          if (!quote.isNull()) {
            if (ch == quote) quote = QChar();
            continue;
          }
          if (IsQuote(ch)) {
            quote = ch;
          } else if (ch == QLatin1Char('a') || ch == QLatin1Char('A')) {
            // Only the nearest following 'a' decides. If it does not start am/pm, a/p or ampm, the
            // 24-hour clock stays.
            twelve = StartsWithI(f, j, "am/pm") || StartsWithI(f, j, "a/p") || StartsWithI(f, j, "ampm");
            break;
          } else if (ch == QLatin1Char('h') || ch == QLatin1Char('H')) {
            break;
          }
        }
        int h = p.Hour;
        if (twelve) {
          // On the 12-hour clock, 13 gives 1, while 0 and 12 both give 12.
          h %= 12;
          if (h == 0) h = 12;
        }
        AppendNumber(out, h, c <= 1 ? 1 : 2);
        i += c;
        break;
      }
      case 'N': {
        const int c = count();
        AppendNumber(out, p.Minute, c <= 1 ? 1 : 2);
        i += c;
        break;
      }
      case 'S': {
        const int c = count();
        AppendNumber(out, p.Second, c <= 1 ? 1 : 2);
        i += c;
        break;
      }
      case 'Z': {
        const int c = count();
        // z and zz give unpadded milliseconds; three or more pad them to three digits.
        AppendNumber(out, p.MSec, c <= 2 ? 1 : 3);
        i += c;
        break;
      }
      case 'T': {
        const int c = count();
        // t writes ShortTimeFormat; tt or longer writes LongTimeFormat.
        FormatDatePart(out, c <= 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, p, fs, depth + 1);
        i += c;
        break;
      }
      case 'C': {
        const int c = count();
        FormatDatePart(out, fs.ShortDateFormat, p, fs, depth + 1);
        // The time is added only when it is not exactly midnight.
        if (p.HasTime) {
          out += QLatin1Char(' ');
          FormatDatePart(out, fs.LongTimeFormat, p, fs, depth + 1);
        }
        i += c;
        break;
      }
      case 'A': {
        const bool pm = p.Hour >= 12;
        if (StartsWithI(f, i, "am/pm")) {
          // am/pm copies the format's own letters, so their case is kept: at 13:00 "AM/PM" writes
          // PM and "am/pm" writes pm.
          out += f.mid(pm ? i + 3 : i, 2);
          i += 5;
        } else if (StartsWithI(f, i, "a/p")) {
          out += f[pm ? i + 2 : i];
          i += 3;
        } else if (StartsWithI(f, i, "ampm")) {
          // ampm writes the AM or PM string from the settings.
          out += pm ? fs.TimePMString : fs.TimeAMString;
          i += 4;
        } else {
          // An 'a' that starts no code is written as a literal.
          out += start;
          ++i;
        }
        break;
      }
      case '/':
        out += fs.DateSeparator;
        ++i;
        break;
      case ':':
        out += fs.TimeSeparator;
        ++i;
        break;
      case '\'':
      case '"': {
        int j = i + 1;
        while (j < n && f[j] != start) out += f[j++];
        // An unclosed quote copies the rest of the format.
        i = j + 1;
        break;
      }
      default:
        out += start;
        ++i;
        break;
    }
  }
}

}  // namespace

QString FormatDateTime(const QString& format, TDateTime value) {
  return FormatDateTime(format, value, FormatSettings());
}

QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& settings) {
  int64_t day;
  int ms;
  SplitDateTime(value, day, ms);
  TDateParts p{};
  CivilFromDays(day - UnixDateDelta, p.Year, p.Month, p.Day);
  p.Hour = ms / 3600000;
  p.Minute = ms / 60000 % 60;
  p.Second = ms / 1000 % 60;
  p.MSec = ms % 1000;
  // Same weekday rule as DayOfWeek: 1 is Sunday.
  p.WeekDay = static_cast<int>(((day % 7 + 7) % 7 + 6) % 7) + 1;
  // HasTime lets 'c' leave out the time for a value that is exactly a whole day.
  p.HasTime = ms != 0;
  QString out;
  // An empty format means "c".
  FormatDatePart(out, format.isEmpty() ? QStringLiteral("c") : format, p, settings, 0);
  return out;
}

QString DateTimeToStr(TDateTime value) { return FormatDateTime(QStringLiteral("c"), value); }

// Inclusive bounds checked on the raw value, without splitting it.
bool InCalendar(TDateTime value) {
  constexpr double FirstCalendarDay = -693593, LastCalendarDay = 2958465;
  return value >= FirstCalendarDay && value <= LastCalendarDay;
}
// ddddd is the short date and tt the long time, both taken from the shared settings.
QString DateToStr(TDateTime value) { return FormatDateTime(QStringLiteral("ddddd"), value); }
QString TimeToStr(TDateTime value) { return FormatDateTime(QStringLiteral("tt"), value); }

// ---- Random numbers --------------------------------------------------------------------

std::atomic<int32_t> RandSeed{0};

namespace {

// Advances the shared seed as next = seed × multiplier + 1 modulo 2^32 and returns the new value.
// The compare-exchange loop retries whenever another thread moved the seed in between, so each
// call consumes exactly one step.
uint32_t NextSeed() {
  int32_t old = RandSeed.load(std::memory_order_relaxed);
  uint32_t next;
  do {
    next = static_cast<uint32_t>(old) * 0x08088405u + 1u;
  } while (!RandSeed.compare_exchange_weak(old, static_cast<int32_t>(next), std::memory_order_relaxed));
  return next;
}

}  // namespace

void Randomize() {
  const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  // Folds the clock's tick count into 32 bits, mixing in the high part with XOR.
  RandSeed = static_cast<int32_t>(static_cast<uint32_t>(ticks ^ (ticks >> 32)));
}

// A 32-bit value scaled by 2^-32, so the result lies in [0, 1).
double Random() { return NextSeed() * (1.0 / 4294967296.0); }

int Random(int range) {
  // The seed advances even when range is not positive and 0 is returned.
  const uint32_t seed = NextSeed();
  if (range <= 0) return 0;
  // Multiply and shift map the 32-bit seed onto 0 to range-1: seed 2^31 with range 10 gives 5.
  return static_cast<int>((static_cast<uint64_t>(seed) * static_cast<uint32_t>(range)) >> 32);
}

// Only a to z change; accented and other letters stay as they are, so the result does not depend
// on locale or Unicode case tables.
QString AsciiUpperCase(const QString& s) {
  QString r = s;
  for (QChar& c : r)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
  return r;
}

}  // namespace plo
