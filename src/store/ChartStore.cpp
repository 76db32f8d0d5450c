#include "store/ChartStore.h"

#include "engine/ChartException.h"
#include "engine/ChartTool.h"
#include "panel/PloConst.h"
#include "platform/Controls.h"
#include "platform/PlatformConsts.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace plo {

PLO_PUBLISH(TChartChart, TChart, table) {}
PLO_PUBLISH(TODBCChart, TChart, table) {}

// ---- reader ---------------------------------------------------------------------------------

bool TChartReader::Error(const QString& message) { return CheckError ? CheckError(message) : true; }

bool TChartReader::BlockError(const QString& message) { return CheckError ? CheckError(message) : false; }

TComponent* TChartReader::FindInherited(const QString& name, TComponent* parent) {
  // Only a component this read already placed in the same parent may be read into again.
  TComponent* found = TReader::FindInherited(name, parent);
  if (found && found->GetParentComponent() != parent)
    throw ChartException(Format(PloConst::PloMsgChartFileOutside, {name}));
  return found;
}

// ---- header and names -----------------------------------------------------------------------

void WriteChartHeader(TStream& stream) {
  stream.WriteUInt16(ChartStreamMagic);
  stream.WriteUInt16(ChartStreamVersion);
}

namespace {

// The first bytes of the stream (fewer when it is shorter); the position is kept.
QByteArray PeekStart(TStream& stream) {
  QByteArray start(ChartHeaderBytes, '\0');
  const int64_t read = stream.Read(start.data(), ChartHeaderBytes);
  stream.Seek(-read, soCurrent);
  start.resize(qsizetype(read));
  return start;
}

bool StartsWithMagic(const QByteArray& start) {
  return start.size() >= 2 && uint8_t(start[0]) == (ChartStreamMagic & 0xFF) && uint8_t(start[1]) == (ChartStreamMagic >> 8);
}

}  // namespace

bool IsChartStream(TStream& stream) {
  const QByteArray start = PeekStart(stream);
  return StartsWithMagic(start) || (!start.isEmpty() && (start[0] == 'O' || start[0] == 'o'));
}

bool IsBinaryChartStream(TStream& stream) { return StartsWithMagic(PeekStart(stream)); }

QString AddChartExtension(const QString& fileName) {
  if (!QFileInfo(fileName).suffix().isEmpty()) return fileName;
  return fileName + QLatin1Char('.') + PloConst::NativeFileExtension;
}

// ---- saving ---------------------------------------------------------------------------------

namespace {

void CheckChart(const TCustomChart* chart) {
  if (!chart) throw ChartException(PloConst::PloMsgInvalidChartInFile);
}

// The save's own settings of the chart (its name emptied, every series told whether to
// write its points), undone however the save ends.
class TSaveState {
public:
  TSaveState(TCustomChart& chart, bool includeData) : FChart(chart), FName(chart.Name()) {
    FDesigning = chart.ComponentState().Contains(csDesigning);
    if (!FDesigning) chart.SetName(QString());
    for (TChartSeries* s : chart.SeriesList()) (includeData ? s->ForceSaveData : s->DontSaveData) = true;
  }
  ~TSaveState() {
    for (TChartSeries* s : FChart.SeriesList()) s->ForceSaveData = s->DontSaveData = false;
    if (!FDesigning) FChart.SetName(FName);
  }
  TSaveState(const TSaveState&) = delete;
  TSaveState& operator=(const TSaveState&) = delete;

private:
  TCustomChart& FChart;
  QString FName;
  bool FDesigning = false;
};

}  // namespace

void WriteChartToStream(TCustomChart* chart, TStream& stream, bool includeData, bool textFormat) {
  CheckChart(chart);
  // A save that fails (a name the stream cannot hold) leaves the caller's stream as it was.
  WriteAllOrNothing(stream, [&] {
    TMemoryStream binary;
    TStream& target = textFormat ? static_cast<TStream&>(binary) : stream;
    WriteChartHeader(target);
    {
      TSaveState state(*chart, includeData);
      TWriter writer(target);
      // References are written relative to the chart's owner, as they are found on loading.
      writer.SetRoot(chart->Owner() ? chart->Owner() : chart);
      writer.WriteRootComponent(chart);
    }
    if (textFormat) {
      binary.SetPosition(0);
      ChartBinaryToText(binary, stream);
    }
  });
}

