#pragma once
// The run-time library the rest of Plotwise builds on: the library's rounding, number
// formatting with its format masks, Format, date-times, and a seeded random generator.
//
// Everything here is plain C++ over QString; it never reads the process locale. One
// process-wide TFormatSettings object (FormatSettings()) holds the separators and names
// that the formatting routines use; tests and programs set it explicitly.
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "platform/Exceptions.h"

namespace plo {

// An invalid floating-point operation: Round or Trunc of a NaN or of a value outside the
// 64-bit integer range.
class EInvalidOp : public Exception { using Exception::Exception; };

// ---- Rounding --------------------------------------------------------------------------

// The library's rounding: to the nearest integer, halves to the even neighbour
// (2.5 → 2, 3.5 → 4, −2.5 → −2). Raises EInvalidOp for NaN and out-of-range values.
int64_t Round(double value);
// Toward zero. Raises EInvalidOp for NaN and out-of-range values.
int64_t Trunc(double value);
// The library's `div`: truncating integer division (C++ `/` on integers), named so the
// intent stays visible. b must not be 0.
constexpr int64_t Div(int64_t a, int64_t b) { return a / b; }
// The library's `mod`: remainder with the sign of the dividend (C++ `%`).
constexpr int64_t Mod(int64_t a, int64_t b) { return a % b; }
// Fractional part with the sign of the value (Frac(−1.25) = −0.25).
double Frac(double value);

// ---- Format settings -------------------------------------------------------------------

// The C-locale defaults chosen for Plotwise (every machine formats alike):
//   DecimalSeparator '.', ThousandSeparator ',', ListSeparator ','
//   DateSeparator '/', TimeSeparator ':'  (what '/' and ':' in date formats print)
//   ShortDateFormat "yyyy-mm-dd" (ISO; its hyphens are literals), LongDateFormat
//   "dddd, mmmm d, yyyy", ShortTimeFormat "hh:nn", LongTimeFormat "hh:nn:ss",
//   TimeAMString "AM", TimePMString "PM", English month and day names,
//   TwoDigitYearCenturyWindow 50.
struct TFormatSettings {
  QChar DecimalSeparator = QLatin1Char('.');
  QChar ThousandSeparator = QLatin1Char(',');
  QChar ListSeparator = QLatin1Char(',');
  QChar DateSeparator = QLatin1Char('/');
  QChar TimeSeparator = QLatin1Char(':');
  QString ShortDateFormat = QStringLiteral("yyyy-mm-dd");
  QString LongDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
  QString ShortTimeFormat = QStringLiteral("hh:nn");
  QString LongTimeFormat = QStringLiteral("hh:nn:ss");
  QString TimeAMString = QStringLiteral("AM");
  QString TimePMString = QStringLiteral("PM");
  std::array<QString, 12> ShortMonthNames;  // "Jan" … "Dec"
  std::array<QString, 12> LongMonthNames;   // "January" … "December"
  std::array<QString, 7> ShortDayNames;     // "Sun" … "Sat" (index 0 = Sunday)
  std::array<QString, 7> LongDayNames;      // "Sunday" … "Saturday"
  int TwoDigitYearCenturyWindow = 50;

  TFormatSettings();                 // the defaults above
  static TFormatSettings Default();  // a fresh copy of the defaults
};

// The process-wide settings used by every routine below that takes none. Set them at
// start-up or in a test (FormatSettings() = TFormatSettings() restores the defaults);
// they are not synchronised, so do not change them while other threads format.
TFormatSettings& FormatSettings();

// ---- Numbers to text and back ----------------------------------------------------------

// General format with up to 15 significant digits and no trailing zeros; scientific
// ("1E20", "1.5E-10") when the decimal exponent is above 15 or below −3.
// NaN, +∞ and −∞ give "NAN", "INF", "-INF".
QString FloatToStr(double value);
QString FloatToStr(double value, const TFormatSettings& settings);

// Formats with the library's format masks:
//   0  digit placeholder (pads with zeros)      #  optional digit placeholder
//   .  the first one is the decimal point       ,  in the integer part: thousands grouping
//   E+ E- e+ e-  followed by 0s: scientific, the 0s give the minimum exponent digits
//               (E+ always shows the exponent sign, E- only a minus)
//   'xx' "xx"   literals;   ;  sections positive;negative;zero (an empty section uses the
//               first);   anything else (including %) is copied literally.
// Digits come from the shortest decimal text that reads back as the same double, so the
// value is rounded as it is written: decimal ties round away from zero (0.125 with "0.00"
// gives "0.13", 0.995 gives "1.00", 2.675 gives "2.68").
// A value that rounds to zero with the chosen section is formatted as zero: the zero
// section when there is one, and never with a minus sign (−0.001 with "0.00" → "0.00").
// With no digit placeholder before the decimal point a zero integer part prints nothing
// (0 with "#.##" → "", 0.5 → ".5"). An empty format gives FloatToStr.
QString FormatFloat(const QString& format, double value);
QString FormatFloat(const QString& format, double value, const TFormatSettings& settings);

// The text with a … z turned into A … Z and every other character kept (names and
// identifiers compared without regard to ASCII case).
QString AsciiUpperCase(const QString& s);

// Reads a decimal number: optional blanks around it, an optional sign, digits with at most
// one decimal separator (the settings' one), an optional exponent. Anything else raises
// EConvertError(SInvalidFloat) or returns false.
double StrToFloat(const QString& text);
double StrToFloat(const QString& text, const TFormatSettings& settings);
bool TryStrToFloat(const QString& text, double& value);
bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& settings);
double StrToFloatDef(const QString& text, double def);

