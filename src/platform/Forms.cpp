/*
 * Puts top-level forms on Qt widgets, runs the event loop through the application object with its
 * exception routing, and keeps the screen's list of forms and its override cursor. A form joins
 * the screen's list when it is constructed and leaves it when destroyed, and the application hears
 * of a dying main form through Notification. Show, ShowModal and Run spin events until a flag or
 * the form's visibility changes, while Close asks CloseQuery and OnClose and Release defers the
 * delete to the event loop. The application and screen objects are allocated once on the heap and
 * never deleted.
 */
#include "platform/Forms.h"

#include "platform/PlatformConsts.h"
#include "platform/Streaming.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace plo {

// ---- TCustomForm -----------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* owner) : TCustomControl(owner) {
  SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csDoubleClicks});
  // A new form stays hidden until Show or ShowModal, which matches the Visible default of false in
  // the published table below.
  SetVisible(false);
  SetBounds(0, 0, 320, 240);
  SetColor(clBtnFace);
  // The form joins the screen's list for Screen->Forms; the destructor takes it out again before
  // its window goes.
  GetScreen().AddForm(this);
}

TCustomForm::~TCustomForm() {
  Destroying();
  GetScreen().RemoveForm(this);
  // A dying main form is reported to the application as removed, which clears MainForm and so ends
  // Run's loop on its next pass.
  if (GetApplication().MainForm() == this) GetApplication().Notification(this, opRemove);
  DestroyHandle();
}

void TCustomForm::Show() {
  // Visibility is set first, and the window state is then applied to the handle; wsNormal needs no
  // extra call.
  SetVisible(true);
  QWidget* w = Handle();
  if (FWindowState == wsMaximized)
    w->showMaximized();
  else if (FWindowState == wsMinimized)
    w->showMinimized();
  w->activateWindow();
}

void TCustomForm::VisibleChanged() {
  const bool showing = Visible();
  if (showing) {
    QWidget* w = Handle();
    // Centring uses the primary screen, or the main form's bounds for poMainFormCenter when there
    // is a main form other than this one. For example, a 1920 × 1080 screen and a 320 × 240 form
    // give Left (1920 - 320) / 2 = 800 and Top (1080 - 240) / 2 = 420.
    if (FPosition == poScreenCenter || FPosition == poMainFormCenter) {
      const TCustomForm* main = GetApplication().MainForm();
      TRect area(0, 0, GetScreen().Width(), GetScreen().Height());
      if (FPosition == poMainFormCenter && main && main != this) area = main->BoundsRect();
      SetBounds(area.Left + (area.Width() - Width()) / 2, area.Top + (area.Height() - Height()) / 2, Width(),
                Height());
    }
    (void)w;
  }
  // The base class runs after the placement, so OnShow and the focus change below see the final
  // bounds.
  TWinControl::VisibleChanged();
  if (showing) {
    DoShow();
    // The remembered control gets the focus only if it can take it now; otherwise the focus stays
    // where the window system put it.
    if (FActiveControl && FActiveControl->CanFocus()) FActiveControl->SetFocus();
  } else {
    DoHide();
  }
}

void TCustomForm::DoShow() { OnShow(this); }
void TCustomForm::DoHide() { OnHide(this); }

