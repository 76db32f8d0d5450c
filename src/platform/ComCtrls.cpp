/*
 * Three common controls built on Qt widgets: an up-down pair of arrow buttons that steps an
 * integer Position between Min and Max and can mirror it into a TEdit, a track bar over a QSlider,
 * and a page control over a QTabWidget whose pages are TTabSheet children. Each control keeps its
 * fields as the truth and pushes them into the widget, raising an updating flag around each push
 * so that the signals Qt sends back are not taken for the user's doing. For the track bar and the
 * page control, OnChange fires only from the widget's signal, never when Position or ActivePage is
 * set from code. A sheet's window becomes a tab when the sheet's window is created or the sheet is
 * inserted with both windows present, placed in the order of the page list.
 */
#include "platform/ComCtrls.h"

#include "platform/NativeWidget.h"
#include "platform/PlatformConsts.h"

#include <QSlider>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>

namespace plo {

// ---- TUpDown -----------------------------------------------------------------------------

TUpDown::TUpDown(TComponent* owner) : TWidgetControl(owner) { SetBounds(0, 0, 17, 25); }

TUpDown::~TUpDown() {
  // Detaching first clears the edit's TextFollower, which captures this control, and removes the
  // free notification before the control goes.
  SetAssociate(nullptr);
  DestroyHandle();
}

QWidget* TUpDown::CreateWidget(QWidget* parentWidget) {
  // A plain frame holds the two arrow buttons; PlaceButtons lays them out once the frame's bounds
  // are known.
  auto* frame = new TNativeWidget<QWidget>(this, parentWidget);
  auto makeButton = [&](TUDBtnType type) {
    auto* button = new QToolButton(frame);
    button->setFocusPolicy(Qt::NoFocus);
    // Held down, an arrow steps again and again, like a key held down.
    button->setAutoRepeat(true);
    QObject::connect(button, &QToolButton::clicked, frame,
                     [this, type] { ProtectedCall(this, [&] { ArrowPressed(type); }); });
    button->show();
    return button;
  };
  FNextButton = makeButton(btNext);
  FPrevButton = makeButton(btPrev);
  return frame;
}

void TUpDown::InitializeHandle() {
  TWidgetControl::InitializeHandle();
  PlaceButtons();
}

void TUpDown::BoundsChanged() {
  TWidgetControl::BoundsChanged();
  PlaceButtons();
}

void TUpDown::PlaceButtons() {
  // Does nothing until CreateWidget has made both buttons, since the bounds can change before any
  // window exists.
  if (!FNextButton || !FPrevButton) return;
  auto* next = static_cast<QToolButton*>(FNextButton.data());
  auto* prev = static_cast<QToolButton*>(FPrevButton.data());
  // Vertical: the up arrow in the top half; horizontal: the right arrow in the right half.
  // An odd pixel goes to the second half.
  if (FOrientation == udVertical) {
    // For example, a height of 25 gives the up arrow rows 0 to 11 and the down arrow the 13 rows
    // from 12.
    const int half = Height() / 2;
    next->setArrowType(Qt::UpArrow);
    prev->setArrowType(Qt::DownArrow);
    next->setGeometry(0, 0, Width(), half);
    prev->setGeometry(0, half, Width(), Height() - half);
  } else {
    const int half = Width() / 2;
    prev->setArrowType(Qt::LeftArrow);
    next->setArrowType(Qt::RightArrow);
    prev->setGeometry(0, 0, half, Height());
    next->setGeometry(half, 0, Width() - half, Height());
  }
}

QAbstractButton* TUpDown::ArrowButton(TUDBtnType button) {
  // Creates the window if needed, so the buttons exist before one is returned.
  HandleNeeded();
  return button == btNext ? FNextButton.data() : FPrevButton.data();
}

void TUpDown::SetMin(int value) {
  FMin = CheckedInteger("Min", value);
  // Max is raised to keep Min <= Max: with Max 100, setting Min to 150 makes Max 150 and moves
  // Position up to 150.
  FMax = std::max(FMax, FMin);
  MovePosition(FPosition);
}

void TUpDown::SetMax(int value) {
  FMax = CheckedInteger("Max", value);
  // Min is lowered to keep Min <= Max, and Position is clamped into the new range.
  FMin = std::min(FMin, FMax);
  MovePosition(FPosition);
}

void TUpDown::SetPosition(int value) { MovePosition(CheckedInteger("Position", value)); }

void TUpDown::SetIncrement(int value) { FIncrement = CheckedInteger("Increment", value); }

void TUpDown::SetOrientation(TUDOrientation value) {
  if (value == FOrientation) return;
  FOrientation = value;
  PlaceButtons();
}

void TUpDown::MovePosition(int value) {
  // Every change of Position is clamped here and written to the associated edit.
  FPosition = std::clamp(value, FMin, FMax);
  UpdateAssociate();
}

void TUpDown::ArrowPressed(TUDBtnType button) {
  // In 64 bits: a position near the end of the int plus an increment does not wrap.
  const int64_t step = button == btNext ? FIncrement : -int64_t(FIncrement);
  // With FPosition at INT_MAX - 1 and an increment of 5, the 64-bit sum is clamped to FMax instead
  // of wrapping to a negative value.
  const int next = int(std::clamp<int64_t>(FPosition + step, FMin, FMax));
  if (next != FPosition) {
    bool allow = true;
    // The handler can veto the step by clearing allow. At a limit, where the position would not
    // move, it is not called at all.
    OnChanging(this, next, allow);
    if (allow) MovePosition(next);
  }
  // Fires on every press, even when the step was vetoed or the position was already at a limit.
  Click();
}

void TUpDown::SetAssociate(TEdit* value) {
  if (value == FAssociate) return;
  if (FAssociate) {
    FAssociate->TextFollower = nullptr;
    // The old edit no longer reports its text or notifies this control when it is freed.
    FAssociate->RemoveFreeNotification(this);
  }
  FAssociate = value;
  if (!FAssociate) return;
  // Asks to be told when the edit is freed, so Notification can clear the pointer before it
  // dangles.
  FAssociate->FreeNotification(this);
  // Every change of the edit's text comes back through AssociateTextChanged.
  FAssociate->TextFollower = [this] { AssociateTextChanged(); };
  UpdateAssociate();
}

void TUpDown::Notification(TComponent* component, TOperation operation) {
  TWidgetControl::Notification(component, operation);
  if (operation == opRemove && component == FAssociate) FAssociate = nullptr;
}

void TUpDown::UpdateAssociate() {
  if (!FAssociate) return;
  const QString text = QString::number(FPosition);
  // Equal text is not written again, which spares the edit a needless change.
  if (FAssociate->Text() == text) return;
  // Raised so the edit's text change, reported back through TextFollower, does not set the
  // position again from the text written here. It is lowered on every path, including a throw.
  FUpdatingAssociate = true;
  try {
    FAssociate->SetText(text);
  } catch (...) {
    FUpdatingAssociate = false;
    throw;
  }
  FUpdatingAssociate = false;
}

void TUpDown::AssociateTextChanged() {
  if (FUpdatingAssociate) return;
  bool ok = false;
  // Parsed as 64 bits so long digit strings still clamp: "  250 " with Max 100 gives 100. The
  // position is set directly, without OnChanging and without rewriting the edit's text.
  const qlonglong typed = FAssociate->Text().trimmed().toLongLong(&ok);
  // Text that is no number leaves the position where it is.
  if (ok) FPosition = int(std::clamp<qlonglong>(typed, FMin, FMax));
}

PLO_PUBLISH(TUpDown, TWidgetControl, table) {
  using U = TUpDown;
  table.DefaultCopied(false);
  table.Integer("Width", &TControl::Width, &TControl::SetWidth, 17);
  table.Integer("Height", &TControl::Height, &TControl::SetHeight, 25);
  table.Component("Associate", &U::Associate, &U::SetAssociate);
  table.Integer("Increment", &U::Increment, &U::SetIncrement, 1).Range(-IndexPropertyLimit, IndexPropertyLimit);
  // Min and Max before Position, which they bound.
  table.Integer("Min", &U::Min, &U::SetMin, 0).Range(-IndexPropertyLimit, IndexPropertyLimit);
  table.Integer("Max", &U::Max, &U::SetMax, 100).Range(-IndexPropertyLimit, IndexPropertyLimit);
  table.Enum("Orientation", &U::Orientation, &U::SetOrientation, udVertical);
  table.Integer("Position", &U::Position, &U::SetPosition, 0).Range(-IndexPropertyLimit, IndexPropertyLimit);
  table.Event("OnChanging", &U::OnChanging);
}

// ---- TTrackBar ---------------------------------------------------------------------------

TTrackBar::TTrackBar(TComponent* owner) : TWidgetControl(owner) {
  SetBounds(0, 0, 150, 45);
  SetTabStop(true);
}

QSlider* TTrackBar::Slider() { return static_cast<QSlider*>(Handle()); }

QWidget* TTrackBar::CreateWidget(QWidget* parentWidget) {
  auto* slider = new TNativeWidget<QSlider>(this, parentWidget);
  QObject::connect(slider, &QSlider::valueChanged, slider,
                   [this](int value) { ProtectedCall(this, [&] { WidgetValueChanged(value); }); });
  return slider;
}

void TTrackBar::InitializeHandle() {
  TWidgetControl::InitializeHandle();
  UpdateWidget();
}

void TTrackBar::UpdateWidget() {
  if (!HandleAllocated()) return;
  QSlider* slider = Slider();
  FUpdatingWidget = true;
  // Range before value, so a position inside the new range is not first clamped to the old one.
  slider->setOrientation(FOrientation == trHorizontal ? Qt::Horizontal : Qt::Vertical);
  slider->setRange(FMin, FMax);
  slider->setValue(FPosition);
  slider->setSingleStep(FLineSize);
  slider->setPageStep(FPageSize);
  // Below a horizontal slider, right of a vertical one (the same Qt value).
  slider->setTickPosition(FFrequency > 0 ? QSlider::TicksBelow : QSlider::NoTicks);
  slider->setTickInterval(FFrequency);
  FUpdatingWidget = false;
}

void TTrackBar::SetMin(int value) {
  FMin = CheckedInteger("Min", value);
  FMax = std::max(FMax, FMin);
  FPosition = std::clamp(FPosition, FMin, FMax);
  UpdateWidget();
}

void TTrackBar::SetMax(int value) {
  FMax = CheckedInteger("Max", value);
  FMin = std::min(FMin, FMax);
  FPosition = std::clamp(FPosition, FMin, FMax);
  UpdateWidget();
}

void TTrackBar::SetPosition(int value) {
  FPosition = std::clamp(CheckedInteger("Position", value), FMin, FMax);
  UpdateWidget();
}

void TTrackBar::SetFrequency(int value) {
  // Negative frequencies become 0, that is, no ticks.
  FFrequency = std::max(0, CheckedInteger("Frequency", value));
  UpdateWidget();
}

void TTrackBar::SetLineSize(int value) {
  // At least 1, so the arrow keys always move the slider.
  FLineSize = std::max(1, CheckedInteger("LineSize", value));
  UpdateWidget();
}

void TTrackBar::SetPageSize(int value) {
  FPageSize = std::max(1, CheckedInteger("PageSize", value));
  UpdateWidget();
}

void TTrackBar::SetOrientation(TTrackBarOrientation value) {
  if (value == FOrientation) return;
  FOrientation = value;
  UpdateWidget();
}

void TTrackBar::WidgetValueChanged(int value) {
  // Values the code pushes itself, and repeats of the current value, are not reported as changes.
  if (FUpdatingWidget || value == FPosition) return;
  FPosition = value;
  Change();
}

void TTrackBar::Change() { OnChange(this); }

PLO_PUBLISH(TTrackBar, TWidgetControl, table) {
  using T = TTrackBar;
  table.DefaultCopied(false);
  table.Integer("Width", &TControl::Width, &TControl::SetWidth, 150);
  table.Integer("Height", &TControl::Height, &TControl::SetHeight, 45);
  table.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true);
  table.Integer("Frequency", &T::Frequency, &T::SetFrequency, 1);
  table.Integer("LineSize", &T::LineSize, &T::SetLineSize, 1);
  // Min and Max before Position, which they bound.
  table.Integer("Min", &T::Min, &T::SetMin, 0);
  table.Integer("Max", &T::Max, &T::SetMax, 10);
  table.Enum("Orientation", &T::Orientation, &T::SetOrientation, trHorizontal);
  table.Integer("PageSize", &T::PageSize, &T::SetPageSize, 2);
  table.Integer("Position", &T::Position, &T::SetPosition, 0);
  table.Event("OnChange", &T::OnChange);
}

