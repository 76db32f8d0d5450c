// A series' points and detail series as stored in a chart file: the "Data" and "Detail"
// blocks. All numbers are little-endian; the layouts are part of the stored format.
#include "engine/ChartSeries.h"
#include "engine/SeriesDetail.h"
#include "panel/PloConst.h"
#include "platform/Streaming.h"
#include "platform/SysUtils.h"

#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <span>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plo {

namespace {

// The byte that announces a label with a 32-bit length; any other byte is the length of a
// short label of older files.
constexpr uint8_t LongLabelMarker = 255;
// A stored mark position: ArrowFrom (2 x 32 bits), ArrowFix (1 byte), ArrowTo (2 x 32
// bits), Custom (1 byte), Height (32 bits), LeftTop (2 x 32 bits), Width (32 bits).
constexpr int MarkPositionBytes = 34;

// Windows-1252 at 0x80..0x9F (the rest of the code page is Latin-1); files written on
// other systems hold labels in it.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Decodes a stored label into `out` (room for `size` chars, the most it can take):
// UTF-8 when the bytes are valid UTF-8, else Windows-1252. Returns the chars written.
int64_t DecodeLabel(QStringDecoder& utf8, const char* bytes, int64_t size, char16_t* out) {
  // ASCII, the usual label, widened in one pass that also tells whether it was ASCII.
  uint8_t high = 0;
  for (int64_t i = 0; i < size; ++i) {
    const uint8_t b = uint8_t(bytes[i]);
    high |= b;
    out[i] = b;
  }
  if (high < 0x80) return size;
  utf8.resetState();
  QChar* end = utf8.appendToBuffer(reinterpret_cast<QChar*>(out), QByteArrayView(bytes, qsizetype(size)));
  if (!utf8.hasError()) return end - reinterpret_cast<QChar*>(out);
  for (int64_t i = 0; i < size; ++i) {
    const uint8_t b = uint8_t(bytes[i]);
    out[i] = b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : char16_t(b);
  }
  return size;
}

// Unchecked little-endian reads and writes at a pointer that moves past the value; the
// callers have checked the bytes are there.
template <class T>
T Get(const char*& p) {
  T value;
  std::memcpy(&value, p, sizeof(T));
  p += sizeof(T);
  return qFromLittleEndian(value);
}

double GetDouble(const char*& p) { return std::bit_cast<double>(Get<uint64_t>(p)); }

template <class T>
void Put(char*& p, T value) {
  value = qToLittleEndian(value);
  std::memcpy(p, &value, sizeof(T));
  p += sizeof(T);
}

void PutDouble(char*& p, double value) { Put(p, std::bit_cast<uint64_t>(value)); }

void PutPoint(char*& p, const TPoint& point) {
  Put<int32_t>(p, point.X);
  Put<int32_t>(p, point.Y);
}

TPoint GetPoint(const char*& p) {
  const int32_t x = Get<int32_t>(p);
  return TPoint(x, Get<int32_t>(p));
}

// 1 when the value is null (IsNullValue: its exponent bits all set), else 0: integer
// operations only, which a loop testing every value waits on least.
uint64_t NullBit(double value) {
  constexpr uint64_t exponent = 0x7FF0000000000000;
  return uint64_t((std::bit_cast<uint64_t>(value) & exponent) == exponent);
}

// Labels of up to this many bytes are widened 8 bytes at a time, when 8 bytes remain to be
// read; the text keeps room for 8 chars beyond the label.
constexpr int ShortLabelChars = 8;

// A stored label takes the long form: the marker, the 32-bit byte count, the UTF-8 bytes.
constexpr int64_t LabelHeadBytes = 1 + 4;

bool IsAscii(QStringView text) {
  char16_t high = 0;
  for (const char16_t* c = text.utf16(); c != text.utf16() + text.size(); ++c) high |= *c;
  return high < 0x80;
}

// The UTF-8 bytes of a label that is not ASCII (ASCII is its own UTF-8, one byte a char).
int64_t StoredLabelBytes(QStringView text) { return IsAscii(text) ? text.size() : text.toUtf8().size(); }

void PutLabel(char*& p, QStringView text) {
  *p++ = char(LongLabelMarker);
  char* lengthAt = p;
  p += 4;
  // Narrowed as ASCII first; a char beyond ASCII sends the label through UTF-8 instead.
  char16_t high = 0;
  for (const char16_t* c = text.utf16(); c != text.utf16() + text.size(); ++c) {
    high |= *c;
    *p++ = char(*c);
  }
  int64_t length = text.size();
  if (high >= 0x80) {
    const QByteArray utf8 = text.toUtf8();
    p = lengthAt + 4;
    std::memcpy(p, utf8.constData(), size_t(utf8.size()));
    p += utf8.size();
    length = utf8.size();
  }
  Put<int32_t>(lengthAt, int32_t(length));
}

// Reads from bytes held in memory; a read past the end raises the block's error, which
// names the point being read (Point).
class TBlockCursor {
public:
  TBlockCursor(const char* data, int64_t size) : FData(data), FSize(size) {}
  int64_t Remaining() const { return FSize - FPos; }
  int64_t Position() const { return FPos; }
  const char* Here() const { return FData + FPos; }
  int Point = -1;
  const char* Take(int64_t count) {
    if (count < 0 || count > Remaining()) throw ChartException(Format(PloConst::PloMsgSeriesDataCut, {Point}));
    const char* p = FData + FPos;
    FPos += count;
    return p;
  }
  template <class T>
  T Read() {
    const char* p = Take(sizeof(T));
    return Get<T>(p);
  }

private:
  const char* FData;
  int64_t FSize;
  int64_t FPos = 0;
};

// The bytes of `stream` from its position on, in place when the stream is in memory,
// else copied into `copy` (the stream holds them, so the copy is bounded by its size).
TBlockCursor CursorOver(TStream& stream, QByteArray& copy) {
  const int64_t remaining = stream.Remaining();
  if (const char* memory = stream.InMemory()) return TBlockCursor(memory + stream.Position(), remaining);
  copy.resize(qsizetype(remaining));
  stream.ReadBuffer(copy.data(), remaining, "series data");
  stream.Seek(-remaining, soCurrent);
  return TBlockCursor(copy.constData(), remaining);
}

// Calls `run` with four std::bool_constant arguments: whether the points have X values,
// colours, labels, and a tail (more values or mark positions). The coders compile one loop
// for each combination, so that the common blocks run without a test per part per point.
template <class TRun>
void ForPointParts(uint8_t flags, bool tail, TRun&& run) {
  auto withTail = [&](auto x, auto c, auto l) {
    tail ? run(x, c, l, std::true_type()) : run(x, c, l, std::false_type());
  };
  auto withLabels = [&](auto x, auto c) {
    (flags & pdLabels) ? withTail(x, c, std::true_type()) : withTail(x, c, std::false_type());
  };
  auto withColors = [&](auto x) {
    (flags & pdColors) ? withLabels(x, std::true_type()) : withLabels(x, std::false_type());
  };
  (flags & pdXValues) ? withColors(std::true_type()) : withColors(std::false_type());
}

// Entry i of `items` becomes the entry that was at order[i]; nothing for empty `items`.
template <class TItems>
void Permute(TItems& items, const std::vector<int>& order) {
  if (items.empty()) return;
  TItems moved(items.size());
  for (size_t i = 0; i < order.size(); ++i) moved[i] = items[size_t(order[i])];
  items = std::move(moved);
}

}  // namespace

