#pragma once
// Picture formats a panel is exported in. Each format is a class registered in one global
// list (TPloExportFormats); an instance is made for a panel, given a size and a scale, and
// writes the panel's picture to a stream, a file or the clipboard.
//
// File-dialog filters are written as "Description (*.ext)|*.ext", entries joined by "|";
// a format's filter index is the 1-based position of its first entry in the filter that
// joins every registered format's (the file dialogs' own numbering).
#include "filters/Filters.h"
#include "platform/Component.h"
#include "platform/Graphics.h"

#include <memory>
#include <optional>
#include <vector>

namespace plo {

class TCustomPloPanel;
class TMetafile;
class TPloFormatOptions;
class TStream;

// A format used without its panel.
class EExportError : public Exception { using Exception::Exception; };

class TPloExportFormat : public TPersistent {
  PLO_CLASS(TPloExportFormat)
public:
  ~TPloExportFormat() override;

  // The panel whose picture is written; it must outlive its use by the format.
  TCustomPloPanel* Panel() const { return FPanel; }
  void SetPanel(TCustomPloPanel* panel) { FPanel = panel; }
  // The picture's size in pixels; 0 follows the panel's width or height at each export.
  // Negative sizes raise EPropertyError.
  // The longest side a format takes, in pixels.
  static constexpr int MaxSide = 100000;
  int Width() const { return FWidth; }
  void SetWidth(int value);
  int Height() const { return FHeight; }
  void SetHeight(int value);
  // Raster formats draw the panel at Scale times the size and resample the drawing back
  // to it (supersampling); a value <= 0 counts as 1. Vector formats ignore it.
  float Scale() const { return FScale; }
  void SetScale(float value) { FScale = value; }

  // The size written: Width and Height, each 0 replaced by the panel's.
  TSize ExportSize() const;
  // The rectangle the panel is drawn into: (0, 0, Round(width × scale), Round(height ×
  // scale)) of ExportSize and the effective scale. Raises EInvalidGraphic when that is
  // more pixels than a bitmap holds.
  TRect PictureRect() const;

  // ---- file dialogs
  virtual QString Description() const = 0;  // "as &Bitmap"
  virtual QString FileExtension() const = 0;  // without the dot
  virtual QString FileFilter() const = 0;
  // How many entries FileFilter has.
  virtual int FilterCount() const { return 1; }
  int FilterIndex() const { return FFilterIndex; }
  // Takes `counter` as the format's filter index and advances it past the format's entries.
  void AssignFilterIndex(int& counter);
  // Whether the filter entry `index` (1-based, of the joined filter) is one of this format's.
  bool WantsFilterIndex(int index) const { return index >= FFilterIndex && index < FFilterIndex + FilterCount(); }
  // The user picked the filter entry `index` (one of this format's) in a save dialog.
  virtual void ChooseFilterIndex(int /*index*/) {}
  // Whether a file with this extension (no dot, any case) is written by this format.
  virtual bool HandlesExtension(const QString& extension) const;
  // Picks the variant that writes files with this extension (SaveToFile does, with the
  // file's); other extensions change nothing.
  virtual void ChooseExtension(const QString& /*extension*/) {}

  // The format's options panel: its own settings as controls (owned by the format), made
  // on the first call with `create`; null for a format without settings of its own.
  TPloFormatOptions* Options(bool create = true);

  // ---- writing. Each raises EExportError without a panel (PloMsgExportNoPanel).
  void SaveToStream(TStream& stream);
  // Writes the whole picture first, then creates (or truncates) the file: an error leaves
  // the file as it was. The file's extension picks the variant first (ChooseExtension).
  void SaveToFile(const QString& fileName);
  // The picture as the format would write it, in memory.
  QByteArray SaveToBytes();
  // The size of the file the format writes when it follows from the settings alone (no
  // drawing needed), else none.
  virtual std::optional<int64_t> KnownFileSize() const { return std::nullopt; }
  void CopyToClipboard();

  // A format of `formatClass` for the panel at the given size (0: the panel's), saved to
  // the file.
  static void SaveToFile(const TClassInfo& formatClass, TCustomPloPanel& panel, const QString& fileName, int width = 0,
                         int height = 0);

protected:
  TPloExportFormat();
  // Checked calls only: a panel is set and PictureRect is valid.
  virtual void WritePicture(TStream& stream) = 0;
  virtual void PutOnClipboard() = 0;
  virtual std::unique_ptr<TPloFormatOptions> CreateOptions();
  // The panel; raises EExportError when none is set.
  TCustomPloPanel& CheckedPanel() const;

private:
  TCustomPloPanel* FPanel = nullptr;
  std::unique_ptr<TPloFormatOptions> FOptions;
  int FWidth = 0;
  int FHeight = 0;
  float FScale = 1.0f;
  int FFilterIndex = 0;
};

// A picture of pixels: the panel drawn into a 32-bit bitmap (supersampled when Scale is
// not 1), then the filter chain, then written by the format (which reduces the colours
// when it writes fewer bits).
class TRasterExportFormat : public TPloExportFormat {
  PLO_CLASS(TRasterExportFormat)
public:
  ~TRasterExportFormat() override;
  // Resolution stored in the file, 0 to 3000 dots per inch (0 leaves the writer's
  // default). Other values raise EPropertyError and keep the one set.
  int DPI() const { return FDPI; }
  void SetDPI(int value);
  static constexpr int MaxDPI = 3000;
  // Filters applied in order to the finished bitmap.
  TFilterItems& Filters() { return *FFilters; }
  const TFilterItems& Filters() const { return *FFilters; }
  // The finished bitmap, as it is written.
  std::unique_ptr<TBitmap> CreateBitmap();

protected:
  TRasterExportFormat();
  void PutOnClipboard() override;

private:
  int FDPI = 0;
  std::unique_ptr<TFilterItems> FFilters;
};

class TBMPExportFormat : public TRasterExportFormat {
  PLO_CLASS(TBMPExportFormat)
public:
  TBMPExportFormat() = default;
  // "&Colors:": pfDevice, or 1, 4, 8, 15, 16, 24 and 32 bits per pixel.
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TPixelFormat value);
  // Two colours, whatever PixelFormat says.
  bool Monochrome() const { return FMonochrome; }
  void SetMonochrome(bool value) { FMonochrome = value; }
  // The bits per pixel written: 1 when monochrome, else those of PixelFormat, with 24
  // for pfDevice (as the panel's own bitmap files).
  int BitsPerPixel() const;
  std::optional<int64_t> KnownFileSize() const override;