// Reads an integer: optional blanks, an optional sign, decimal digits or hexadecimal after
// "$", "0x" or "0X". Hexadecimal text may use all 32 (64) bits ("$FFFFFFFF" is −1).
// Out of range or malformed text raises EConvertError(SInvalidInteger) or returns false.
int StrToInt(const QString& text);
bool TryStrToInt(const QString& text, int& value);
int StrToIntDef(const QString& text, int def);
int64_t StrToInt64(const QString& text);
bool TryStrToInt64(const QString& text, int64_t& value);

QString IntToStr(int64_t value);
// Upper-case hexadecimal of the value's two's complement (64 bits; for a negative int
// argument pass uint32_t if 8 digits are wanted), left-padded with zeros to `digits`.
QString IntToHex(int64_t value, int digits);

// ---- Format ----------------------------------------------------------------------------

// One argument of Format: an integer (32 or 64 bit), a floating-point value, a string,
// a character, a Boolean or a pointer.
class TVarRec {
public:
  enum TKind { vtInteger, vtInt64, vtExtended, vtString, vtChar, vtBoolean, vtPointer };

  TVarRec(int v) : FKind(vtInteger), FInt(v) {}
  TVarRec(unsigned v) : FKind(vtInt64), FInt(static_cast<int64_t>(v)) {}
  TVarRec(long v) : FKind(vtInt64), FInt(v) {}
  TVarRec(unsigned long v) : FKind(vtInt64), FInt(static_cast<int64_t>(v)) {}
  TVarRec(long long v) : FKind(vtInt64), FInt(v) {}
  TVarRec(unsigned long long v) : FKind(vtInt64), FInt(static_cast<int64_t>(v)) {}
  TVarRec(short v) : FKind(vtInteger), FInt(v) {}
  TVarRec(unsigned short v) : FKind(vtInteger), FInt(v) {}
  TVarRec(double v) : FKind(vtExtended), FDouble(v) {}
  TVarRec(float v) : FKind(vtExtended), FDouble(v) {}
  TVarRec(long double v) : FKind(vtExtended), FDouble(static_cast<double>(v)) {}
  TVarRec(bool v) : FKind(vtBoolean), FInt(v ? 1 : 0) {}
  TVarRec(const QString& v) : FKind(vtString), FString(v) {}
  TVarRec(const char* v) : FKind(vtString), FString(QString::fromUtf8(v)) {}
  TVarRec(QLatin1String v) : FKind(vtString), FString(v) {}
  TVarRec(QStringView v) : FKind(vtString), FString(v.toString()) {}
  TVarRec(QChar v) : FKind(vtChar), FString(v) {}
  TVarRec(char v) : FKind(vtChar), FString(QChar(QLatin1Char(v))) {}
  TVarRec(const void* v) : FKind(vtPointer), FInt(static_cast<int64_t>(reinterpret_cast<uintptr_t>(v))) {}

  TKind Kind() const { return FKind; }
  int64_t AsInt64() const { return FInt; }
  double AsDouble() const { return FDouble; }
  const QString& AsString() const { return FString; }

private:
  TKind FKind;
  int64_t FInt = 0;
  double FDouble = 0;
  QString FString;
};

