#pragma once
// The common controls: the up-down (two arrow buttons stepping a position, optionally kept
// in an edit field), the track bar (QSlider) and the page control (QTabWidget) with its tab
// sheets. Like the standard controls, events fire from the user's input only: setting a
// property from code changes the widget without an event.
#include "platform/StdCtrls.h"

#include <vector>

class QAbstractButton;
class QSlider;
class QTabWidget;

namespace plo {

// ---- TUpDown -----------------------------------------------------------------------------

PLO_ENUM(TUDOrientation, udHorizontal, udVertical)
// btNext raises the position (the up or right arrow), btPrev lowers it.
PLO_ENUM(TUDBtnType, btNext, btPrev)
// Sender, the position the arrow would set, AllowChange (false keeps the position).
using TUDChangingEvent = TEvent<TPersistent*, int, bool&>;

// Two small arrow buttons that step Position by Increment between Min and Max. With an
// Associate, the edit field shows Position: its Text follows every change of Position, and
// a number typed into it moves Position (pulled into Min..Max; the typed text stays as it
// is until the next step). An arrow press first asks OnChanging, then moves Position, then
// OnClick fires (also when Position was already at its end).
class TUpDown : public TWidgetControl {
  PLO_CLASS(TUpDown)
public:
  explicit TUpDown(TComponent* owner);
  ~TUpDown() override;

  // Min is never above Max: setting one beyond the other moves the other along.
  int Min() const { return FMin; }
  void SetMin(int value);
  int Max() const { return FMax; }
  void SetMax(int value);
  // Pulled into Min..Max.
  int Position() const { return FPosition; }
  void SetPosition(int value);
  int Increment() const { return FIncrement; }
  void SetIncrement(int value);
  TUDOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TUDOrientation value);
  TEdit* Associate() const { return FAssociate; }
  void SetAssociate(TEdit* value);

  // The arrow button of each direction (created with the window), for focus and tests.
  QAbstractButton* ArrowButton(TUDBtnType button);

  TUDChangingEvent OnChanging;

  void Notification(TComponent* component, TOperation operation) override;

protected:
  QWidget* CreateWidget(QWidget* parentWidget) override;
  void InitializeHandle() override;
  void BoundsChanged() override;

private:
  void ArrowPressed(TUDBtnType button);
  void PlaceButtons();
  // Sets Position pulled into Min..Max and shows it in the associate.
  void MovePosition(int value);
  void UpdateAssociate();
  void AssociateTextChanged();

  int FMin = 0;
  int FMax = 100;
  int FPosition = 0;
  int FIncrement = 1;
  TUDOrientation FOrientation = udVertical;
  TEdit* FAssociate = nullptr;
  bool FUpdatingAssociate = false;
  QPointer<QAbstractButton> FNextButton;  // live with the window
  QPointer<QAbstractButton> FPrevButton;
};

// ---- TTrackBar ---------------------------------------------------------------------------

PLO_ENUM(TTrackBarOrientation, trHorizontal, trVertical)

// A slider with tick marks every Frequency positions. The arrow keys step Position by
// LineSize, Page Up and Page Down by PageSize; each move by the user fires OnChange.
class TTrackBar : public TWidgetControl {
  PLO_CLASS(TTrackBar)
public:
  explicit TTrackBar(TComponent* owner);

  // Min is never above Max: setting one beyond the other moves the other along.
  int Min() const { return FMin; }
  void SetMin(int value);
  int Max() const { return FMax; }
  void SetMax(int value);
  // Pulled into Min..Max.
  int Position() const { return FPosition; }
  void SetPosition(int value);
  // Positions between two tick marks; 0 shows none.
  int Frequency() const { return FFrequency; }
  void SetFrequency(int value);
  // At least 1.
  int LineSize() const { return FLineSize; }
  void SetLineSize(int value);
  int PageSize() const { return FPageSize; }
  void SetPageSize(int value);
  TTrackBarOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TTrackBarOrientation value);

  TNotifyEv OnChange;
  virtual void Change();

protected:
  QWidget* CreateWidget(QWidget* parentWidget) override;
  void InitializeHandle() override;

private:
  QSlider* Slider();
  void UpdateWidget();
  void WidgetValueChanged(int value);

  int FMin = 0;
  int FMax = 10;
  int FPosition = 0;
  int FFrequency = 1;
  int FLineSize = 1;
  int FPageSize = 2;
  TTrackBarOrientation FOrientation = trHorizontal;
  bool FUpdatingWidget = false;
};

// ---- TPageControl / TTabSheet ------------------------------------------------------------

class TPageControl;

// One page of a page control: a parent for the controls shown while its tab is chosen.
// Caption is the tab's text; TabVisible false hides the tab (the page stays a page). While
// the page control's window exists, the page's bounds are its area, which the page control
// lays out.
class TTabSheet : public TWinControl {
  PLO_CLASS(TTabSheet)
public:
  explicit TTabSheet(TComponent* owner);

  // The page control this sheet is a page of (its parent), or null.
  TPageControl* PageControl() const;
  void SetPageControl(TPageControl* value);
  // Position among the page control's pages; -1 without one.
  int PageIndex() const;
  bool TabVisible() const { return FTabVisible; }
  void SetTabVisible(bool value);

  void SetBounds(int left, int top, int width, int height) override;

protected:
  void InitializeHandle() override;
  void CaptionChanged() override;
  // The page control shows and hides its pages.
  void VisibleChanged() override {}

private:
  bool FTabVisible = true;
};

// Pages on top of each other with a row of tabs: a click on a tab shows its page, makes it
// ActivePage, then OnChange fires.
class TPageControl : public TWidgetControl {
  PLO_CLASS(TPageControl)
public:
  explicit TPageControl(TComponent* owner);
  ~TPageControl() override;

  int PageCount() const { return int(FPages.size()); }
  // Raises the list-index error outside 0 .. PageCount-1.
  TTabSheet* Pages(int index) const;
  // The page shown; null for none. A sheet that is no page of this control, or whose tab
  // is hidden, is refused and changes nothing. When the active page, or its tab, goes
  // while the window exists, the page shown instead becomes active (without OnChange).
  TTabSheet* ActivePage() const { return FActivePage; }
  void SetActivePage(TTabSheet* page);
  // The active page's index, -1 for none; an index outside the pages leaves none active.
  int ActivePageIndex() const;
  void SetActivePageIndex(int value);

  TNotifyEv OnChange;
  virtual void Change();

protected:
  friend class TTabSheet;
  QWidget* CreateWidget(QWidget* parentWidget) override;
  void InsertControl(TControl* control) override;
  void RemoveControl(TControl* control) override;
  // Puts a sheet's window in the tab widget, at its place among the pages, and shows its
  // caption, tab visibility and whether it is active. Nothing when it is there already.
  void AttachSheet(TTabSheet* sheet);
  void UpdateTab(TTabSheet* sheet);

private:
  QTabWidget* Tabs();
  void ShowActivePage();
  // The active page or its tab went: the page Qt shows instead becomes the active one.
  void AdoptShownPage();
  void WidgetCurrentChanged(int index);

  std::vector<TTabSheet*> FPages;
  TTabSheet* FActivePage = nullptr;
  bool FUpdatingWidget = false;
};

void RegisterComCtrls();

}  // namespace plo
