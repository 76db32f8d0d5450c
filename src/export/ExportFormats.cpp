/*
 * Implements the picture formats a panel can be exported in and the registry that lists them. The
 * base class resolves the export size from its fields or the panel and checks the scaled pixel
 * size. It then routes saving and copying through the subclass's WritePicture and PutOnClipboard.
 * Raster formats draw the panel to a bitmap at the scale, resample it to the size asked for, apply
 * filters and DPI, and encode BMP, PNG or JPEG. Vector formats record a metafile and write EMF or
 * WMF, or replay it onto an SVG generator or a PDF writer. A format needs SetPanel before any
 * export, and the registry hands out fresh instances by class or by file extension.
 */
#include "export/ExportFormats.h"

#include "export/ExportOptions.h"

#include "canvas/GDIPlusCanvas.h"
#include "panel/PanelExport.h"
#include "panel/PloConst.h"
#include "panel/PloPanel.h"
#include "platform/BmpWriter.h"
#include "platform/Clipboard.h"
#include "platform/Metafile.h"
#include "platform/PlatformConsts.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <algorithm>

namespace plo {

namespace {

// Raises EPropertyError with the property's name, the bad value and its allowed bounds.
void RaiseOutOfRange(const char* name, int value, int lowest, int highest) {
  throw EPropertyError(PlatformConsts::SPropertyOutOfRange.arg(QLatin1String(name), QString::number(value),
                                                               QString::number(lowest), QString::number(highest)));
}

void WriteBytes(TStream& stream, const QByteArray& bytes) { stream.WriteBuffer(bytes.constData(), bytes.size()); }

// The image as Qt's writer for `format` encodes it; quality -1 is the writer's default.
QByteArray EncodeImage(const QImage& image, const char* format, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(quality);
  // An unknown format name or a failed write raises EInvalidGraphic naming the format, instead of
  // returning partial bytes.
  if (!writer.write(image)) throw EInvalidGraphic(PlatformConsts::SGraphicSaveError.arg(QLatin1String(format)));
  return bytes;
}

// Paints the recording at its size onto a paint device that writes a vector file.
void ReplayOnto(QPaintDevice& device, const TMetafile& metafile, const char* format) {
  // A failed replay raises with the target format's name.
  if (!metafile.PlayOnto(device)) throw EInvalidGraphic(PlatformConsts::SGraphicSaveError.arg(QLatin1String(format)));
}

// This unit's formats, in the order the format list shows them.
const std::vector<const TClassInfo*>& UnitFormats() {
  // Registration order used by RegisterExportFormats; the dialog re-sorts the formats by
  // description.
  static const std::vector<const TClassInfo*> formats = {
      &TBMPExportFormat::StaticClass(), &TEMFExportFormat::StaticClass(), &TPNGExportFormat::StaticClass(),
      &TJPEGExportFormat::StaticClass(), &TSVGExportFormat::StaticClass(), &TPDFExportFormat::StaticClass()};
  return formats;
}

std::vector<const TClassInfo*>& FormatClasses() {
  // The process-wide registry, created on the first call and shared by Register, Unregister,
  // Classes and CreateForExtension.
  static std::vector<const TClassInfo*> classes;
  return classes;
}

}  // namespace

// ---- the format base -------------------------------------------------------------------------

PLO_PUBLISH(TPloExportFormat, TPersistent, table) {
  // 0 takes the panel's size at each export; a side beyond the range cannot be a bitmap.
  table.Integer("Width", &TPloExportFormat::Width, &TPloExportFormat::SetWidth, 0).Range(0, TPloExportFormat::MaxSide);
  // Height follows the same rule as Width; Scale defaults to 1 and has no range here, and
  // PictureRect treats 0 or below as 1.
  table.Integer("Height", &TPloExportFormat::Height, &TPloExportFormat::SetHeight, 0).Range(0, TPloExportFormat::MaxSide);
  table.Float("Scale", &TPloExportFormat::Scale, &TPloExportFormat::SetScale, 1.0);
}

TPloExportFormat::TPloExportFormat() = default;
TPloExportFormat::~TPloExportFormat() = default;

TPloFormatOptions* TPloExportFormat::Options(bool create) {
  // Options are created only when create is true, and only once; the base class returns none, and
  // new options get one UpdatePreview.
  if (!FOptions && create) {
    FOptions = CreateOptions();
    if (FOptions) FOptions->UpdatePreview();
  }
  return FOptions.get();
}

std::unique_ptr<TPloFormatOptions> TPloExportFormat::CreateOptions() { return nullptr; }
std::unique_ptr<TPloFormatOptions> TBMPExportFormat::CreateOptions() { return std::make_unique<TBMPOptions>(*this); }
std::unique_ptr<TPloFormatOptions> TJPEGExportFormat::CreateOptions() { return std::make_unique<TJPEGOptions>(*this); }
std::unique_ptr<TPloFormatOptions> TEMFExportFormat::CreateOptions() { return std::make_unique<TEMFOptions>(*this); }

void TPloExportFormat::SetWidth(int value) { FWidth = CheckedInteger("Width", value); }

void TPloExportFormat::SetHeight(int value) { FHeight = CheckedInteger("Height", value); }

TCustomPloPanel& TPloExportFormat::CheckedPanel() const {
  // Every export path reaches this check, so a format without SetPanel raises EExportError before
  // drawing.
  if (!FPanel) throw EExportError(PloConst::PloMsgExportNoPanel);
  return *FPanel;
}

TSize TPloExportFormat::ExportSize() const {
  const TCustomPloPanel& panel = CheckedPanel();
  // A side of zero takes the panel's current side, e.g. width 0 and height 200 on a 640 by 480
  // panel gives 640 by 200.
  return TSize(FWidth > 0 ? FWidth : panel.Width(), FHeight > 0 ? FHeight : panel.Height());
}

TRect TPloExportFormat::PictureRect() const {
  const TSize size = ExportSize();
  const double scale = FScale > 0 ? double(FScale) : 1.0;
  // In 64 bits: a large size times a large scale must raise, not wrap.
  const int64_t width = Round(size.cx * scale), height = Round(size.cy * scale);
  // E.g. 3000 by 3000 at scale 10 gives 30000 by 30000, that is 900 million pixels, which is
  // checked against TBitmap::MaxPixels before any drawing.
  if (width > INT_MAX || height > INT_MAX || width * height > TBitmap::MaxPixels)
    throw EInvalidGraphic(PlatformConsts::SInvalidBitmapSize.arg(width).arg(height));
  return TRect(0, 0, int(width), int(height));
}

void TPloExportFormat::AssignFilterIndex(int& counter) {
  // Formats take consecutive one-based entries: with the counter at 1, a format with two entries
  // takes 1 and the next format starts at 3.
  FFilterIndex = counter;
  counter += FilterCount();
}

bool TPloExportFormat::HandlesExtension(const QString& extension) const {
  // Case-insensitive, so "PNG" and "png" both match.
  return extension.compare(FileExtension(), Qt::CaseInsensitive) == 0;
}

void TPloExportFormat::SaveToStream(TStream& stream) {
  PictureRect();  // raises without a panel or for a picture no bitmap holds
  WritePicture(stream);
}

QByteArray TPloExportFormat::SaveToBytes() {
  TMemoryStream memory;
  SaveToStream(memory);
  return memory.Data();
}

void TPloExportFormat::SaveToFile(const QString& fileName) {
  CheckedPanel();
  // The file's suffix may switch the format's variant, such as EMF or WMF, before encoding.
  ChooseExtension(QFileInfo(fileName).suffix());
  const QByteArray bytes = SaveToBytes();
  // The file is opened only after encoding succeeded, so a drawing error never creates or changes
  // it.
  TFileStream file(fileName, fmCreate);
  WriteBytes(file, bytes);
}

void TPloExportFormat::CopyToClipboard() {
  PictureRect();  // raises without a panel or for a picture no bitmap holds
  PutOnClipboard();
}

void TPloExportFormat::SaveToFile(const TClassInfo& formatClass, TCustomPloPanel& panel, const QString& fileName,
                                  int width, int height) {
  // One-shot export with a fresh format instance that is freed on return; a width or height of 0
  // means the panel's side.
  const std::unique_ptr<TPloExportFormat> format = TPloExportFormats::Create(formatClass);
  format->SetPanel(&panel);
  format->SetWidth(width);
  format->SetHeight(height);
  format->SaveToFile(fileName);
}

// ---- pictures of pixels ----------------------------------------------------------------------

PLO_PUBLISH(TRasterExportFormat, TPloExportFormat, table) {
  table.Integer("DPI", &TRasterExportFormat::DPI, &TRasterExportFormat::SetDPI, 0).Range(0, TRasterExportFormat::MaxDPI);
}

// Each raster format owns its filter list, made with it.
TRasterExportFormat::TRasterExportFormat() : FFilters(std::make_unique<TFilterItems>(this)) {}
TRasterExportFormat::~TRasterExportFormat() = default;

void TRasterExportFormat::SetDPI(int value) { FDPI = CheckedInteger("DPI", value); }

std::unique_ptr<TBitmap> TRasterExportFormat::CreateBitmap() {
  TCustomPloPanel& panel = CheckedPanel();
  const TSize size = ExportSize();
  const TRect rect = PictureRect();
  // Drawn at the scaled rectangle from PictureRect.
  std::unique_ptr<TBitmap> bitmap = CreatePanelBitmap(panel, clDefault, rect);
  // Resampled only when the scale changed the pixel size, e.g. 400 by 300 at scale 2 is drawn at
  // 800 by 600; at scale 1 the drawing is used as is.
  if (rect.Width() != size.cx || rect.Height() != size.cy) {
    // Drawn at the scale, resampled back to the size asked for.
    auto resampled = std::make_unique<TBitmap>();
    resampled->SetPixelFormat(pf32bit);
    resampled->SetSize(size.cx, size.cy);
    TGDIPlusCanvas::ResizeBitmap(*bitmap, *resampled);
    bitmap = std::move(resampled);
  }
  // Filters run on the final-size bitmap, after resampling.
  FFilters->ApplyTo(*bitmap);
  // DPI 0 leaves the bitmap's resolution as drawn; otherwise both axes get the same value.
  if (FDPI > 0) {
    bitmap->Image().setDotsPerMeterX(DpiToPixelsPerMeter(FDPI));
    bitmap->Image().setDotsPerMeterY(DpiToPixelsPerMeter(FDPI));
  }
  return bitmap;
}

void TRasterExportFormat::PutOnClipboard() { Clipboard()->Assign(*CreateBitmap()); }

// BMP

PLO_PUBLISH(TBMPExportFormat, TRasterExportFormat, table) {
  table.Enum("PixelFormat", &TBMPExportFormat::PixelFormat, &TBMPExportFormat::SetPixelFormat, pfDevice);
  table.Bool("Monochrome", &TBMPExportFormat::Monochrome, &TBMPExportFormat::SetMonochrome, false);
}

void TBMPExportFormat::SetPixelFormat(TPixelFormat value) {
  // Values outside pfDevice to pf32bit raise and keep the old pixel format.
  if (value < pfDevice || value > pf32bit) RaiseOutOfRange("PixelFormat", value, pfDevice, pf32bit);
  FPixelFormat = value;
}

int TBMPExportFormat::BitsPerPixel() const {
  // Monochrome overrides the pixel format; pfDevice and any other format without a case here write
  // 24 bits.
  if (FMonochrome) return 1;
  switch (FPixelFormat) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit: return 15;
    case pf16bit: return 16;
    case pf32bit: return 32;
    default: return 24;
  }
}