// Decodes the points of a Data block into the arrays a series will hold (each sized for
// the points, or null when the block has no such part). The caller has checked that the
// block can hold the points at their fewest bytes (`pointBytes` each, `tailBytes` of them
// after the label); a label's bytes are checked as it is read.
class TPointsDecoder {
public:
  TPointsDecoder(const char* data, int64_t size, int64_t pointBytes, int64_t tailBytes)
      : FP(data), FEnd(data + size), FPointBytes(pointBytes), FTailBytes(tailBytes) {}
  double* First = nullptr;   // the values stored first: X, or Y for a horizontal series
  double* Second = nullptr;  // the values stored second
  std::vector<double*> Extra;
  TColor* Colors = nullptr;
  TSeriesMarkPosition* Positions = nullptr;
  // The entries are sized for the points; the text grows as labels are read.
  TLabelsList* Labels = nullptr;
  // The order of the first values to check: ascending, or descending.
  bool Descending = false;
  // Set by Decode: whether some value is null, and whether a first value goes before
  // the one ahead of it (compared as finite values: exact when no value is null).
  bool Nulls = false;
  bool Unordered = false;

  void Decode(uint8_t flags, int32_t count) {
    if (flags & pdLabels) {
      FTextBound = std::min(FEnd - FP - int64_t(count) * FPointBytes, Labels->FMaxTextChars) + 1;
      Labels->FText.resize(size_t(std::max<int64_t>(FTextBound - 4 * int64_t(count), 1) + ShortLabelChars));
    }
    ForPointParts(flags, !Extra.empty() || (flags & pdMarkPositions), [&](auto x, auto c, auto l, auto t) {
      Run<decltype(x)::value, decltype(c)::value, decltype(l)::value, decltype(t)::value>(count);
    });
  }
  const char* Here() const { return FP; }

private:
  // Out of line, as the other rare paths, to leave the loops their registers.
  [[noreturn]] Q_NEVER_INLINE static void ThrowCut(int32_t point) {
    throw ChartException(Format(PloConst::PloMsgSeriesDataCut, {point}));
  }