// ---- TTabSheet ---------------------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) {
  SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
}

// Null when the parent is not a page control, or when there is no parent.
TPageControl* TTabSheet::PageControl() const { return dynamic_cast<TPageControl*>(Parent()); }

void TTabSheet::SetPageControl(TPageControl* value) { SetParent(value); }

int TTabSheet::PageIndex() const {
  const TPageControl* pages = PageControl();
  if (!pages) return -1;
  // The position in the page list, which counts pages whose tab is hidden.
  auto it = std::find(pages->FPages.begin(), pages->FPages.end(), this);
  return it == pages->FPages.end() ? -1 : int(it - pages->FPages.begin());
}

void TTabSheet::SetTabVisible(bool value) {
  if (value == FTabVisible) return;
  FTabVisible = value;
  // Lets the page control show or hide the tab and choose another active page if needed.
  if (TPageControl* pages = PageControl()) pages->UpdateTab(this);
}

void TTabSheet::SetBounds(int left, int top, int width, int height) {
  // In a page control's window the page takes the area the tab widget gives it.
  if (HandleAllocated()) {
    TPageControl* pages = PageControl();
    // Whatever bounds are asked for, the page fills the area QTabWidget gives it; AttachSheet
    // passes zeros on purpose and relies on this.
    if (pages && pages->HandleAllocated() && pages->Tabs()->indexOf(Handle()) >= 0) {
      const QWidget* area = Handle()->parentWidget();
      TWinControl::SetBounds(0, 0, area->width(), area->height());
      return;
    }
  }
  TWinControl::SetBounds(left, top, width, height);
}