TModalResult TCustomForm::ShowModal() {
  // A form that is already modal or already shown cannot be made modal, so nested ShowModal calls
  // on one form raise.
  if (FModal || Visible()) throw EComponentError(PlatformConsts::SCannotShowModal);
  FModalResult = mrNone;
  FModal = true;
  QWidget* w = Handle();
  w->setWindowModality(Qt::ApplicationModal);
  // The scope resets FModal and the window modality on every way out, including an exception
  // raised by a handler while events run in the loop.
  struct TModalScope {
    TCustomForm& F;
    QWidget* W;
    ~TModalScope() {
      F.FModal = false;
      if (W) W->setWindowModality(Qt::NonModal);
    }
  } scope{*this, w};
  Show();
  QEventLoop loop;
  // The loop ends when a result is set, either by SetModalResult or by Close (which only sets
  // mrCancel while modal), or when the window is hidden. A result that CloseQuery refuses is
  // cleared, so the form stays up.
  while (FModalResult == mrNone && Visible()) {
    loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    if (FModalResult != mrNone && !CloseQuery()) FModalResult = mrNone;
  }
  // A modal form hidden without a result reports mrCancel.
  if (FModalResult == mrNone) FModalResult = mrCancel;
  Hide();
  return FModalResult;
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::Close() {
  // While the form is modal, Close only sets the result; ShowModal's loop then asks CloseQuery and
  // hides the form.
  if (FModal) {
    FModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  // OnClose starts from caHide and may change the action; with no handler assigned, the form just
  // hides.
  TCloseAction action = caHide;
  OnClose(this, action);
  switch (action) {
    case caNone: break;
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree:
      // With caFree the form is hidden at once, and Release deletes it later from the event loop.
      Hide();
      Release();
      break;
  }
}

void TCustomForm::Release() {
  // The form's window stands for the form: if the form was freed meanwhile, its window
  // went with it and nothing is done.
  QPointer<QWidget> guard(Handle());
  TCustomForm* self = this;
  // The delete runs from a zero-delay timer, so the handler that called Release (often one of this
  // form's own) returns before the form is gone.
  QTimer::singleShot(0, QCoreApplication::instance(), [guard, self] {
    if (guard) delete self;
  });
}

bool TCustomForm::WindowCloseQuery() {
  Close();
  return false;  // the form hides (or not) by itself
}

void TCustomForm::SetWindowState(TWindowState value) {
  // The state is stored even while the form is hidden or has no window, and Show applies it when
  // the form appears.
  FWindowState = value;
  if (!HandleAllocated() || !Visible()) return;
  switch (value) {
    case wsNormal: Handle()->showNormal(); break;
    case wsMinimized: Handle()->showMinimized(); break;
    case wsMaximized: Handle()->showMaximized(); break;
  }
}

TWinControl* TCustomForm::ActiveControl() const {
  // While the form has a window, a focused control that belongs to this form (and is not the form
  // itself) wins over the one set last with SetActiveControl.
  if (HandleAllocated())
    if (QWidget* f = QApplication::focusWidget())
      if (TWinControl* c = FindControl(f); c && c != this && ContainsControl(c)) return c;
  return FActiveControl;
}

void TCustomForm::SetActiveControl(TWinControl* control) {
  // The free notification makes Notification clear FActiveControl when that control is destroyed.
  // The old control's notification is dropped first, so it no longer reports to this form.
  if (FActiveControl) RemoveFreeNotification(FActiveControl);
  FActiveControl = control;
  if (control) {
    FreeNotification(control);
    if (Visible() && control->CanFocus()) control->SetFocus();
  }
}

// HandleAllocated is checked first, so no window is asked of a form that has none.
bool TCustomForm::Active() const { return HandleAllocated() && const_cast<TCustomForm*>(this)->Handle()->isActiveWindow(); }

void TCustomForm::Notification(TComponent* component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  if (operation == opRemove && component == FActiveControl) FActiveControl = nullptr;
}

void TCustomForm::ReadDescription(const QString& resourcePath) {
  // The text description is converted into the binary component stream in memory and then read
  // into this form. Both streams are rewound after being written, because reads start at the
  // current position.
  QFile resource(resourcePath);
  if (!resource.open(QIODevice::ReadOnly)) throw EResNotFound(PlatformConsts::SResNotFound.arg(resourcePath));
  const QByteArray text = resource.readAll();
  TMemoryStream textStream, binary;
  textStream.WriteBuffer(text.constData(), text.size());
  textStream.SetPosition(0);
  ObjectTextToBinary(textStream, binary);
  binary.SetPosition(0);
  ReadComponentFromStream(this, binary);
}

void TCustomForm::Paint() {
  // Fills the client area with the form's colour before OnPaint, so the handler draws over a
  // cleared background.
  TCanvas& c = *Canvas();
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(Color());
  c.FillRect(ClientRect());
  OnPaint(this);
}

PLO_PUBLISH(TCustomForm, TCustomControl, table) {
  // A form is a window of its own: nothing of it is copied.
  table.DefaultCopied(false);
  // Color is stored only when it is not taken from the parent.
  table.Color("Color", &TControl::Color, &TControl::SetColor, clBtnFace).Stored([](const TCustomForm& f) {
    return !f.ParentColor();
  });
  table.Bool("ParentColor", &TControl::ParentColor, &TControl::SetParentColor, false);
  // The default is false because a new form is hidden, so a stored description writes Visible only
  // for a form shown at design.
  table.Bool("Visible", &TControl::Visible, &TControl::SetVisible, false);
  // The client size is stored in place of Width and Height (the same values, see
  // SetClientWidth).
  table.Inherited("Width").Stored([](const TCustomForm&) { return false; });
  table.Inherited("Height").Stored([](const TCustomForm&) { return false; });
  table.Integer("ClientWidth", &TControl::ClientWidth, &TCustomForm::SetClientWidth, std::nullopt);
  table.Integer("ClientHeight", &TControl::ClientHeight, &TCustomForm::SetClientHeight, std::nullopt);
  table.Bool("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview, false);
  table.Enum("Position", &TCustomForm::Position, &TCustomForm::SetPosition, poDesigned);
  table.Enum("WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState, wsNormal);
  table.Event("OnActivate", &TCustomForm::OnActivate);
  table.Event("OnClose", &TCustomForm::OnClose);
  table.Event("OnCreate", &TCustomForm::OnCreate);
  table.Event("OnCloseQuery", &TCustomForm::OnCloseQuery);
  table.Event("OnHide", &TCustomForm::OnHide);
  table.Event("OnPaint", &TCustomForm::OnPaint);
  table.Event("OnShow", &TCustomForm::OnShow);
}

PLO_PUBLISH(TForm, TCustomForm, table) {}

// Climbs to the outermost parent, so a control in a nested form gives the outermost form; if that
// outermost control is not a form, the result is null.
TCustomForm* GetParentForm(TControl* control) {
  if (!control) return nullptr;
  TControl* top = control;
  while (top->Parent()) top = top->Parent();
  return dynamic_cast<TCustomForm*>(top);
}

// ---- TApplication ------------------------------------------------------------------------

bool InteractiveDisplay() {
  const QString platform = QGuiApplication::platformName();
  return !(platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"));
}

// Message boxes are on only on a display where someone could close them, judged once when the
// application object is made.
TApplication::TApplication(TComponent* owner) : TComponent(owner), FShowMessageBoxes(InteractiveDisplay()) {}

TApplication::~TApplication() = default;

QString TApplication::Title() const { return QCoreApplication::applicationName(); }

void TApplication::SetTitle(const QString& value) { QCoreApplication::setApplicationName(value); }

void TApplication::Run() {
  // The flag is reset so Run works again after an earlier Terminate.
  FTerminated = false;
  if (FMainForm) FMainForm->Show();
  if (!FTerminated && (!FMainForm || FMainForm->Visible())) {
    // The loop ends when the main form hides for good or Terminate is called.
    QEventLoop loop;
    // The loop also ends when FMainForm becomes null, which Notification does when the main form
    // is destroyed.
    while (!FTerminated && FMainForm && FMainForm->Visible())
      loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
  }
  // Owned components, which include every form made with CreateForm, are destroyed here while the
  // QApplication still exists.
  DestroyComponents();
  FMainForm = nullptr;
}

void TApplication::Terminate() {
  FTerminated = true;
  // Wakes a loop that waits for events.
  QTimer::singleShot(0, QCoreApplication::instance(), [] {});
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TApplication::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == FMainForm) FMainForm = nullptr;
}

QString TApplication::ExceptionMessage(const std::exception& e) {
  // A library exception gives its Message; any other std::exception gives what() read as UTF-8.
  if (auto* p = dynamic_cast<const Exception*>(&e)) return p->Message();
  return QString::fromUtf8(e.what());
}

void TApplication::HandleException(TPersistent* sender, std::exception_ptr exception) {
  try {
    std::rethrow_exception(exception);
  } catch (const std::exception& e) {
    // A handler that raises in its turn falls back to the default presentation.
    if (OnException.Assigned() && !FHandling) {
      FHandling = true;
      try {
        OnException(sender, e);
        FHandling = false;
        return;
      } catch (const std::exception& inner) {
        FHandling = false;
        ShowException(inner);
        return;
      } catch (...) {
        // A handler that throws something other than a std::exception is dropped, and the original
        // exception is shown.
        FHandling = false;
      }
    }
    ShowException(e);
  } catch (...) {
    // Exceptions not derived from std::exception have no message to show, so a fixed text is shown
    // in their place.
    ShowException(Exception(PlatformConsts::SUnknownException));
  }
}

void TApplication::ShowException(const std::exception& e) {
  QString message = ExceptionMessage(e).trimmed();
  // A trimmed message gets a closing full stop when it has none: "File not found " becomes "File
  // not found.", and an empty message stays empty.
  if (!message.isEmpty() && !message.endsWith(QLatin1Char('.'))) message += QLatin1Char('.');
  // The message is recorded before the display check, so on the offscreen platform
  // ExceptionMessages still lists it.
  FExceptionMessages.append(message);
  if (!FShowMessageBoxes || !QCoreApplication::instance()) return;
  const QString title = Title();
  // Posted: the exception may come from inside a paint, where no dialog can run.
  QTimer::singleShot(0, QCoreApplication::instance(), [message, title] {
    QMessageBox::critical(nullptr, title, message);
  });
}

PLO_PUBLISH(TApplication, TComponent, table) {}

// ---- TScreen ---------------------------------------------------------------------------

TScreen::TScreen() = default;

void TScreen::SetCursor(TCursor value) {
  // Qt keeps a stack of override cursors, and this keeps at most one entry of its own there. The
  // first cursor other than crDefault is pushed, later ones replace it in place, and crDefault
  // pops it. For example, crHourGlass, then crDrag, then crDefault gives set, change, restore.
  if (value == FCursor) return;
  const bool hadOverride = FCursor != crDefault;
  FCursor = value;
  // Without a QGuiApplication only the number is kept, and nothing is pushed that a later restore
  // would have to pop.
  if (!QGuiApplication::instance()) return;
  if (value == crDefault) {
    if (hadOverride) QGuiApplication::restoreOverrideCursor();
  } else if (hadOverride) {
    QGuiApplication::changeOverrideCursor(CursorOf(value));
  } else {
    QGuiApplication::setOverrideCursor(CursorOf(value));
  }
}

void TScreen::SetCursors(TCursor index, const QCursor& cursor) { FCursors[index] = cursor; }

// Built-in cursor numbers are the range from crSizeAll up to 0; a positive number counts only once
// it is registered.
bool TScreen::HasCursor(TCursor index) const { return index <= 0 ? index >= crSizeAll : FCursors.contains(index); }

QCursor TScreen::CursorOf(TCursor cursor) const {
  // A registered cursor comes first, even over a built-in number.
  if (auto it = FCursors.find(cursor); it != FCursors.end()) return it->second;
  switch (cursor) {
    case crNone: return QCursor(Qt::BlankCursor);
    case crCross: return QCursor(Qt::CrossCursor);
    case crIBeam: return QCursor(Qt::IBeamCursor);
    case crSizeNESW: return QCursor(Qt::SizeBDiagCursor);
    case crSizeNS: return QCursor(Qt::SizeVerCursor);
    case crSizeNWSE: return QCursor(Qt::SizeFDiagCursor);
    case crSizeWE: return QCursor(Qt::SizeHorCursor);
    case crUpArrow: return QCursor(Qt::UpArrowCursor);
    case crHourGlass:
    case crSQLWait: return QCursor(Qt::WaitCursor);
    case crDrag:
    case crMultiDrag: return QCursor(Qt::DragCopyCursor);
    case crNoDrop:
    case crNo: return QCursor(Qt::ForbiddenCursor);
    case crHSplit: return QCursor(Qt::SplitHCursor);
    case crVSplit: return QCursor(Qt::SplitVCursor);
    case crAppStart: return QCursor(Qt::BusyCursor);
    case crHelp: return QCursor(Qt::WhatsThisCursor);
    case crHandPoint: return QCursor(Qt::PointingHandCursor);
    case crSizeAll: return QCursor(Qt::SizeAllCursor);
    // Numbers with no mapping of their own, crDefault among them, give the arrow.
    default: return QCursor(Qt::ArrowCursor);
  }
}

int TScreen::Width() const {
  const QScreen* s = QGuiApplication::instance() ? QGuiApplication::primaryScreen() : nullptr;
  // Without a QGuiApplication or a primary screen the size is 800 × 600, which keeps form centring
  // defined in tests.
  return s ? s->geometry().width() : 800;
}

int TScreen::Height() const {
  const QScreen* s = QGuiApplication::instance() ? QGuiApplication::primaryScreen() : nullptr;
  return s ? s->geometry().height() : 600;
}

TPoint TScreen::CursorPos() const {
  const QPoint p = QCursor::pos();
  return TPoint(p.x(), p.y());
}

TCustomForm* TScreen::Forms(int index) const {
  // Out-of-range indexes raise EListError instead of reading past the list.
  if (index < 0 || index >= FormCount()) throw EListError(PlatformConsts::SListIndexError.arg(index));
  return FForms[size_t(index)];
}

// Every entry for the form is erased, so a duplicate cannot remain after the form is destroyed.
void TScreen::RemoveForm(TCustomForm* form) { std::erase(FForms, form); }

TCustomForm* TScreen::ActiveForm() const {
  QWidget* w = QApplication::activeWindow();
  // An active window that belongs to no form, such as a message box, gives null.
  return w ? dynamic_cast<TCustomForm*>(FindControl(w)) : nullptr;
}

TWinControl* TScreen::ActiveControl() const {
  QWidget* w = QApplication::focusWidget();
  return w ? FindControl(w) : nullptr;
}

// ---- the process-wide objects ----------------------------------------------------------

TApplication& GetApplication() {
  // Deliberately never destroyed: its forms' windows must not outlive the QApplication.
  static TApplication* app = new TApplication(nullptr);
  return *app;
}

TScreen& GetScreen() {
  // Like the application object, the screen is allocated on first use and never deleted.
  static TScreen* screen = new TScreen();
  return *screen;
}

void RegisterForms() { RegisterClasses({&TCustomForm::StaticClass(), &TForm::StaticClass()}); }

}  // namespace plo
