#pragma once
// Metafiles: a recorded vector picture (a QPicture in memory) drawn into through a
// TMetafileCanvas, replayed onto any canvas at any size, and saved as an enhanced (EMF) or
// old-style (WMF) metafile file.
#include "platform/Graphics.h"

#include <QPicture>

namespace plo {

class TMetafile : public TGraphic {
  PLO_CLASS(TMetafile)
public:
  TMetafile();
  ~TMetafile() override;

  // The picture's logical size in pixels: the frame that Draw maps onto its rectangle.
  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  void SetWidth(int value) { SetSize(value, FHeight); }
  void SetHeight(int value) { SetSize(FWidth, value); }
  // Negative sizes raise EInvalidGraphic.
  void SetSize(int width, int height);
  // The kind of file SaveToStream writes: EMF when true, else WMF with its placeable header.
  bool Enhanced() const { return FEnhanced; }
  void SetEnhanced(bool value) { FEnhanced = value; }

  // Nothing recorded yet.
  bool Empty() const override { return FPicture.isNull(); }
  void Clear();
  const QPicture& Picture() const { return FPicture; }
  // Replaces the recording (the metafile canvas does this when it is finished).
  void SetPicture(const QPicture& picture);

  // Replays the recording scaled from (0, 0, Width, Height) onto `r`.
  void Draw(TCanvas& canvas, const TRect& r) const override;
  // The picture rendered at its size on a transparent background.
  QImage ToImage() const override;
  // Paints the recording at its size onto `device`, one picture pixel a unit of the
  // device whatever the resolutions of the two. False when the device cannot be painted on.
  bool PlayOnto(QPaintDevice& device) const;
  // SVG text (the clipboard's vector form): Width × Height pixels, the recording's shapes
  // as SVG elements.
  QByteArray SvgData() const;
  // The metafile file of the recording, as Enhanced says. The file is made whole before the
  // first byte is written: a stream that fails raises EWriteError, and a picture that
  // cannot be written EInvalidGraphic before the stream is touched.
  QByteArray FileData() const;
  void SaveToStream(TStream& stream) const override;
  // Reads SVG (rendered into the recording; the size comes from the SVG). Raises
  // EInvalidGraphic for anything else.
  void LoadFromStream(TStream& stream) override;
  void Assign(const TPersistent& source) override;

private:
  QPicture FPicture;
  int FWidth = 0;
  int FHeight = 0;
  bool FEnhanced = true;
};

// A canvas that records into a metafile. The recording replaces the metafile's when the
// canvas is destroyed (or Finish is called); the metafile must outlive it.
class TMetafileCanvas : public TCanvas {
public:
  explicit TMetafileCanvas(TMetafile& metafile);
  ~TMetafileCanvas() override;
  void Finish();

private:
  TMetafile* FMetafile;
  QPicture FRecording;
};

// Registers TMetafile's class.
void RegisterMetafile();

}  // namespace plo