void TTabSheet::InitializeHandle() {
  TWinControl::InitializeHandle();
  // The sheet's window now exists and can become a tab.
  if (TPageControl* pages = PageControl()) pages->AttachSheet(this);
}

void TTabSheet::CaptionChanged() {
  TWinControl::CaptionChanged();
  // The tab shows the new caption.
  if (TPageControl* pages = PageControl()) pages->UpdateTab(this);
}

PLO_PUBLISH(TTabSheet, TWinControl, table) {
  table.DefaultCopied(false);
  table.Bool("TabVisible", &TTabSheet::TabVisible, &TTabSheet::SetTabVisible, true);
}

// ---- TPageControl ------------------------------------------------------------------------

namespace {

// The page control's window. Qt reports a change of the current tab also while a tab is
// inserted or removed (a page's window created or deleted); the count of tabs seen after
// the last insertion or removal tells those reports from the user's choice.
class TTabWidget : public TNativeWidget<QTabWidget> {
public:
  using TNativeWidget::TNativeWidget;
  // The count of tabs after the last insertion or removal Qt finished.
  int SettledCount = 0;

protected:
  void tabInserted(int index) override {
    QTabWidget::tabInserted(index);
    // Set after Qt has finished inserting, so a currentChanged reported during the insertion still
    // sees a count different from SettledCount.
    SettledCount = count();
  }
  void tabRemoved(int index) override {
    QTabWidget::tabRemoved(index);
    SettledCount = count();
  }
};

}  // namespace