  template <bool HasX, bool HasColors, bool HasLabels, bool HasTail>
  void Run(int32_t count) {
    const char* p = FP;
    const char* const end = FEnd;
    double* const first = First;
    double* const second = Second;
    TColor* const colors = Colors;
    TLabelsList::TEntry* const entries = HasLabels ? Labels->FEntries.data() : nullptr;
    char16_t* text = HasLabels ? Labels->FText.data() : nullptr;
    int64_t textRoom = HasLabels ? int64_t(Labels->FText.size()) : 0, textUsed = 0;
    // Constants unless the points have a tail: fewer registers for the common loops.
    const int64_t tailBytes = HasTail ? FTailBytes : 0;
    const int64_t pointBytes = (HasX ? 8 : 0) + 8 + (HasColors ? 4 : 0) + (HasLabels ? 1 : 0) + tailBytes;
    // Each first value is compared with the one before it: exact for finite values, which
    // is all that is asked when no value is null.
    const bool descending = Descending;
    double previous = descending ? HUGE_VAL : -HUGE_VAL;
    // Decodes point `i` at `p`. The quick form makes no call, so that its loop keeps every
    // running value in a register: on anything but a short ASCII label with room for it
    // (a block cut short, a long or other label, more text needed), it answers false
    // before moving `p`, and the careful form reads the point again (what the quick form
    // stored, it stores again).
    auto point = [&](auto quick, int32_t i) -> bool {
      constexpr bool Quick = decltype(quick)::value;
      const char* q = p;
      // Asked for 2 KB ahead: the processor's own prefetching leaves the loop waiting for
      // the block's bytes (a tenth of the load's time without it).
      __builtin_prefetch(q + 2048);
      // The quick form asks for room for a long label's length and 8 of its bytes too, so
      // that a label of up to 8 bytes needs no other bounds check.
      if (HasLabels && end - q < pointBytes + (Quick ? 4 + ShortLabelChars : 0)) {
        if constexpr (Quick) return false;
        ThrowCut(i);
      }
      const double a = HasX ? GetDouble(q) : double(i);
      const double b = GetDouble(q);
      // Nulls and values out of order are rare: the quick form leaves them to the careful
      // one, so that no flag is gathered in its loop.
      const bool backwards = descending ? a > previous : a < previous;
      if (backwards || (NullBit(a) | NullBit(b))) {
        if constexpr (Quick) return false;
        Unordered = Unordered || backwards;
        Nulls = Nulls || IsNullValue(a) || IsNullValue(b);
      }
      previous = a;
      first[i] = a;
      second[i] = b;
      if constexpr (HasColors) colors[i] = TColor(Get<uint32_t>(q));
      if constexpr (HasLabels && Quick) {
        // The long form, at most 8 bytes, ASCII, and room for 8 chars beyond them.
        if (uint8_t(*q) != LongLabelMarker) return false;
        const int32_t length = qFromLittleEndian<int32_t>(q + 1);
        if (uint32_t(length) > ShortLabelChars || textRoom - textUsed <= 2 * ShortLabelChars ||
            !WidenAscii8(q + 5, length, text + textUsed))
          return false;
        entries[i] = {uint32_t(textUsed), uint32_t(length)};
        textUsed += length;
        q += 5 + length;
      }
      if constexpr (HasLabels && !Quick) {
        const uint8_t marker = Get<uint8_t>(q);
        int64_t length = marker;
        if (marker == LongLabelMarker) {
          if (end - q < 4 + tailBytes) ThrowCut(i);
          length = Get<int32_t>(q);
        }
        if (length < 0 || end - q - tailBytes < length) ThrowCut(i);
        if (textRoom - textUsed <= length + ShortLabelChars) {
          GrowText(i, textUsed, length);
          text = Labels->FText.data();
          textRoom = int64_t(Labels->FText.size());
        }
        char16_t* const out = text + textUsed;
        int64_t chars = length;
        if (length > ShortLabelChars || end - q < ShortLabelChars || !WidenAscii8(q, length, out))
          chars = DecodeLongLabel(q, length, out);
        entries[i] = {uint32_t(textUsed), uint32_t(chars)};
        textUsed += chars;
        q += length;
      }
      if constexpr (HasTail) ReadTail(q, i);
      p = q;
      return true;
    };
    for (int32_t i = 0; i < count; ++i) {
      while (i < count && point(std::true_type(), i)) ++i;
      if (i < count) point(std::false_type(), i);
    }
    FP = p;
    if constexpr (HasLabels) {
      Labels->FText.resize(size_t(textUsed));
      // A block read from a longer stream bounds its labels by all the bytes after it.
      if (Labels->FText.capacity() > 2 * Labels->FText.size() + 4096) Labels->FText.shrink_to_fit();
    }
  }

  // Writes the 8 bytes at `p` as 8 chars at `out` when the first `length` (at most 8) of
  // them are ASCII; else writes nothing and answers false.
  static bool WidenAscii8(const char* p, int64_t length, char16_t* out) {
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    if (_mm_movemask_epi8(bytes) & ((1 << length) - 1)) return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
#else
    for (int64_t k = 0; k < length; ++k)
      if (uint8_t(p[k]) >= 0x80) return false;
    for (int k = 0; k < ShortLabelChars; ++k) out[k] = char16_t(uint8_t(p[k]));
#endif
    return true;
  }

  Q_NEVER_INLINE int64_t DecodeLongLabel(const char* p, int64_t length, char16_t* out) {
    return DecodeLabel(FUtf8, p, length, out);
  }

