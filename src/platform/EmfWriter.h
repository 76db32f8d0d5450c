#pragma once
// A paint device whose drawing becomes a metafile file, written record by record through
// libUEMF: enhanced (EMF: 32-bit coordinates, UTF-16 text, clipping regions) or old-style
// (WMF with its placeable header: 16-bit coordinates, Latin-1 text, clipping rectangles).
//
// One logical unit is one device pixel at `Dpi` dots per inch; the painter's transform is
// applied to every coordinate before it is written. What the formats cannot hold is
// approximated: colours are written opaque (a fully transparent pen or brush draws
// nothing), images with transparency are flattened onto white, gradients reach the device
// as the image Qt renders of the filled area and picture brushes are written the same way,
// the dense fill patterns are written solid, and an old-style clip is the bounding
// rectangle of the clip region.
#include <QByteArray>
#include <QPaintDevice>
#include <QSize>

#include <memory>

namespace plo {

class TEmfPaintEngine;

class TEmfWriter : public QPaintDevice {
public:
  enum class TKind { Enhanced, OldStyle };
  static constexpr int Dpi = 96;

  // A picture of `size` pixels (at least 1 x 1).
  TEmfWriter(QSize size, TKind kind);
  ~TEmfWriter() override;

  QPaintEngine* paintEngine() const override;
  // The whole file, once a painter has ended on the device. Raises EInvalidGraphic when
  // a record could not be written (the file would be incomplete).
  QByteArray Data() const;

protected:
  int metric(PaintDeviceMetric metric) const override;

private:
  QSize FSize;
  std::unique_ptr<TEmfPaintEngine> FEngine;
};

}  // namespace plo