TPageControl::TPageControl(TComponent* owner) : TWidgetControl(owner) {
  SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
  SetBounds(0, 0, 289, 193);
  SetTabStop(true);
}

TPageControl::~TPageControl() {
  // The pages' windows go before the tab widget: no change of page is reported then.
  FUpdatingWidget = true;
  DestroyHandle();
}

QTabWidget* TPageControl::Tabs() { return static_cast<QTabWidget*>(Handle()); }

QWidget* TPageControl::CreateWidget(QWidget* parentWidget) {
  auto* tabs = new TTabWidget(this, parentWidget);
  QObject::connect(tabs, &QTabWidget::currentChanged, tabs,
                   [this](int index) { ProtectedCall(this, [&] { WidgetCurrentChanged(index); }); });
  return tabs;
}

TTabSheet* TPageControl::Pages(int index) const {
  // Raises EListError for an index outside 0..PageCount()-1.
  if (index < 0 || index >= PageCount()) throw EListError(PlatformConsts::SListIndexError.arg(index));
  return FPages[size_t(index)];
}

void TPageControl::InsertControl(TControl* control) {
  auto* sheet = dynamic_cast<TTabSheet*>(control);
  // Added to the page list before the base call, so any AttachSheet reached during that call finds
  // the sheet's place.
  if (sheet) FPages.push_back(sheet);
  TWidgetControl::InsertControl(control);
  if (!sheet) return;
  if (HandleAllocated() && sheet->HandleAllocated()) AttachSheet(sheet);
  // The first sheet with a visible tab becomes the active page.
  if (!FActivePage && sheet->TabVisible()) SetActivePage(sheet);
}