void WriteChartToFile(TCustomChart* chart, const QString& fileName, bool includeData, bool textFormat) {
  CheckChart(chart);
  // Written in memory first: a save that fails leaves the file as it was.
  TMemoryStream data;
  WriteChartToStream(chart, data, includeData, textFormat);
  data.SaveToFile(AddChartExtension(fileName));
}

void WriteChartToXMLStream(TCustomChart* chart, TStream& stream, bool includeData, bool xmlHeader) {
  TMemoryStream text;
  WriteChartToStream(chart, text, includeData, true);
  ChartTextToXML(text, xmlHeader);
  text.SetPosition(0);
  stream.CopyFrom(text, text.Size());
}

void WriteChartToXMLFile(TCustomChart* chart, const QString& fileName, bool includeData, bool xmlHeader) {
  TMemoryStream data;
  WriteChartToXMLStream(chart, data, includeData, xmlHeader);
  data.SaveToFile(AddChartExtension(fileName));
}

// ---- loading --------------------------------------------------------------------------------

namespace {

// While a file is read into a new chart beside the user's one, the user's series, tools
// and animations lend their names to those read (they share the owner); the names come
// back when the load fails, and go with the objects when it succeeds.
class TLentNames {
public:
  explicit TLentNames(TCustomChart& chart) {
    for (TChartSeries* s : chart.SeriesList()) Lend(s);
    for (const TChartTools* list : {chart.Tools(), static_cast<TChartTools*>(chart.Animations())})
      for (int i = 0; i < list->Count(); ++i) Lend((*list)[i]);
  }
  void GiveBack() {
    for (auto& [component, name] : FNames) component->SetName(name);
    FNames.clear();
  }

private:
  void Lend(TComponent* c) {
    if (c->Name().isEmpty()) return;
    FNames.emplace_back(c, c->Name());
    c->SetName(QString());
  }
  std::vector<std::pair<TComponent*, QString>> FNames;
};

// Frees the series (detached from their data sources first), tools and animations of a
// chart: the user's ones when the read ones replace them, the read ones when a load fails
// after the reader finished.
void FreeContents(TCustomChart& chart) {
  for (TChartSeries* s : chart.SeriesList())
    while (s->HasDataSources()) s->SetDataSource(nullptr);
  chart.FreeAllSeries();
  chart.Tools()->Clear();
  chart.Animations()->Clear();
}

// Gives `chart` the settings read into `fresh`, before anything else of the chart changes.
// They are applied under the rules the reader applied them to `fresh` with (the chart is
// "reading"), and `fresh` is a chart of the same class that took every one of them, so no
// setter refuses one half-way. Outside those rules a check against what the chart showed
// before would: a logarithmic axis over the negative values of series the load frees.
void ApplySettings(TCustomChart& fresh, TCustomChart& chart) {
  chart.SetStateFlag(csReading, true);
  try {
    chart.Assign(fresh);
  } catch (...) {
    chart.SetStateFlag(csReading, false);
    throw;
  }
  chart.SetStateFlag(csReading, false);
}

// Hands the series read into `fresh` (with their custom axes found again among the chart's
// copies), tools, animations and the controls placed on it over to `chart`, whose own are
// freed. Nothing here can fail. The chart's identity (name, owner, parent, handlers) stays.
void MoveContents(TCustomChart& fresh, TCustomChart& chart) {
  FreeContents(chart);
  const std::vector<TChartSeries*> series = fresh.SeriesList().Items();
  for (TChartSeries* s : series) {
    const int horiz = s->CustomHorizAxis() ? fresh.CustomAxisIndex(*s->CustomHorizAxis()) : -1;
    const int vert = s->CustomVertAxis() ? fresh.CustomAxisIndex(*s->CustomVertAxis()) : -1;
    s->SetParentChart(&chart);
    if (horiz >= 0) s->SetCustomHorizAxis(chart.CustomAxis(horiz));
    if (vert >= 0) s->SetCustomVertAxis(chart.CustomAxis(vert));
  }
  // An axis tool holds an axis of `fresh`: it takes the chart's axis at the same place.
  const auto axisPlace = [&fresh](const TChartAxis* axis) {
    const TAxesView axes = fresh.AxesList();
    for (int i = 0; i < axes.size(); ++i)
      if (axes[i] == axis) return i;
    return -1;
  };
  for (TChartTools* list : {fresh.Tools(), static_cast<TChartTools*>(fresh.Animations())})
    while (list->Count() > 0) {
      TPloCustomTool* tool = (*list)[0];
      auto* axisTool = dynamic_cast<TPloCustomToolAxis*>(tool);
      const int place = axisTool ? axisPlace(axisTool->Axis()) : -1;
      tool->SetParentChart(&chart);
      if (axisTool) axisTool->SetAxis(place >= 0 ? chart.AxesList()[place] : nullptr);
    }
  for (int i = fresh.ControlCount() - 1; i >= 0; --i) fresh.Controls(i)->SetParent(&chart);
}

// Refuses a stream whose root record is not a chart's: a stored series (or any other
// component) would read into the chart as an empty one. The stream is left where it was.
void CheckRootIsChart(TReader& reader, TStream& stream) {
  const int64_t root = stream.Position();
  uint8_t flags = 0;
  int position = -1;
  reader.ReadPrefix(flags, position);
  const TClassInfo* rootClass = GetClass(reader.ReadStr());
  stream.SetPosition(root);
  if (!rootClass || !rootClass->InheritsFrom(TCustomChart::StaticClass()))
    throw ChartException(PloConst::PloMsgInvalidChartInFile);
}

}  // namespace

