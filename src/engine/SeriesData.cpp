// A series' points and detail series as stored in a chart file: the "Data" and "Detail"
// blocks. All numbers are little-endian; the layouts are part of the stored format.
#include "engine/ChartSeries.h"
#include "engine/SeriesDetail.h"
#include "panel/PloConst.h"
#include "platform/Streaming.h"
#include "platform/SysUtils.h"

#include <QStringDecoder>
#include <QtEndian>

#include <bit>
#include <cstring>
#include <memory>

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

// 1 when the value is null (IsNullValue: its exponent bits all set), else 0; without a
// branch, so that a loop can gather it for every value it reads.
uint64_t NullBit(double value) {
  constexpr uint64_t exponent = 0x7FF0000000000000;
  return uint64_t((std::bit_cast<uint64_t>(value) & exponent) == exponent);
}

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

}  // namespace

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
  const double* first = NotMandatoryValueList->Value.data();
  const double* second = MandatoryValueList->Value.data();
  for (int i = 0; i < count; ++i) {
    if (flags & pdXValues) PutDouble(p, first[i]);
    PutDouble(p, second[i]);
    if (flags & pdColors)
      Put<uint32_t>(p, uint32_t(FColors && i < int(FColors->size()) ? (*FColors)[size_t(i)] : clDefault));
    if (flags & pdLabels) PutLabel(p, FLabels.View(i));
    for (int l = 2; l < FValuesList.Count(); ++l) PutDouble(p, (*FValuesList[l])[i]);
    if (flags & pdMarkPositions) {
      const TSeriesMarkPosition* position = FMarks->Positions().Position(i);
      static const TSeriesMarkPosition empty{};
      const TSeriesMarkPosition& pos = position ? *position : empty;
      PutPoint(p, pos.ArrowFrom);
      Put<uint8_t>(p, pos.ArrowFix ? 1 : 0);
      PutPoint(p, pos.ArrowTo);
      Put<uint8_t>(p, pos.Custom ? 1 : 0);
      Put<int32_t>(p, pos.Height);
      PutPoint(p, pos.LeftTop);
      Put<int32_t>(p, pos.Width);
    }
  }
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
  const bool horizontal = !YMandatory;
  const int xList = FValuesList.IndexOf(FX), yList = FValuesList.IndexOf(FY);
  std::vector<TChartValues> values(size_t(FValuesList.Count()));
  // Reserved, not sized: each value is appended as it is read, and never set twice.
  for (TChartValues& v : values) v.reserve(size_t(count));
  TChartValues& pointX = values[size_t(xList)];
  TChartValues& pointY = values[size_t(yList)];
  std::vector<TColor> colors((flags & pdColors) ? size_t(count) : 0);
  TLabelsList labels(nullptr, FLabels.FMaxTextChars);
  // Labels are decoded straight into the list's shared text, which grows as needed up to
  // the most the bytes left can hold (a label never has more chars than bytes; one more
  // char of room is what the UTF-8 decoder asks for), and never past the list's limit
  // (and that one char). It starts at the size the labels take when each has the long form
  // with its 32-bit length, as saves write them.
  int64_t textUsed = 0;
  const int64_t textBound = std::min(cursor.Remaining() - int64_t(count) * pointBytes, labels.FMaxTextChars) + 1;
  if (flags & pdLabels) {
    labels.FEntries.reserve(size_t(count));
    labels.FText.resize(size_t(std::max<int64_t>(textBound - 4 * int64_t(count), 1)));
  }
  std::vector<TSeriesMarkPosition> positions((flags & pdMarkPositions) ? size_t(count) : 0);
  QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  const char* p = cursor.Here();
  const char* const end = p + cursor.Remaining();
  auto cut = [](int32_t point) { return ChartException(Format(PloConst::PloMsgSeriesDataCut, {point})); };
  const bool hasX = flags & pdXValues, hasColors = flags & pdColors, hasLabels = flags & pdLabels,
             hasMarks = flags & pdMarkPositions;
  std::vector<TChartValues*> extra;
  for (int l = 2; l < FValuesList.Count(); ++l) extra.push_back(&values[size_t(l)]);
  // Gathered while reading, for TakePoints: whether the deciding list (its values come
  // first in each point) is in its order, and whether any value is null.
  const TChartValueList& decider = *NotMandatoryValueList;
  const bool checkOrder = decider.Order() != loNone;
  bool inOrder = true;
  uint64_t nulls = 0;
  double previous = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (hasLabels && end - p < pointBytes) throw cut(i);
    const double a = hasX ? GetDouble(p) : double(i);
    const double b = GetDouble(p);
    nulls |= NullBit(a) | NullBit(b);
    if (checkOrder && i > 0 && decider.GoesBefore(a, previous)) inOrder = false;
    previous = a;
    // X comes first for a vertical series; a horizontal one stores its Y (index) first.
    pointX.push_back(horizontal ? b : a);
    pointY.push_back(horizontal ? a : b);
    if (hasColors) colors[size_t(i)] = TColor(Get<uint32_t>(p));
    if (hasLabels) {
      const uint8_t marker = Get<uint8_t>(p);
      int64_t length = marker;
      if (marker == LongLabelMarker) {
        if (end - p < 4 + tailBytes) throw cut(i);
        length = Get<int32_t>(p);
      }
      if (length < 0 || end - p - tailBytes < length) throw cut(i);
      // Doubled up to the bound, and never short of this label (whose bytes are there, even
      // in a block too short for the points after it).
      if (length >= int64_t(labels.FText.size()) - textUsed) {
        if (textUsed + length > labels.FMaxTextChars)
          throw ChartException(Format(PloConst::PloMsgLabelsTextFull, {i, labels.FMaxTextChars}));
        labels.FText.resize(size_t(std::max(textUsed + length + 1, std::min(textBound, 2 * int64_t(labels.FText.size())))));
      }
      const int64_t chars = DecodeLabel(utf8, p, length, labels.FText.data() + textUsed);
      labels.FEntries.push_back({uint32_t(textUsed), uint32_t(chars)});
      textUsed += chars;
      p += length;
    }
    for (TChartValues* list : extra) {
      list->push_back(GetDouble(p));
      nulls |= NullBit(list->back());
    }
    if (hasMarks) {
      TSeriesMarkPosition& m = positions[size_t(i)];
      m.ArrowFrom = GetPoint(p);
      m.ArrowFix = Get<uint8_t>(p) != 0;
      m.ArrowTo = GetPoint(p);
      m.Custom = Get<uint8_t>(p) != 0;
      m.Height = Get<int32_t>(p);
      m.LeftTop = GetPoint(p);
      m.Width = Get<int32_t>(p);
    }
  }
  labels.FText.resize(size_t(textUsed));
  // A block read from a longer stream bounds its labels by all the bytes after it.
  if (labels.FText.capacity() > 2 * labels.FText.size() + 4096) labels.FText.shrink_to_fit();
  cursor.Take(p - cursor.Here());
  if (wholeStream && cursor.Remaining() > 0)
    throw ChartException(Format(PloConst::PloMsgSeriesDataTooLong, {cursor.Remaining(), count}));
  stream.Seek(cursor.Position(), soCurrent);

  BeginUpdate();
  try {
    Clear();
    if (!TakePoints(values, colors, labels, count, inOrder, nulls != 0)) {
      // A handler that may refuse points, or points out of the deciding list's order: added
      // one by one, as code adding them would.
      ReserveForPoints(count);
      for (int32_t i = 0; i < count; ++i) {
        for (int l = 2; l < FValuesList.Count(); ++l) FValuesList[l]->TempValue = values[size_t(l)][size_t(i)];
        AddXY(pointX[i], pointY[i], labels.Labels(i), hasColors ? colors[size_t(i)] : clDefault);
      }
    }
    if (hasMarks) {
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

void TChartSeries::WriteDetail(TStream& stream) {
  TSeriesDetail& detail = *Detail();
  stream.WriteByte(uint8_t(detail.Aggregate()));
  stream.WriteInt32(detail.Count());
  for (TChartSeries* s : detail) {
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
  // A detail series takes at least its signature, a class name, a name and two list ends.
  constexpr int64_t MinSeriesBytes = 4 + 2 + 1 + 2;
  if (count < 0 || count > stream.Remaining() / MinSeriesBytes)
    throw ChartException(Format(PloConst::PloMsgSeriesDetailTooShort, {count, stream.Remaining()}));
  auto details = std::make_unique<TSeriesDetail>(this);
  details->SetAggregateDirect(aggregate <= daMax ? TDetailAggregate(aggregate) : daSum);
  std::vector<std::unique_ptr<TChartSeries>> read;
  for (int32_t i = 0; i < count; ++i) {
    // The class is checked before anything is created from it.
    const int64_t start = stream.Position();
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
  // Linked to this master only now, so that reading their points recalculated nothing.
  FDetail = std::move(details);
  for (auto& s : read) {
    s->ParentSeries = this;
    FDetail->Add(s.release());
  }
}

}  // namespace plo