std::optional<int64_t> TBMPExportFormat::KnownFileSize() const {
  const TSize size = ExportSize();
  // Computed from the BMP layout at the export size without drawing, which lets the dialog show an
  // exact size.
  return BMPLayout(size.cx, size.cy, BitsPerPixel()).FileSize;
}

QString TBMPExportFormat::Description() const { return PloConst::PloMsgAsBitmap; }
QString TBMPExportFormat::FileFilter() const { return PloConst::PloMsgBitmapFilter; }

void TBMPExportFormat::WritePicture(TStream& stream) {
  // Encoded at the chosen bit depth with the DPI property.
  WriteBytes(stream, EncodeBMP(CreateBitmap()->Image(), BitsPerPixel(), DPI()));
}

// PNG

PLO_PUBLISH(TPNGExportFormat, TRasterExportFormat, table) {}

QString TPNGExportFormat::Description() const { return PloConst::PloMsgAsPNG; }
QString TPNGExportFormat::FileFilter() const { return PloConst::PloMsgPNGFilter; }

// Quality -1 keeps the PNG writer's default.
void TPNGExportFormat::WritePicture(TStream& stream) { WriteBytes(stream, EncodeImage(CreateBitmap()->Image(), "PNG", -1)); }

// JPEG

PLO_PUBLISH(TJPEGExportFormat, TRasterExportFormat, table) {
  // Quality from 1 to 100, default 95, passed to the JPEG writer.
  table.Integer("Quality", &TJPEGExportFormat::Quality, &TJPEGExportFormat::SetQuality, 95).Range(1, 100);
}