void ReadChartFromStream(TCustomChart* chart, TStream& stream, bool readExtraData, const TProcPloCheckError& checkError) {
  CheckChart(chart);
  if (stream.Size() == 0) throw ChartException(PloConst::PloMsgEmptyChartFile);
  if (!IsChartStream(stream)) throw ChartException(PloConst::PloMsgWrongChartFormat);
  // The binary form is read where it lies in memory; a text form is compiled, and a binary
  // stream of another kind (a file) is read once, into memory: its Data blocks, extra ones
  // included, are then decoded in place rather than each copied out with what follows it.
  TMemoryStream inMemory;
  TStream* source = &stream;
  if (!IsBinaryChartStream(stream)) {
    ChartTextToBinary(stream, inMemory);
  } else if (!stream.InMemory()) {
    inMemory.CopyFrom(stream, stream.Remaining());
  }
  if (inMemory.Size() > 0) {
    inMemory.SetPosition(0);
    source = &inMemory;
  }
  source->Seek(ChartHeaderBytes, soCurrent);

  // The new chart has no owner, so that a stored chart name clashes with nothing; what
  // the read creates is owned where the chart's own series are.
  std::unique_ptr<TCustomChart> fresh(static_cast<TCustomChart*>(chart->ClassType().CreateComponent(nullptr)));
  TComponent* owner = chart->Owner() ? chart->Owner() : chart;
  TLentNames lent(*chart);
  try {
    TChartReader reader(*source);
    reader.CheckError = checkError;
    // References and handler names are found from the user's chart, as they were saved;
    // its own series are nameless meanwhile, so a name finds the series read.
    reader.SetRoot(chart);
    reader.SetOwner(owner);
    reader.ReadSignature();
    CheckRootIsChart(reader, *source);
    reader.ReadComponent(fresh.get());
    try {
      if (readExtraData && source->Remaining() > 0)
        for (TChartSeries* s : fresh->SeriesList()) s->ReadData(*source, false);
      // Whatever follows the chart (and its extra Data blocks) would be silently dropped.
      if (source->Remaining() > 0)
        throw ChartException(Format(PloConst::PloMsgChartFileTooLong, {source->Remaining()}));
      ApplySettings(*fresh, *chart);
    } catch (...) {
      FreeContents(*fresh);
      throw;
    }
  } catch (...) {
    lent.GiveBack();
    throw;
  }

  const QString storedName = fresh->Name();
  const bool autoRepaint = chart->AutoRepaint();
  chart->SetAutoRepaint(false);
  MoveContents(*fresh, *chart);
  if (chart->Name().isEmpty() && !storedName.isEmpty() && !(chart->Owner() && chart->Owner()->FindComponent(storedName)))
    chart->SetName(storedName);
  chart->SetAutoRepaint(autoRepaint);
  chart->Invalidate();
}

