// A series' points and detail series as stored in a chart file: the "Data" and "Detail"
// blocks. All numbers are little-endian; the layouts are part of the stored format.
#include "engine/ChartSeries.h"
#include "engine/SeriesDetail.h"
#include "panel/PloConst.h"
#include "platform/Streaming.h"
#include "platform/SysUtils.h"

#include <QStringDecoder>
#include <QtEndian>

#include <cstring>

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

// A stored label: UTF-8 when the bytes are valid UTF-8, else Windows-1252.
QString DecodeLabel(QStringDecoder& utf8, const char* bytes, qsizetype size) {
  const QByteArrayView view(bytes, size);
  if (std::all_of(view.begin(), view.end(), [](char c) { return uint8_t(c) < 0x80; }))
    return QString::fromLatin1(view);
  utf8.resetState();
  QString text = utf8.decode(view);
  if (!utf8.hasError()) return text;
  text.resize(size);
  for (qsizetype i = 0; i < size; ++i) {
    const uint8_t b = uint8_t(bytes[i]);
    text[i] = QChar(b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : char16_t(b));
  }
  return text;
}

// Reads from bytes held in memory; a read past the end raises the block's error, which
// names the point being read (Point).
class TBlockCursor {
public:
  TBlockCursor(const char* data, int64_t size) : FData(data), FSize(size) {}
  int64_t Remaining() const { return FSize - FPos; }
  int64_t Position() const { return FPos; }
  int Point = -1;
  const char* Take(int64_t count) {
    if (count < 0 || count > Remaining()) throw ChartException(Format(PloConst::PloMsgSeriesDataCut, {Point}));
    const char* p = FData + FPos;
    FPos += count;
    return p;
  }
  template <class T>
  T Read() {
    T value;
    std::memcpy(&value, Take(sizeof(T)), sizeof(T));
    return qFromLittleEndian(value);
  }
  double ReadDouble() {
    const uint64_t bits = Read<uint64_t>();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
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
  if (auto* view = dynamic_cast<TMemoryViewStream*>(&stream))
    return TBlockCursor(view->Memory() + view->Position(), remaining);
  if (auto* memory = dynamic_cast<TMemoryStream*>(&stream))
    return TBlockCursor(memory->Memory() + memory->Position(), remaining);
  copy.resize(qsizetype(remaining));
  stream.ReadBuffer(copy.data(), remaining, "series data");
  stream.Seek(-remaining, soCurrent);
  return TBlockCursor(copy.constData(), remaining);
}

void WritePoint(TStream& stream, const TPoint& p) {
  stream.WriteInt32(p.X);
  stream.WriteInt32(p.Y);
}

TPoint ReadPoint(TBlockCursor& cursor) {
  const int32_t x = cursor.Read<int32_t>();
  return TPoint(x, cursor.Read<int32_t>());
}

// Appends a little-endian value to a buffer of bytes.
template <class T>
void Append(std::vector<char>& buffer, T value) {
  value = qToLittleEndian(value);
  const char* p = reinterpret_cast<const char*>(&value);
  buffer.insert(buffer.end(), p, p + sizeof(T));
}

void AppendDouble(std::vector<char>& buffer, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  Append(buffer, bits);
}

// Appends a label as the long form: the marker, the 32-bit byte count, the UTF-8 bytes.
void AppendLabel(std::vector<char>& buffer, const QString& label) {
  buffer.push_back(char(LongLabelMarker));
  const QChar* chars = label.constData();
  const qsizetype size = label.size();
  if (std::all_of(chars, chars + size, [](QChar c) { return c.unicode() < 0x80; })) {
    // ASCII, the usual label, is its own UTF-8: copied without a converted copy.
    Append<int32_t>(buffer, int32_t(size));
    for (qsizetype i = 0; i < size; ++i) buffer.push_back(char(chars[i].unicode()));
    return;
  }
  const QByteArray utf8 = label.toUtf8();
  Append<int32_t>(buffer, int32_t(utf8.size()));
  buffer.insert(buffer.end(), utf8.begin(), utf8.end());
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
      if (!FLabels[i].isEmpty()) {
        flags |= pdLabels;
        break;
      }
  if (FMarks && FMarks->Positions().ExistCustom()) flags |= pdMarkPositions;
  return flags;
}

void TChartSeries::WriteData(TStream& stream) {
  const uint8_t flags = PointDataFlags();
  const int count = Count();
  stream.WriteByte(flags);
  stream.WriteInt32(count);
  const TChartValueList& first = *NotMandatoryValueList;
  const TChartValueList& second = *MandatoryValueList;
  // Points are gathered into a buffer and written in batches: one stream call per point
  // value would cost more than the copying.
  std::vector<char> buffer;
  constexpr size_t BatchBytes = 1 << 16;
  buffer.reserve(BatchBytes + 1024);
  auto flush = [&] {
    stream.WriteBuffer(buffer.data(), int64_t(buffer.size()));
    buffer.clear();
  };
  for (int i = 0; i < count; ++i) {
    if (flags & pdXValues) AppendDouble(buffer, first[i]);
    AppendDouble(buffer, second[i]);
    if (flags & pdColors)
      Append<uint32_t>(buffer, uint32_t(FColors && i < int(FColors->size()) ? (*FColors)[size_t(i)] : clDefault));
    if (flags & pdLabels) AppendLabel(buffer, FLabels[i]);
    for (int l = 2; l < FValuesList.Count(); ++l) AppendDouble(buffer, (*FValuesList[l])[i]);
    if (buffer.size() >= BatchBytes) flush();
    if (flags & pdMarkPositions) {
      flush();
      const TSeriesMarkPosition* p = FMarks->Positions().Position(i);
      static const TSeriesMarkPosition empty{};
      const TSeriesMarkPosition& pos = p ? *p : empty;
      WritePoint(stream, pos.ArrowFrom);
      stream.WriteByte(pos.ArrowFix ? 1 : 0);
      WritePoint(stream, pos.ArrowTo);
      stream.WriteByte(pos.Custom ? 1 : 0);
      stream.WriteInt32(pos.Height);
      WritePoint(stream, pos.LeftTop);
      stream.WriteInt32(pos.Width);
    }
  }
  flush();
}

void TChartSeries::ReadData(TStream& stream, bool wholeStream) {
  QByteArray copy;
  TBlockCursor cursor = CursorOver(stream, copy);
  const uint8_t flags = cursor.Read<uint8_t>();
  if (flags > (pdXValues | pdColors | pdLabels | pdMarkPositions))
    throw ChartException(Format(PloConst::PloMsgSeriesDataFlags, {int(flags)}));
  const int32_t count = cursor.Read<int32_t>();
  const int extraLists = std::max(0, FValuesList.Count() - 2);
  // The fewest bytes a point takes; no storage is reserved before the block is known to
  // hold that many points.
  const int64_t pointBytes = 8 + ((flags & pdXValues) ? 8 : 0) + ((flags & pdColors) ? 4 : 0) +
                             ((flags & pdLabels) ? 1 : 0) + 8 * int64_t(extraLists) +
                             ((flags & pdMarkPositions) ? MarkPositionBytes : 0);
  if (count < 0 || count > cursor.Remaining() / pointBytes)
    throw ChartException(Format(PloConst::PloMsgSeriesDataTooShort, {count, int64_t(count) * pointBytes, cursor.Remaining()}));

  // The block is decoded into the arrays the series will hold; they replace its points
  // only once the whole block has been read, so a faulty block leaves the series as it was.
  const bool horizontal = !YMandatory;
  const int xList = FValuesList.IndexOf(FX), yList = FValuesList.IndexOf(FY);
  std::vector<TChartValues> values(size_t(FValuesList.Count()));
  for (TChartValues& v : values) v.resize(size_t(count));
  double* pointX = values[size_t(xList)].data();
  double* pointY = values[size_t(yList)].data();
  std::vector<TColor> colors((flags & pdColors) ? size_t(count) : 0);
  std::vector<QString> labels((flags & pdLabels) ? size_t(count) : 0);
  std::vector<TSeriesMarkPosition> positions((flags & pdMarkPositions) ? size_t(count) : 0);
  QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  for (int32_t i = 0; i < count; ++i) {
    cursor.Point = i;
    const double a = (flags & pdXValues) ? cursor.ReadDouble() : double(i);
    const double b = cursor.ReadDouble();
    // X comes first for a vertical series; a horizontal one stores its Y (index) first.
    pointX[i] = horizontal ? b : a;
    pointY[i] = horizontal ? a : b;
    if (flags & pdColors) colors[size_t(i)] = TColor(cursor.Read<uint32_t>());
    if (flags & pdLabels) {
      const uint8_t marker = cursor.Read<uint8_t>();
      const int64_t length = marker == LongLabelMarker ? int64_t(cursor.Read<int32_t>()) : int64_t(marker);
      const char* bytes = cursor.Take(length);
      if (length > 0) labels[size_t(i)] = DecodeLabel(utf8, bytes, qsizetype(length));
    }
    for (int l = 2; l < FValuesList.Count(); ++l) values[size_t(l)][size_t(i)] = cursor.ReadDouble();
    if (flags & pdMarkPositions) {
      TSeriesMarkPosition& p = positions[size_t(i)];
      p.ArrowFrom = ReadPoint(cursor);
      p.ArrowFix = cursor.Read<uint8_t>() != 0;
      p.ArrowTo = ReadPoint(cursor);
      p.Custom = cursor.Read<uint8_t>() != 0;
      p.Height = cursor.Read<int32_t>();
      p.LeftTop = ReadPoint(cursor);
      p.Width = cursor.Read<int32_t>();
    }
  }
  if (wholeStream && cursor.Remaining() > 0)
    throw ChartException(Format(PloConst::PloMsgSeriesDataTooLong, {cursor.Remaining(), count}));
  stream.Seek(cursor.Position(), soCurrent);

  BeginUpdate();
  try {
    Clear();
    if (!TakePoints(values, colors, labels, count)) {
      // A handler that may refuse points, or points out of the deciding list's order: added
      // one by one, as code adding them would.
      ReserveForPoints(count);
      for (int32_t i = 0; i < count; ++i) {
        for (int l = 2; l < FValuesList.Count(); ++l) FValuesList[l]->TempValue = values[size_t(l)][size_t(i)];
        AddXY(pointX[i], pointY[i], (flags & pdLabels) ? labels[size_t(i)] : QString(),
              (flags & pdColors) ? colors[size_t(i)] : clDefault);
      }
    }
    if (flags & pdMarkPositions) {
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

bool TChartSeries::TakePoints(std::vector<TChartValues>& values, std::vector<TColor>& colors,
                              std::vector<QString>& labels, int count) {
  const TChartValueList& decider = *NotMandatoryValueList;
  const double* order = values[size_t(FValuesList.IndexOf(&decider))].data();
  if (OnBeforeAdd || Count() > 0) return false;
  if (decider.Order() != loNone)
    for (int i = 1; i < count; ++i)
      if (decider.GoesBefore(order[i], order[i - 1])) return false;
  // As adding them would: a point with a null value is a null point, colours and labels
  // are kept only when a point has one of its own.
  for (int i = 0; i < count; ++i) {
    const bool isNull = std::any_of(values.begin(), values.end(), [i](const TChartValues& v) { return IsNullValue(v[size_t(i)]); });
    if (!isNull) continue;
    if (colors.empty()) colors.assign(size_t(count), clDefault);
    colors[size_t(i)] = clNone;
  }
  if (std::any_of(colors.begin(), colors.end(), [](TColor c) { return c != clDefault; }))
    FColors = std::make_unique<std::vector<TColor>>(std::move(colors));
  if (std::any_of(labels.begin(), labels.end(), [](const QString& l) { return !l.isEmpty(); }))
    FLabels.FItems = std::move(labels);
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