  // Room for a label of `length` bytes and the spare chars of a short one: doubled up to
  // the most the bytes left can hold (a label never has more chars than bytes; one more
  // char is what the UTF-8 decoder asks for), never short of this label (whose bytes are
  // there, even in a block too short for the points after it), and never past the list's
  // limit. The first room is what the labels take when each has the long form with its
  // 32-bit length, as saves write them.
  Q_NEVER_INLINE void GrowText(int32_t point, int64_t used, int64_t length) {
    TLabelsList::TText& text = Labels->FText;
    if (used + length > Labels->FMaxTextChars)
      throw ChartException(Format(PloConst::PloMsgLabelsTextFull, {point, Labels->FMaxTextChars}));
    text.resize(size_t(std::max(used + length + 1, std::min(FTextBound, 2 * int64_t(text.size()))) + ShortLabelChars));
  }

  void ReadTail(const char*& p, int32_t i) {
    for (double* list : Extra) {
      list[i] = GetDouble(p);
      if (IsNullValue(list[i])) Nulls = true;
    }
    if (Positions) {
      TSeriesMarkPosition& m = Positions[i];
      m.ArrowFrom = GetPoint(p);
      m.ArrowFix = Get<uint8_t>(p) != 0;
      m.ArrowTo = GetPoint(p);
      m.Custom = Get<uint8_t>(p) != 0;
      m.Height = Get<int32_t>(p);
      m.LeftTop = GetPoint(p);
      m.Width = Get<int32_t>(p);
    }
  }

  const char* FP;
  const char* const FEnd;
  const int64_t FPointBytes, FTailBytes;
  // The most chars the labels can need (set by Decode).
  int64_t FTextBound = 0;
  QStringDecoder FUtf8{QStringDecoder::Utf8, QStringConverter::Flag::Stateless};
};

// Writes the points of a Data block into the room made for them, [at, end):
// TPointsDecoder's counterpart.
class TPointsEncoder {
public:
  TPointsEncoder(char* at, char* end) : FP(at), FEnd(end) {}
  const double* First = nullptr;   // the values stored first: X, or Y for a horizontal series
  const double* Second = nullptr;  // the values stored second
  std::vector<const double*> Extra;
  std::span<const TColor> Colors;  // a point past them has the default colour
  const TLabelsList* Labels = nullptr;
  const TSeriesMarksPositions* Positions = nullptr;

  void Encode(uint8_t flags, int32_t count) {
    ForPointParts(flags, !Extra.empty() || (flags & pdMarkPositions), [&](auto x, auto c, auto l, auto t) {
      Run<decltype(x)::value, decltype(c)::value, decltype(l)::value, decltype(t)::value>(count,
                                                                                           flags & pdMarkPositions);
    });
  }

private:
  template <bool HasX, bool HasColors, bool HasLabels, bool HasTail>
  void Run(int32_t count, bool hasMarks) {
    char* p = FP;
    char* const end = FEnd;
    const double* const first = First;
    const double* const second = Second;
    const TLabelsList::TEntry* const entries = HasLabels ? Labels->FEntries.data() : nullptr;
    const char16_t* const text = HasLabels ? Labels->FText.data() : nullptr;
    const int64_t textSize = HasLabels ? int64_t(Labels->FText.size()) : 0;
    for (int32_t i = 0; i < count; ++i) {
      if constexpr (HasX) PutDouble(p, first[i]);
      PutDouble(p, second[i]);
      if constexpr (HasColors) Put<uint32_t>(p, uint32_t(size_t(i) < Colors.size() ? Colors[size_t(i)] : clDefault));
      if constexpr (HasLabels) {
        // A point may have no entry (labels end at the last point given one).
        const TLabelsList::TEntry entry = i < Labels->Count() ? entries[i] : TLabelsList::TEntry{};
        // A short ASCII label is written 8 bytes at a time, where 8 chars are there to read
        // and 8 bytes of the block's room to write.
        if (entry.Length <= ShortLabelChars && textSize - entry.Offset >= ShortLabelChars &&
            end - p - LabelHeadBytes >= ShortLabelChars &&
            Narrow8(text + entry.Offset, entry.Length, p + LabelHeadBytes)) {
          *p = char(LongLabelMarker);
          qToLittleEndian<int32_t>(int32_t(entry.Length), p + 1);
          p += LabelHeadBytes + entry.Length;
        } else {
          PutLabel(p, Labels->View(i));
        }
      }
      if constexpr (HasTail) WriteTail(p, i, hasMarks);
    }
    FP = p;
  }