void TJPEGExportFormat::SetQuality(int value) { FQuality = CheckedInteger("Quality", value); }

QString TJPEGExportFormat::Description() const { return PloConst::PloMsgAsJPEG; }
QString TJPEGExportFormat::FileFilter() const { return PloConst::PloMsgJPEGFilter; }

bool TJPEGExportFormat::HandlesExtension(const QString& extension) const {
  // Also accepts "jpeg" besides the format's own extension.
  return TPloExportFormat::HandlesExtension(extension) || extension.compare(u"jpeg", Qt::CaseInsensitive) == 0;
}

void TJPEGExportFormat::WritePicture(TStream& stream) {
  // JPEG has no transparency: the picture goes on white, as it shows in a window.
  WriteBytes(stream, EncodeImage(CreateBitmap()->Image().convertToFormat(QImage::Format_RGB32), "JPEG", FQuality));
}

// ---- vector pictures -------------------------------------------------------------------------

PLO_PUBLISH(TVectorExportFormat, TPloExportFormat, table) {}

std::unique_ptr<TMetafile> TVectorExportFormat::CreateMetafile(bool enhanced) {
  const TSize size = ExportSize();
  // Recorded at the export size only; the scale does not apply to vector pictures.
  return CreatePanelMetafile(CheckedPanel(), enhanced, TRect(0, 0, size.cx, size.cy));
}