// The library's Format: "%" ["index:"] ["-"] [width] ["." precision] type, with the types
//   d  decimal integer (precision: minimum digits)   u  unsigned decimal integer
//   x  upper-case hexadecimal integer (an int shows its 32-bit two's complement)
//   f  fixed (precision: decimals, default 2)        n  like f with thousands separators
//   g  general, shortest of fixed or scientific (precision: significant digits, default 15)
//   e  scientific "d.dddE+ddd" (precision: significant digits, default 15)
//   s  string or character (precision: maximum characters)
//   p  pointer (16 hexadecimal digits)               %% a percent sign
// width and precision may be "*" (taken from the next integer argument). A number that does
// not fill the width is padded with blanks on the left, or on the right with "-".
// d, u, x accept integer arguments only; f, n, g, e floating-point only; s strings and
// characters only. A missing or mismatched argument, or an unknown type, raises
// EConvertError(SInvalidFormat). Arguments left over are ignored.
//   Format("Series Delete: ValueIndex %d out of bounds (0 to %d).", {5, 3})
//   Format("%s of %s", text, total)
QString Format(const QString& format, std::initializer_list<TVarRec> args = {});
QString Format(const QString& format, std::initializer_list<TVarRec> args, const TFormatSettings& settings);
// The same with an argument list built at run time.
QString FormatArgs(const QString& format, const std::vector<TVarRec>& args);
QString FormatArgs(const QString& format, const TVarRec* args, size_t count, const TFormatSettings& settings);

template <typename... Args>
  requires(sizeof...(Args) > 0 && (std::is_constructible_v<TVarRec, const Args&> && ...))
QString Format(const QString& format, const Args&... args) {
  return Format(format, {TVarRec(args)...});
}

// ---- Date and time ---------------------------------------------------------------------

// Days since 1899-12-30 with the time of day as the fraction. For days before the epoch
// the fraction is still the time of day: −1.25 is 1899-12-29 06:00.
using TDateTime = double;

constexpr int HoursPerDay = 24;
constexpr int MinsPerDay = 24 * 60;
constexpr int SecsPerDay = 24 * 60 * 60;
constexpr int MSecsPerDay = SecsPerDay * 1000;
constexpr int DateDelta = 693594;        // days from 0001-01-01 (day 1) to 1899-12-31
constexpr int UnixDateDelta = 25569;     // days from 1899-12-30 to 1970-01-01

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);   // 28..31; raises EConvertError for a bad month
int DaysInMonth(int year, int month);    // the same
int DaysInMonth(TDateTime value);        // days in the month that value falls in

// Years 1..9999; an invalid date or time raises EConvertError(SInvalidDate).
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& value);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& value);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
// Date plus time the classic way: for days before the epoch the time is subtracted.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec);
// 1 = Sunday … 7 = Saturday.
int DayOfWeek(TDateTime value);
// Moves by whole months; a day past the end of the target month becomes its last day.
// The time of day is kept.
TDateTime IncMonth(TDateTime value, int months = 1);

TDateTime Date();   // today, local time, no time of day
TDateTime Time();   // the local time of day
TDateTime Now();    // local date and time (milliseconds)
TDateTime DateOf(TDateTime value);  // the day (Trunc)
TDateTime TimeOf(TDateTime value);  // the time of day, 0 ≤ t < 1

// FormatDateTime codes (letters in either case):
//   c       ShortDateFormat, and " " LongTimeFormat when the time is not 0
//   d dd    day without / with a leading zero;  ddd dddd  short / long day name
//   ddddd   ShortDateFormat;  dddddd  LongDateFormat
//   m mm    month without / with a leading zero (minutes right after h or hh)
//   mmm mmmm  short / long month name
//   yy      two-digit year;  yyyy (3 or more y)  four-digit year
//   h hh    hour (12-hour when an am/pm code follows before the next h)
//   n nn    minute;  s ss  second;  z zzz  milliseconds without / with leading zeros
//   t tt    ShortTimeFormat / LongTimeFormat
//   am/pm a/p  the letters as written in the format, for the first or second half of the day
//   ampm    TimeAMString / TimePMString
//   /  :    DateSeparator / TimeSeparator
//   'xx' "xx"  literals; any other character is copied.
// An empty format is "c".
QString FormatDateTime(const QString& format, TDateTime value);
QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& settings);
QString DateTimeToStr(TDateTime value);  // "c"
// Whether a value is a day of the calendar the date functions cover: 1 January of year 1
// to 31 December 9999 (days since 30 December 1899). A number beyond it is no date, and
// what shows it as one shows the number instead.
bool InCalendar(TDateTime value);
QString DateToStr(TDateTime value);      // "ddddd"
QString TimeToStr(TDateTime value);      // "tt"

// ---- Random numbers --------------------------------------------------------------------

// The seed of the library's generator: a 32-bit linear congruential generator
// (seed := seed × $08088405 + 1), the same sequence for the same seed on every machine.
// Reading and assigning it is safe from any thread; the sequence seen by concurrent
// callers interleaves.
extern std::atomic<int32_t> RandSeed;

// Seeds the generator from the clock.
void Randomize();
// A double in [0, 1): the new seed as an unsigned 32-bit number / 2^32.
double Random();
// An integer in [0, range): (unsigned new seed × range) >> 32. range ≤ 0 gives 0 (the seed
// still advances).
int Random(int range);

}  // namespace plo
