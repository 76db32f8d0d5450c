#pragma once
// The speed button: a tool button (QToolButton) that never takes the focus, flat or raised,
// with a glyph drawn from an SVG file or Qt resource, and that can stay down. Buttons of one
// parent with the same non-zero GroupIndex are exclusive: pressing one releases the others.
#include "platform/StdCtrls.h"

#include <QIcon>

#include <vector>

class QToolButton;

namespace plo {

// The icon of an SVG file or Qt resource (":/..."): every size is rendered from the
// drawing itself, so it stays crisp at any device pixel ratio; the disabled mode is the
// drawing in grey at reduced opacity. A path that holds no readable SVG gives a null icon.
QIcon SvgIcon(const QString& path);

class TSpeedButton : public TWidgetControl {
  PLO_CLASS(TSpeedButton)
public:
  explicit TSpeedButton(TComponent* owner);

  // No frame until the mouse is over the button.
  bool Flat() const { return FFlat; }
  void SetFlat(bool value);
  // 0: a plain button that springs back. Otherwise a button that stays down when pressed,
  // and releases the other buttons of its parent with the same GroupIndex.
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int value);
  // Whether pressing the down button of a group releases it (leaving all of the group up).
  // Shared by the group: setting it sets it on every button of the group.
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool value);
  // Only a button with a GroupIndex stays down; setting it from code releases the others.
  bool Down() const { return FDown; }
  void SetDown(bool value);
  // The SVG file or Qt resource the glyph is drawn from; empty for none.
  QString GlyphPath() const { return FGlyphPath; }
  void SetGlyphPath(const QString& value);

  // The buttons of the same parent and the same non-zero GroupIndex, this one included.
  std::vector<TSpeedButton*> GroupButtons() const;

protected:
  QWidget* CreateWidget(QWidget* parentWidget) override;
  void InitializeHandle() override;
  void ApplyCaption() override;

private:
  QToolButton* ToolButton();
  void UpdateWidget();
  void WidgetClicked();
  // Down is set: the others of the group go up.
  void ReleaseOthers();

  bool FFlat = false;
  int FGroupIndex = 0;
  bool FAllowAllUp = false;
  bool FDown = false;
  QString FGlyphPath;
};

void RegisterButtons();

}  // namespace plo