// The clipboard gets an enhanced metafile whichever vector format is selected.
void TVectorExportFormat::PutOnClipboard() { Clipboard()->Assign(*CreateMetafile(true)); }

// SVG

PLO_PUBLISH(TSVGExportFormat, TVectorExportFormat, table) {}

QString TSVGExportFormat::Description() const { return PloConst::PloMsgAsSVG; }
QString TSVGExportFormat::FileFilter() const { return PloConst::PloMsgSVGFilter; }

void TSVGExportFormat::WritePicture(TStream& stream) {
  const std::unique_ptr<TMetafile> metafile = CreateMetafile(true);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(QSize(metafile->Width(), metafile->Height()));
  // The view box equals the size, so one SVG unit is one chart pixel.
  svg.setViewBox(QRect(0, 0, metafile->Width(), metafile->Height()));
  ReplayOnto(svg, *metafile, "SVG");
  WriteBytes(stream, bytes);
}

// PDF

PLO_PUBLISH(TPDFExportFormat, TVectorExportFormat, table) {}

QString TPDFExportFormat::Description() const { return PloConst::PloMsgAsPDF; }
QString TPDFExportFormat::FileFilter() const { return PloConst::PloMsgPDFFilter; }

void TPDFExportFormat::WritePicture(TStream& stream) {
  const std::unique_ptr<TMetafile> metafile = CreateMetafile(true);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter pdf(&buffer);
    pdf.setResolution(72);  // one point per chart pixel
    // The page is exactly the picture's size in points, with no margins.
    pdf.setPageSize(QPageSize(QSizeF(metafile->Width(), metafile->Height()), QPageSize::Point));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    ReplayOnto(pdf, *metafile, "PDF");
  }
  // The writer's block has ended here, so the document is complete in the buffer before it is
  // copied.
  WriteBytes(stream, bytes);
}

// EMF and WMF