void ReadChartFromFile(TCustomChart* chart, const QString& fileName, const TProcPloCheckError& checkError) {
  CheckChart(chart);
  TFileStream file(AddChartExtension(fileName), fmOpenRead | fmShareDenyWrite);
  ReadChartFromStream(chart, file, false, checkError);
}

// ---- conversions ----------------------------------------------------------------------------

void ChartTextToBinary(TStream& input, TStream& output) {
  if (IsBinaryChartStream(input)) {
    output.CopyFrom(input, input.Remaining());
    return;
  }
  WriteChartHeader(output);
  ObjectTextToBinary(input, output);
}

void ChartBinaryToText(TStream& input, TStream& output) {
  if (!IsBinaryChartStream(input)) {
    output.CopyFrom(input, input.Remaining());
    return;
  }
  input.Seek(ChartHeaderBytes, soCurrent);
  ObjectBinaryToText(input, output);
}

namespace {

QString XmlEscaped(const QString& value) {
  QString out;
  out.reserve(value.size());
  for (QChar c : value) {
    switch (c.unicode()) {
      case u'&': out += QStringLiteral("&amp;"); break;
      case u'<': out += QStringLiteral("&lt;"); break;
      case u'>': out += QStringLiteral("&gt;"); break;
      case u'"': out += QStringLiteral("&quot;"); break;
      default: out += c;
    }
  }
  return out;
}

// Turns the lines of the text form into XML lines.
class TXmlRewriter {
public:
  explicit TXmlRewriter(QStringList lines) : FLines(std::move(lines)) {}

  QStringList Run(bool xmlHeader) {
    // The text form is ASCII, which is UTF-8 too.
    if (xmlHeader) FOut << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    while (FPos < FLines.size()) {
      const QString line = Next();
      if (line.isEmpty()) continue;
      if (IsObjectLine(line)) {
        ClosePath(0);
        OpenObject(line);
      } else if (line == u"end") {
        ClosePath(0);
        if (FObjects.empty()) throw ChartException(PloConst::PloMsgWrongChartText + line);
        Emit(QStringLiteral("</%1>").arg(FObjects.back()), int(FObjects.size()) - 1);
        FObjects.pop_back();
      } else {
        Property(line, true);
      }
    }
    ClosePath(0);
    while (!FObjects.empty()) {
      Emit(QStringLiteral("</%1>").arg(FObjects.back()), int(FObjects.size()) - 1);
      FObjects.pop_back();
    }
    return FOut;
  }

private:
  QString Next() { return FLines[FPos++].trimmed(); }
  int Depth() const { return int(FObjects.size() + FPath.size()) + FInner; }
  void Emit(const QString& text, int depth) { FOut << QString(depth * 2, QLatin1Char(' ')) + text; }

  // A string the text form wraps goes on over lines that end in " +": the whole string,
  // one quoted run where the wrap cut one ('ab' + 'cd' is 'abcd', while 'ab''cd' would
  // read as ab'cd).
  QString Joined(QString value) {
    while (value.endsWith(QStringLiteral(" +")) && FPos < FLines.size()) {
      value.chop(2);
      const QString next = Next();
      if (value.endsWith(QLatin1Char('\'')) && next.startsWith(QLatin1Char('\'')))
        value = value.chopped(1) + next.mid(1);
      else
        value += next;
    }
    return value;
  }

  static bool IsObjectLine(const QString& line) {
    for (const char* keyword : {"object ", "inherited ", "inline "})
      if (line.startsWith(QLatin1String(keyword))) return true;
    return false;
  }