void TPageControl::RemoveControl(TControl* control) {
  // Compared as controls: a sheet being destroyed is no TTabSheet any more.
  auto it = std::find_if(FPages.begin(), FPages.end(), [&](TTabSheet* p) { return p == control; });
  if (it != FPages.end()) {
    FPages.erase(it);
    // Removing the active page leaves none until AdoptShownPage takes the tab Qt now shows.
    if (FActivePage == control) FActivePage = nullptr;
  }
  // The previous value is kept and restored rather than cleared, because the destructor has
  // already raised the flag and must keep it raised.
  const bool updating = FUpdatingWidget;
  FUpdatingWidget = true;
  try {
    TWidgetControl::RemoveControl(control);
  } catch (...) {
    FUpdatingWidget = updating;
    throw;
  }
  FUpdatingWidget = updating;
  AdoptShownPage();
  ShowActivePage();
}

void TPageControl::AttachSheet(TTabSheet* sheet) {
  QTabWidget* tabs = Tabs();
  QWidget* page = sheet->Handle();
  if (tabs->indexOf(page) < 0) {
    // Its place: after the pages before it that are in the tab widget already.
    int index = 0;
    for (TTabSheet* p : FPages) {
      if (p == sheet) break;
      if (p->HandleAllocated() && tabs->indexOf(p->Handle()) >= 0) ++index;
    }
    const bool updating = FUpdatingWidget;
    FUpdatingWidget = true;
    tabs->insertTab(index, page, sheet->Caption());
    FUpdatingWidget = updating;
    // The zero bounds are replaced by the page area through TTabSheet::SetBounds.
    sheet->SetBounds(0, 0, 0, 0);  // takes the page area
  }
  UpdateTab(sheet);
}