PLO_PUBLISH(TEMFExportFormat, TVectorExportFormat, table) {
  table.Bool("Enhanced", &TEMFExportFormat::Enhanced, &TEMFExportFormat::SetEnhanced, true);
}

QString TEMFExportFormat::Description() const { return PloConst::PloMsgAsMetafile; }
// Enhanced picks between the two extensions; it is published and defaults to true.
QString TEMFExportFormat::FileExtension() const { return FEnhanced ? QStringLiteral("emf") : QStringLiteral("wmf"); }
QString TEMFExportFormat::FileFilter() const { return PloConst::PloMsgMetafileFilter; }

bool TEMFExportFormat::HandlesExtension(const QString& extension) const {
  return extension.compare(u"emf", Qt::CaseInsensitive) == 0 || extension.compare(u"wmf", Qt::CaseInsensitive) == 0;
}

void TEMFExportFormat::ChooseExtension(const QString& extension) {
  // Only emf or wmf changes Enhanced; any other suffix leaves it as it was.
  if (extension.compare(u"emf", Qt::CaseInsensitive) == 0) FEnhanced = true;
  else if (extension.compare(u"wmf", Qt::CaseInsensitive) == 0) FEnhanced = false;
}

// Writes the metafile in whichever kind Enhanced selects.
void TEMFExportFormat::WritePicture(TStream& stream) { CreateMetafile(FEnhanced)->SaveToStream(stream); }

// ---- the format list -------------------------------------------------------------------------

void TPloExportFormats::Register(const TClassInfo& formatClass) {
  // Only creatable descendants of TPloExportFormat may register; a class already listed is not
  // added twice.
  PloAssert(formatClass.InheritsFrom(TPloExportFormat::StaticClass()) && formatClass.CreateObject(),
            QStringLiteral("%1 is not a creatable picture format").arg(formatClass.Name()));
  auto& classes = FormatClasses();
  if (std::find(classes.begin(), classes.end(), &formatClass) == classes.end()) classes.push_back(&formatClass);
}

// Removes every entry for the class.
void TPloExportFormats::Unregister(const TClassInfo& formatClass) { std::erase(FormatClasses(), &formatClass); }

const std::vector<const TClassInfo*>& TPloExportFormats::Classes() { return FormatClasses(); }

std::unique_ptr<TPloExportFormat> TPloExportFormats::Create(const TClassInfo& formatClass) {
  std::unique_ptr<TPersistent> object = formatClass.CreateObject();
  auto* format = dynamic_cast<TPloExportFormat*>(object.get());
  PloAssert(format != nullptr, QStringLiteral("%1 is not a creatable picture format").arg(formatClass.Name()));
  // Ownership passes from the TPersistent pointer to the returned format only after the cast has
  // been checked.
  object.release();
  return std::unique_ptr<TPloExportFormat>(format);
}

std::unique_ptr<TPloExportFormat> TPloExportFormats::CreateForExtension(const QString& extension) {
  // Tries classes in registration order and returns the first that handles the extension, with its
  // variant set; the others are freed, and null means none matched.
  for (const TClassInfo* formatClass : FormatClasses()) {
    std::unique_ptr<TPloExportFormat> format = Create(*formatClass);
    if (format->HandlesExtension(extension)) {
      format->ChooseExtension(extension);
      return format;
    }
  }
  return nullptr;
}

QString JoinFilters(const std::vector<TPloExportFormat*>& formats) {
  QStringList filters;
  // Numbering starts at 1, and each format records its first entry.
  int counter = 1;
  for (TPloExportFormat* format : formats) {
    format->AssignFilterIndex(counter);
    filters << format->FileFilter();
  }
  return filters.join(QLatin1Char('|'));
}

void RegisterExportFormats() {
  for (const TClassInfo* format : UnitFormats()) {
    // Each format of this unit is registered with the class system and added to the format list.
    RegisterClass(*format);
    TPloExportFormats::Register(*format);
  }
}

void UnregisterExportFormats() {
  // Removes them from the format list only; their class-system registration stays.
  for (const TClassInfo* format : UnitFormats()) TPloExportFormats::Unregister(*format);
}

}  // namespace plo