  QString Description() const override;
  QString FileExtension() const override { return QStringLiteral("bmp"); }
  QString FileFilter() const override;

protected:
  void WritePicture(TStream& stream) override;
  std::unique_ptr<TPloFormatOptions> CreateOptions() override;

private:
  TPixelFormat FPixelFormat = pfDevice;
  bool FMonochrome = false;
};

class TPNGExportFormat : public TRasterExportFormat {
  PLO_CLASS(TPNGExportFormat)
public:
  TPNGExportFormat() = default;
  QString Description() const override;
  QString FileExtension() const override { return QStringLiteral("png"); }
  QString FileFilter() const override;

protected:
  void WritePicture(TStream& stream) override;
};

class TJPEGExportFormat : public TRasterExportFormat {
  PLO_CLASS(TJPEGExportFormat)
public:
  TJPEGExportFormat() = default;
  // 1 (smallest file) to 100 (best picture); others raise EPropertyError.
  int Quality() const { return FQuality; }
  void SetQuality(int value);
  QString Description() const override;
  QString FileExtension() const override { return QStringLiteral("jpg"); }
  QString FileFilter() const override;
  bool HandlesExtension(const QString& extension) const override;

protected:
  void WritePicture(TStream& stream) override;
  std::unique_ptr<TPloFormatOptions> CreateOptions() override;

private:
  int FQuality = 95;
};

// Vector pictures replay the panel's recorded drawing (a metafile of Width × Height).
class TVectorExportFormat : public TPloExportFormat {
  PLO_CLASS(TVectorExportFormat)
protected:
  TVectorExportFormat() = default;
  std::unique_ptr<TMetafile> CreateMetafile(bool enhanced);
  // The recording as SVG data and its image.
  void PutOnClipboard() override;
};

class TSVGExportFormat : public TVectorExportFormat {
  PLO_CLASS(TSVGExportFormat)
public:
  TSVGExportFormat() = default;
  QString Description() const override;
  QString FileExtension() const override { return QStringLiteral("svg"); }
  QString FileFilter() const override;

protected:
  void WritePicture(TStream& stream) override;
};

// One page the picture's size, one point per pixel.
class TPDFExportFormat : public TVectorExportFormat {
  PLO_CLASS(TPDFExportFormat)
public:
  TPDFExportFormat() = default;
  QString Description() const override;
  QString FileExtension() const override { return QStringLiteral("pdf"); }
  QString FileFilter() const override;

protected:
  void WritePicture(TStream& stream) override;
};

// Enhanced (.emf) or old-style (.wmf) metafiles: two filter entries, in that order.
class TEMFExportFormat : public TVectorExportFormat {
  PLO_CLASS(TEMFExportFormat)
public:
  TEMFExportFormat() = default;
  bool Enhanced() const { return FEnhanced; }
  void SetEnhanced(bool value) { FEnhanced = value; }
  QString Description() const override;
  QString FileExtension() const override;
  QString FileFilter() const override;
  int FilterCount() const override { return 2; }
  void ChooseFilterIndex(int index) override { FEnhanced = index == FilterIndex(); }
  bool HandlesExtension(const QString& extension) const override;
  void ChooseExtension(const QString& extension) override;

protected:
  void WritePicture(TStream& stream) override;
  std::unique_ptr<TPloFormatOptions> CreateOptions() override;

private:
  bool FEnhanced = true;
};

// The global list of picture format classes, in the order they were registered.
class TPloExportFormats {
public:
  // Adds a class (derived from TPloExportFormat and creatable) once.
  static void Register(const TClassInfo& formatClass);
  static void Unregister(const TClassInfo& formatClass);
  static const std::vector<const TClassInfo*>& Classes();
  // A new instance of a registered class.
  static std::unique_ptr<TPloExportFormat> Create(const TClassInfo& formatClass);
  // An instance of the first registered class that writes files with this extension (no
  // dot, any case), its variant chosen for it; null when none does.
  static std::unique_ptr<TPloExportFormat> CreateForExtension(const QString& extension);
};

// Every format's filter joined in `formats`' order, each format given its filter index.
QString JoinFilters(const std::vector<TPloExportFormat*>& formats);

// Registers the picture formats of this unit in the class registry and the format list.
void RegisterExportFormats();
void UnregisterExportFormats();

}  // namespace plo