void TPageControl::UpdateTab(TTabSheet* sheet) {
  if (!HandleAllocated() || !sheet->HandleAllocated()) return;
  QTabWidget* tabs = Tabs();
  const int index = tabs->indexOf(sheet->Handle());
  if (index < 0) return;
  tabs->setTabText(index, sheet->Caption());
  // Hiding the active page's tab leaves no active page; AdoptShownPage then takes whichever
  // visible sheet Qt shows.
  if (!sheet->TabVisible() && FActivePage == sheet) FActivePage = nullptr;
  const bool updating = FUpdatingWidget;
  FUpdatingWidget = true;
  tabs->setTabVisible(index, sheet->TabVisible());
  FUpdatingWidget = updating;
  AdoptShownPage();
  ShowActivePage();
}

void TPageControl::AdoptShownPage() {
  if (FActivePage || !HandleAllocated()) return;
  // Only when there is no active page: the page Qt currently shows is taken if it is a sheet whose
  // tab is visible.
  if (auto* shown = dynamic_cast<TTabSheet*>(FindControl(Tabs()->currentWidget())); shown && shown->TabVisible())
    FActivePage = shown;
}

void TPageControl::ShowActivePage() {
  if (!HandleAllocated() || !FActivePage || !FActivePage->HandleAllocated()) return;
  QTabWidget* tabs = Tabs();
  // A sheet whose window is not yet a tab cannot be shown; it is shown once AttachSheet has
  // inserted it.
  if (tabs->indexOf(FActivePage->Handle()) < 0) return;
  const bool updating = FUpdatingWidget;
  FUpdatingWidget = true;
  tabs->setCurrentWidget(FActivePage->Handle());
  FUpdatingWidget = updating;
}

void TPageControl::SetActivePage(TTabSheet* page) {
  // A sheet of another control or with a hidden tab is ignored; null clears the active page.
  if (page && (page->PageControl() != this || !page->TabVisible())) return;
  FActivePage = page;
  ShowActivePage();
}

int TPageControl::ActivePageIndex() const { return FActivePage ? FActivePage->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int value) {
  CheckedInteger("ActivePageIndex", value);
  // An index outside 0..PageCount()-1, such as -1, clears the active page.
  SetActivePage(value >= 0 && value < PageCount() ? FPages[size_t(value)] : nullptr);
}

void TPageControl::WidgetCurrentChanged(int index) {
  auto* tabs = static_cast<TTabWidget*>(Handle());
  // A tab coming or going moves the current tab: that is no choice of the user's.
  if (FUpdatingWidget || tabs->count() != tabs->SettledCount || index < 0) return;
  // A tab whose window maps to no sheet is ignored.
  auto* sheet = dynamic_cast<TTabSheet*>(FindControl(tabs->widget(index)));
  if (!sheet || sheet == FActivePage) return;
  FActivePage = sheet;
  // The only place the page control fires OnChange: the user chose another tab.
  Change();
}

void TPageControl::Change() { OnChange(this); }

PLO_PUBLISH(TPageControl, TWidgetControl, table) {
  using P = TPageControl;
  table.DefaultCopied(false);
  table.Integer("Width", &TControl::Width, &TControl::SetWidth, 289);
  table.Integer("Height", &TControl::Height, &TControl::SetHeight, 193);
  table.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true);
  table.Component("ActivePage", &P::ActivePage, &P::SetActivePage);
  // The same as ActivePage, by number: not written.
  table.Integer("ActivePageIndex", &P::ActivePageIndex, &P::SetActivePageIndex, -1)
      .Range(-1, IndexPropertyLimit)
      .Stored([](const P&) { return false; });
  table.Event("OnChange", &P::OnChange);
}

void RegisterComCtrls() {
  RegisterClasses({&TUpDown::StaticClass(), &TTrackBar::StaticClass(), &TTabSheet::StaticClass(),
                   &TPageControl::StaticClass()});
}

}  // namespace plo
