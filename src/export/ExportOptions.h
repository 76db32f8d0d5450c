#pragma once
// The options panels of the picture formats: the format's own settings as controls, made
// by TPloExportFormat::Options and shown by the export window on its "Options" page. A
// panel reads and writes its format's properties directly (the format is the one place
// they are kept) and redraws its "Preview:" picture after each change.
#include "platform/StdCtrls.h"

namespace plo {

class TFilterEditor;

class TEMFExportFormat;
class TFilterItems;
class TBMPExportFormat;
class TImageFiltered;
class TJPEGExportFormat;
class TPloExportFormat;
class TUpDown;

class TPloFormatOptions : public TCustomPanel {
  PLO_CLASS(TPloFormatOptions)
public:
  ~TPloFormatOptions() override;
  // The picture as the format writes it, at the preview's size.
  TImageFiltered* Preview() const { return FPreview; }
  // Draws the preview again from the format's settings.
  void UpdatePreview();
  // After the user changed one of the format's settings here (the preview is redrawn).
  TNotifyEv OnChange;

  // The preview's size in pixels.
  static constexpr int PreviewWidth = 160, PreviewHeight = 100;

protected:
  // A panel for `format` (not owned; the format owns the panel), with the "Preview:"
  // picture on the right of the settings.
  explicit TPloFormatOptions(TPloExportFormat& format);
  TPloExportFormat& Format() const { return FFormat; }
  // The picture's shape fitted into the preview, in pixels.
  TSize PreviewSize() const;
  // The preview's picture; the base draws the format's file at the preview's size.
  virtual void DrawPreview(TPicture& picture);
  // After the user changed a setting: the controls follow the format, then the preview,
  // then OnChange fires.
  void SettingChanged();
  // Sets the controls from the format's settings (enabling included).
  virtual void ReadSettings() {}

private:
  TPloExportFormat& FFormat;
  TLabel* FPreviewCaption = nullptr;
  TImageFiltered* FPreview = nullptr;
};

// "&Colors:" (the bits per pixel), "&Monochrome" (which disables the colour list),
// "&DPI:" and "&Filters..." (the chain applied to the picture).
class TBMPOptions : public TPloFormatOptions {
  PLO_CLASS(TBMPOptions)
public:
  explicit TBMPOptions(TBMPExportFormat& format);
  TComboBox* Colors() const { return FColors; }
  TCheckBox* Monochrome() const { return FMonochrome; }
  TEdit* DPI() const { return FDPI; }
  TButton* FiltersButton() const { return FFilters; }

protected:
  void ReadSettings() override;

private:
  TBMPExportFormat& Bitmap() const;
  TComboBox* FColors = nullptr;
  TCheckBox* FMonochrome = nullptr;
  TEdit* FDPI = nullptr;
  TUpDown* FDPIUpDown = nullptr;
  TButton* FFilters = nullptr;
};

// "&Enhanced": an enhanced metafile, else an old-style one.
class TEMFOptions : public TPloFormatOptions {
  PLO_CLASS(TEMFOptions)
public:
  explicit TEMFOptions(TEMFExportFormat& format);
  TCheckBox* Enhanced() const { return FEnhanced; }

protected:
  void DrawPreview(TPicture& picture) override;
  void ReadSettings() override;

private:
  TEMFExportFormat& Metafile() const;
  TCheckBox* FEnhanced = nullptr;
};

// "&Quality:" from 1 (smallest file) to 100 (best picture).
class TJPEGOptions : public TPloFormatOptions {
  PLO_CLASS(TJPEGOptions)
public:
  explicit TJPEGOptions(TJPEGExportFormat& format);
  TEdit* Quality() const { return FQuality; }

protected:
  void ReadSettings() override;

private:
  TJPEGExportFormat& Jpeg() const;
  TEdit* FQuality = nullptr;
  TUpDown* FQualityUpDown = nullptr;
};

// A window that edits a chain of image filters in place: adds a filter of any registered
// class, removes one, moves one up or down. The controls are public for tests.
class TFilterChainEditor : public TForm {
  PLO_CLASS(TFilterChainEditor)
public:
  TFilterChainEditor(TComponent* owner, TFilterItems& chain);

  TComboBox* Chain = nullptr;  // the chain's filters in order
  TComboBox* NewFilter = nullptr;  // the registered filter classes
  TButton* AddButton = nullptr;
  TButton* RemoveButton = nullptr;
  TButton* UpButton = nullptr;
  TButton* DownButton = nullptr;
  TButton* CloseButton = nullptr;
  // The selected filter's settings, written to it as the user changes them.
  TFilterEditor* Settings = nullptr;
  // Whether the chain or one of its filters was changed since the window was made.
  bool ChainChanged() const { return FChanged; }

private:
  // Lists the chain again and selects `selected`; enables the buttons that apply and shows
  // the selected filter's settings, the window growing or shrinking with them.
  void ShowChain(int selected);
  void Move(int by);
  TFilterItems& FChain;
  bool FChanged = false;
};

// Shows a TFilterChainEditor modally; true when the chain was changed.
bool EditFilterChain(TFilterItems& chain);

// The "&Colors:" entries, in the order of TPixelFormat from pfDevice to pf32bit.
const QStringList& BitmapColorChoices();

}  // namespace plo