  // Writes the 8 chars at `text` as 8 bytes at `out` when the first `length` of them are
  // ASCII; else writes nothing and answers false.
  static bool Narrow8(const char16_t* text, int64_t length, char* out) {
#if defined(__SSE2__)
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    // Bit 2k and 2k+1 of the mask are set where char k is beyond ASCII.
    const int beyond = _mm_movemask_epi8(_mm_cmpgt_epi16(chars, _mm_set1_epi16(0x7F))) |
                       _mm_movemask_epi8(_mm_cmplt_epi16(chars, _mm_setzero_si128()));
    if (beyond & ((1 << (2 * length)) - 1)) return false;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(chars, chars));
#else
    for (int64_t k = 0; k < length; ++k)
      if (text[k] >= 0x80) return false;
    for (int k = 0; k < ShortLabelChars; ++k) out[k] = char(text[k]);
#endif
    return true;
  }

  void WriteTail(char*& p, int32_t i, bool hasMarks) {
    for (const double* list : Extra) PutDouble(p, list[i]);
    if (!hasMarks) return;
    static const TSeriesMarkPosition empty{};
    const TSeriesMarkPosition* position = Positions->Position(i);
    const TSeriesMarkPosition& pos = position ? *position : empty;
    PutPoint(p, pos.ArrowFrom);
    Put<uint8_t>(p, pos.ArrowFix ? 1 : 0);
    PutPoint(p, pos.ArrowTo);
    Put<uint8_t>(p, pos.Custom ? 1 : 0);
    Put<int32_t>(p, pos.Height);
    PutPoint(p, pos.LeftTop);
    Put<int32_t>(p, pos.Width);
  }

  char* FP;
  char* const FEnd;
};

bool TChartSeries::SavesDetail() const { return SavesData() && FDetail && FDetail->Count() > 0; }

bool TChartSeries::SavedWithMaster() const {
  return ParentSeries && ParentSeries->SavesDetail() && ParentSeries->FDetail->IndexOf(this) >= 0;
}

uint8_t TChartSeries::PointDataFlags() const {
  const int count = Count();
  uint8_t flags = 0;
  // Each scan covers every point and stops at its first hit.
  if (IUseNotMandatory && count > 0 && !NotMandatoryValueList->IsSequence()) flags |= pdXValues;
  if (FColors) {
    const TColor own = SeriesColor();
    if (std::any_of(FColors->begin(), FColors->end(), [own](TColor c) { return c != clDefault && c != own; }))
      flags |= pdColors;
  }
  if (FLabels.Count() > 0)
    for (int i = 0; i < count; ++i)
      if (!FLabels.View(i).isEmpty()) {
        flags |= pdLabels;
        break;
      }
  if (FMarks && FMarks->Positions().ExistCustom()) flags |= pdMarkPositions;
  return flags;
}

void TChartSeries::WriteData(TStream& stream) {
  const uint8_t flags = PointDataFlags();
  const int count = Count();
  const int extraLists = std::max(0, FValuesList.Count() - 2);
  // The block's size is known before a byte is written, so that it is written in one
  // pass: in place in a memory stream, else through one buffer of that size.
  const int64_t pointBytes = 8 + ((flags & pdXValues) ? 8 : 0) + ((flags & pdColors) ? 4 : 0) +
                             ((flags & pdLabels) ? LabelHeadBytes : 0) + 8 * int64_t(extraLists) +
                             ((flags & pdMarkPositions) ? MarkPositionBytes : 0);
  int64_t size = 1 + 4 + int64_t(count) * pointBytes;
  if (flags & pdLabels) {
    // When the whole shared text is ASCII (one pass over it), the labels' bytes are their
    // chars: the live text less the entries beyond the points.
    const TLabelsList::TText& text = FLabels.FText;
    if (IsAscii(QStringView(text.data(), qsizetype(text.size())))) {
      size += int64_t(text.size()) - FLabels.FGarbage;
      for (int i = count; i < FLabels.Count(); ++i) size -= FLabels.FEntries[size_t(i)].Length;
    } else {
      for (int i = 0; i < count; ++i) size += StoredLabelBytes(FLabels.View(i));
    }
  }
  std::unique_ptr<char[]> buffer;
  char* start;
  if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
    // Room for the rest of a chart too (usually a few kilobytes), so that the writes after
    // the block do not move it.
    constexpr int64_t RoomAfterBlock = 64 * 1024;
    memory->SetCapacity(memory->Position() + size + RoomAfterBlock);
    start = memory->WriteInPlace(size);
  } else {
    buffer = std::make_unique_for_overwrite<char[]>(size_t(size));
    start = buffer.get();
  }
  char* p = start;
  Put<uint8_t>(p, flags);
  Put<int32_t>(p, count);
  TPointsEncoder encoder(p, start + size);
  encoder.First = NotMandatoryValueList->Value.data();
  encoder.Second = MandatoryValueList->Value.data();
  for (int l = 2; l < FValuesList.Count(); ++l) encoder.Extra.push_back(FValuesList[l]->Value.data());
  if (FColors) encoder.Colors = std::span<const TColor>(*FColors);
  encoder.Labels = &FLabels;
  if (FMarks) encoder.Positions = &FMarks->Positions();
  encoder.Encode(flags, count);
  if (buffer) stream.WriteBuffer(buffer.get(), size);
}