  void OpenObject(const QString& line) {
    const QString rest = line.mid(line.indexOf(QLatin1Char(' ')) + 1);
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    const QString className = (colon < 0 ? rest : rest.mid(colon + 1)).trimmed();
    QString element = className;
    if (colon >= 0) element += QStringLiteral(" Name=\"%1\"").arg(XmlEscaped(rest.left(colon).trimmed()));
    if (FPos < FLines.size() && FLines[FPos].trimmed() == u"end") {
      ++FPos;
      Emit(QStringLiteral("<%1/>").arg(element), Depth());
      return;
    }
    Emit(QStringLiteral("<%1>").arg(element), Depth());
    FObjects.push_back(className);
  }

  void ClosePath(int keep) {
    while (int(FPath.size()) > keep) {
      const QString part = FPath.back();
      FPath.pop_back();
      Emit(QStringLiteral("</%1>").arg(part), Depth());
    }
  }

  // A property line; at object level its dotted path opens nested elements.
  void Property(const QString& line, bool objectLevel) {
    const qsizetype eq = line.indexOf(QStringLiteral(" = "));
    if (eq < 0) throw ChartException(PloConst::PloMsgWrongChartText + line);
    QString name = line.left(eq).trimmed();
    QString value = Joined(line.mid(eq + 3).trimmed());
    if (objectLevel) {
      const QStringList parts = name.split(QLatin1Char('.'));
      int common = 0;
      while (common < int(FPath.size()) && common + 1 < parts.size() && FPath[size_t(common)] == parts[common]) ++common;
      ClosePath(common);
      for (int i = common; i + 1 < parts.size(); ++i) {
        Emit(QStringLiteral("<%1>").arg(parts[i]), Depth());
        FPath.push_back(parts[i]);
      }
      name = parts.last();
    }
    if (value == u"(" || value == u"{") {
      const QChar close = value == u"(" ? QLatin1Char(')') : QLatin1Char('}');
      Emit(QStringLiteral("<%1>").arg(name), Depth());
      while (FPos < FLines.size()) {
        QString item = Joined(Next());
        const bool last = item.endsWith(close);
        if (last) item.chop(1);
        Emit(QStringLiteral("<String value=\"%1\"/>").arg(XmlEscaped(item.trimmed())), Depth() + 1);
        if (last) break;
      }
      Emit(QStringLiteral("</%1>").arg(name), Depth());
    } else if (value == u"<") {
      Emit(QStringLiteral("<%1>").arg(name), Depth());
      ++FInner;
      while (FPos < FLines.size()) {
        const QString item = Next();
        if (item == u"end>") break;
        if (item.startsWith(QLatin1String("item"))) {
          Emit(QStringLiteral("<item>"), Depth());
          ++FInner;
        } else if (item == u"end") {
          --FInner;
          Emit(QStringLiteral("</item>"), Depth());
        } else if (!item.isEmpty()) {
          Property(item, false);
        }
      }
      --FInner;
      Emit(QStringLiteral("</%1>").arg(name), Depth());
    } else {
      if (value == u"<>") value.clear();
      Emit(QStringLiteral("<%1 value=\"%2\"/>").arg(name, XmlEscaped(value)), Depth());
    }
  }

  QStringList FLines;
  qsizetype FPos = 0;
  QStringList FOut;
  std::vector<QString> FObjects;  // class names of the open objects
  std::vector<QString> FPath;     // the open parts of a dotted property path
  int FInner = 0;                 // open collection levels
};

}  // namespace

void ChartTextToXML(TStream& stream, bool xmlHeader) {
  stream.SetPosition(0);
  QByteArray text(qsizetype(stream.Size()), Qt::Uninitialized);
  stream.ReadBuffer(text.data(), text.size(), "the chart's text form");
  const QStringList lines = QString::fromUtf8(text).split(QRegularExpression(QStringLiteral("\r\n|\n")));
  const QByteArray xml = TXmlRewriter(lines).Run(xmlHeader).join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
  stream.SetPosition(0);
  stream.SetSize(0);
  stream.WriteBuffer(xml.constData(), xml.size());
}

void RegisterChartStore() { RegisterClasses({&TChartChart::StaticClass(), &TODBCChart::StaticClass()}); }

}  // namespace plo