void TChartSeries::ReadData(TStream& stream, bool wholeStream) {
  QByteArray copy;
  TBlockCursor cursor = CursorOver(stream, copy);
  const uint8_t flags = cursor.Read<uint8_t>();
  if (flags > (pdXValues | pdColors | pdLabels | pdMarkPositions))
    throw ChartException(Format(PloConst::PloMsgSeriesDataFlags, {int(flags)}));
  const int32_t count = cursor.Read<int32_t>();
  const int extraLists = std::max(0, FValuesList.Count() - 2);
  // A point's fixed bytes before its label (values, colour, the label's first byte) and
  // after it (more values, the mark position).
  const int64_t headBytes = 8 + ((flags & pdXValues) ? 8 : 0) + ((flags & pdColors) ? 4 : 0) + ((flags & pdLabels) ? 1 : 0);
  const int64_t tailBytes = 8 * int64_t(extraLists) + ((flags & pdMarkPositions) ? MarkPositionBytes : 0);
  // The fewest bytes a point takes; no storage is reserved before the block is known to
  // hold that many points. Without labels every point takes exactly that: the block is
  // then checked once, here.
  const int64_t pointBytes = headBytes + tailBytes;
  if (count < 0 || count > cursor.Remaining() / pointBytes)
    throw ChartException(Format(PloConst::PloMsgSeriesDataTooShort, {count, int64_t(count) * pointBytes, cursor.Remaining()}));

  // The block is decoded into the arrays the series will hold; they replace its points
  // only once the whole block has been read, so a faulty block leaves the series as it was.
  const int xList = FValuesList.IndexOf(FX), yList = FValuesList.IndexOf(FY);
  std::vector<TChartValues> values(size_t(FValuesList.Count()));
  // Sized, not set: the decoder writes every value, entry and colour.
  for (TChartValues& v : values) v.resize(size_t(count));
  std::vector<TColor> colors((flags & pdColors) ? size_t(count) : 0);
  TLabelsList labels(nullptr, FLabels.FMaxTextChars);
  if (flags & pdLabels) labels.FEntries.resize(size_t(count));
  std::vector<TSeriesMarkPosition> positions((flags & pdMarkPositions) ? size_t(count) : 0);

  TPointsDecoder decoder(cursor.Here(), cursor.Remaining(), pointBytes, tailBytes);
  // X comes first for a vertical series; a horizontal one stores its Y (index) first.
  const bool horizontal = !YMandatory;
  decoder.First = values[size_t(horizontal ? yList : xList)].data();
  decoder.Second = values[size_t(horizontal ? xList : yList)].data();
  for (size_t l = 2; l < values.size(); ++l) decoder.Extra.push_back(values[l].data());
  decoder.Colors = colors.data();
  decoder.Positions = positions.data();
  decoder.Labels = &labels;
  decoder.Descending = NotMandatoryValueList->Order() == loDescending;
  decoder.Decode(flags, count);
  // The deciding list's values come first in each point; the decoder compared them as
  // finite values, and a null value (which goes after all others) needs the full rule.
  bool inOrder = NotMandatoryValueList->Order() == loNone || !decoder.Unordered;
  if (decoder.Nulls && NotMandatoryValueList->Order() != loNone) {
    inOrder = true;
    for (int32_t i = 1; i < count && inOrder; ++i)
      inOrder = !NotMandatoryValueList->GoesBefore(decoder.First[i], decoder.First[i - 1]);
  }
  cursor.Take(decoder.Here() - cursor.Here());
  if (wholeStream && cursor.Remaining() > 0)
    throw ChartException(Format(PloConst::PloMsgSeriesDataTooLong, {cursor.Remaining(), count}));
  stream.Seek(cursor.Position(), soCurrent);

  // Points out of the deciding list's order go where adding them one by one in the
  // block's order would put them: sorted stably by that list, null values last. A handler
  // that may refuse points sees them one by one instead, in the block's order. Mark
  // positions stay in the block's order either way, as adding the points leaves them.
  std::vector<int> order;  // the block's index of each point, when they are reordered
  if (!inOrder && !OnBeforeAdd) {
    const TChartValueList& decider = *NotMandatoryValueList;
    order = StableOrder(decoder.First, count, [&decider](double a, double b) { return decider.GoesBefore(a, b); });
    for (TChartValues& list : values) Permute(list, order);
    Permute(colors, order);
    if (!labels.FEntries.empty()) {
      // Adding the points leaves the labels ending at the last of the points added from the
      // first one with a label on; the points after it have none.
      const auto labelled = std::find_if(labels.FEntries.begin(), labels.FEntries.end(),
                                         [](const TLabelsList::TEntry& e) { return e.Length > 0; });
      const int32_t first = int32_t(labelled - labels.FEntries.begin());
      int32_t end = 0;
      for (int32_t i = 0; i < count; ++i)
        if (order[size_t(i)] >= first) end = i + 1;
      Permute(labels.FEntries, order);
      labels.FEntries.resize(size_t(end));
    }
    inOrder = true;
  }

  BeginUpdate();
  try {
    Clear();
    FReadOrder.clear();
    FReadPoints = count;
    if (TakePoints(values, colors, labels, count, inOrder, decoder.Nulls)) {
      FReadOrder = std::move(order);
    } else {
      // A handler that may refuse points, or a series that is not empty after Clear (its
      // clear handler added points): added one by one, as code adding them would. Where
      // each lands is noted, so that the details follow.
      ReserveForPoints(count);
      std::vector<int> landed;
      for (int32_t i = 0; i < count; ++i) {
        for (int l = 2; l < FValuesList.Count(); ++l) FValuesList[l]->TempValue = values[size_t(l)][size_t(i)];
        const int index = AddXY(values[size_t(xList)][size_t(i)], values[size_t(yList)][size_t(i)], labels.Labels(i),
                                colors.empty() ? clDefault : colors[size_t(i)]);
        if (index >= 0 && index <= int(landed.size()))
          landed.insert(landed.begin() + index, order.empty() ? i : order[size_t(i)]);
      }
      // Points a handler added besides these leave no order to follow.
      if (int(landed.size()) == Count()) FReadOrder = std::move(landed);
    }
    if (!positions.empty()) {
      TSeriesMarksPositions& stored = Marks()->Positions();
      for (int32_t i = 0; i < count; ++i) {
        stored.SetPosition(i, positions[size_t(i)]);
        if (!positions[size_t(i)].Custom) stored.Automatic(i);
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  ManualData = true;
}

bool TChartSeries::TakePoints(std::vector<TChartValues>& values, std::vector<TColor>& colors, TLabelsList& labels,
                              int count, bool inOrder, bool anyNull) {
  if (OnBeforeAdd || Count() > 0 || !inOrder) return false;
  // As adding them would: a point with a null value is a null point, colours and labels
  // are kept only when a point has one of its own.
  for (const TChartValues& list : values) {
    if (!anyNull) break;
    for (int i = 0; i < count; ++i) {
      if (!IsNullValue(list[size_t(i)])) continue;
      if (colors.empty()) colors.assign(size_t(count), clDefault);
      colors[size_t(i)] = clNone;
    }
  }
  if (std::any_of(colors.begin(), colors.end(), [](TColor c) { return c != clDefault; }))
    FColors = std::make_unique<std::vector<TColor>>(std::move(colors));
  // Empty labels take no text: any text means some point has a label.
  if (labels.TextChars() > 0) {
    FLabels.FEntries = std::move(labels.FEntries);
    FLabels.FText = std::move(labels.FText);
    FLabels.FGarbage = 0;
  }
  THoldReports hold(*this);
  for (int l = 0; l < FValuesList.Count(); ++l) {
    TChartValueList& list = *FValuesList[l];
    list.Value = std::move(values[size_t(l)]);
    list.SetCount(count);
    list.SetModified(true);
  }
  return true;
}

int TChartSeries::AddPoints(std::vector<TChartValues>&& values, const std::vector<QString>& labels) {
  // Checked before anything changes: one array per list, every array of the same length.
  const int lists = FValuesList.Count();
  if (int64_t(values.size()) != lists)
    throw ChartException(Format(PloConst::PloMsgAddPointsLists, {int64_t(values.size()), lists}));
  const size_t given = values[0].size();
  if (given > size_t(std::numeric_limits<int>::max() - Count()))
    throw ChartException(Format(PloConst::PloMsgPointsOutOfMemory, Count()));
  for (int l = 1; l < lists; ++l)
    if (values[size_t(l)].size() != given)
      throw ChartException(Format(PloConst::PloMsgAddPointsLength,
                                  {FValuesList[l]->Name(), int64_t(values[size_t(l)].size()), int64_t(given)}));
  if (!labels.empty() && labels.size() != given)
    throw ChartException(Format(PloConst::PloMsgAddPointsLength,
                                {QStringLiteral("Labels"), int64_t(labels.size()), int64_t(given)}));
  const int count = int(given);
  if (count == 0) return 0;

  const int xList = FValuesList.IndexOf(FX), yList = FValuesList.IndexOf(FY);
  const TChartValueList& decider = *NotMandatoryValueList;
  const TChartValues& deciding = values[size_t(FValuesList.IndexOf(NotMandatoryValueList))];
  bool inOrder = true;
  if (decider.Order() != loNone)
    for (int i = 1; i < count && inOrder; ++i) inOrder = !decider.GoesBefore(deciding[size_t(i)], deciding[size_t(i - 1)]);
  const bool anyNull = std::any_of(values.begin(), values.end(), [](const TChartValues& list) {
    return std::any_of(list.begin(), list.end(), [](double v) { return IsNullValue(v); });
  });

  BeginUpdate();
  try {
    // The labels as the series holds them: one shared text, an entry a point.
    TLabelsList taken(nullptr, FLabels.FMaxTextChars);
    const int64_t chars = std::accumulate(labels.begin(), labels.end(), int64_t(0),
                                          [](int64_t sum, const QString& label) { return sum + label.size(); });
    if (chars > 0) {
      taken.MakeRoom(count, chars, 0);
      taken.FEntries.resize(size_t(count), TLabelsList::TEntry{});
      for (int i = 0; i < count; ++i) taken.Store(taken.FEntries[size_t(i)], labels[size_t(i)]);
    }
    std::vector<TColor> colors;
    if (!TakePoints(values, colors, taken, count, inOrder, anyNull)) {
      ReserveForPoints(Count() + count);
      for (int i = 0; i < count; ++i) {
        for (int l = 0; l < lists; ++l) FValuesList[l]->TempValue = values[size_t(l)][size_t(i)];
        AddXY(values[size_t(xList)][size_t(i)], values[size_t(yList)][size_t(i)],
              labels.empty() ? QString() : labels[size_t(i)]);
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  return count;
}

namespace {

// The entry of a point without a detail in the Detail block, where a detail series' stream
// (which starts with its signature, never with zero) would be: four zero bytes.
constexpr int32_t NoDetailEntry = 0;
constexpr int64_t NoDetailEntryBytes = 4;

}  // namespace

void TChartSeries::WriteDetail(TStream& stream) {
  TSeriesDetail& detail = *Detail();
  stream.WriteByte(uint8_t(detail.Aggregate()));
  stream.WriteInt32(detail.Count());
  for (TChartSeries* s : detail) {
    if (!s) {
      stream.WriteInt32(NoDetailEntry);
      continue;
    }
    // A detail series carries its points whatever its own flags say.
    const bool force = std::exchange(s->ForceSaveData, true);
    try {
      WriteComponentToStream(s, stream);
    } catch (...) {
      s->ForceSaveData = force;
      throw;
    }
    s->ForceSaveData = force;
  }
}

void TChartSeries::ReadDetail(TStream& stream) {
  // Each detail series is read by a reader of its own, whose nesting limit starts afresh:
  // detail blocks inside detail series are limited here, so that no file runs the stack out.
  constexpr int MaxDetailNesting = 16;
  static thread_local int nesting = 0;
  if (nesting >= MaxDetailNesting) throw ChartException(Format(PloConst::PloMsgSeriesDetailTooDeep, {MaxDetailNesting}));
  struct TNestingGuard {
    TNestingGuard() { ++nesting; }
    ~TNestingGuard() { --nesting; }
  } guard;
  const uint8_t aggregate = stream.ReadByte("the detail aggregate");
  const int32_t count = stream.ReadInt32("the detail series count");
  // The smallest entry is that of a point without a detail.
  if (count < 0 || count > stream.Remaining() / NoDetailEntryBytes)
    throw ChartException(Format(PloConst::PloMsgSeriesDetailTooShort, {count, stream.Remaining()}));
  auto details = std::make_unique<TSeriesDetail>(this);
  details->SetAggregateDirect(aggregate <= daMax ? TDetailAggregate(aggregate) : daSum);
  std::vector<std::unique_ptr<TChartSeries>> read;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t start = stream.Position();
    if (stream.ReadInt32("a detail entry") == NoDetailEntry) {
      read.push_back(nullptr);
      continue;
    }
    stream.SetPosition(start);
    // The class is checked before anything is created from it.
    TReader peek(stream);
    peek.ReadSignature();
    uint8_t filerFlags = 0;
    int position = -1;
    peek.ReadPrefix(filerFlags, position);
    const QString className = peek.ReadStr();
    const TClassInfo* info = GetClass(className);
    if (!info || !info->InheritsFrom(TChartSeries::StaticClass()))
      throw ChartException(Format(PloConst::PloMsgSeriesDetailNotSeries, {className}));
    stream.SetPosition(start);
    auto series = std::unique_ptr<TChartSeries>(static_cast<TChartSeries*>(info->CreateComponent(this)));
    ReadComponentFromStream(series.get(), stream);
    read.push_back(std::move(series));
  }
  read = InPointOrder(std::move(read));
  // Linked to this master only now, so that reading their points recalculated nothing.
  FDetail = std::move(details);
  for (auto& s : read) {
    if (s) s->ParentSeries = this;
    FDetail->Add(s.release());
  }
}

std::vector<std::unique_ptr<TChartSeries>> TChartSeries::InPointOrder(std::vector<std::unique_ptr<TChartSeries>> read) {
  const std::vector<int> order = std::exchange(FReadOrder, {});
  if (order.empty() || int(order.size()) != Count()) return read;
  // Point i takes the entry stored for the block's point order[i]; a point the block has
  // no entry for has no detail, and entries beyond the block's points (waiting for the
  // next point) keep their places after the points. The details of points a handler
  // refused are freed with the entries not taken.
  std::vector<std::unique_ptr<TChartSeries>> placed(order.size());
  for (size_t i = 0; i < order.size(); ++i)
    if (size_t(order[i]) < read.size()) placed[i] = std::move(read[size_t(order[i])]);
  while (!placed.empty() && !placed.back()) placed.pop_back();
  for (size_t k = size_t(FReadPoints); k < read.size(); ++k) placed.push_back(std::move(read[k]));
  return placed;
}

}  // namespace plo
