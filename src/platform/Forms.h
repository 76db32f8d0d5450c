#pragma once
// Forms (top-level windows), the application object with its exception handler, and the
// screen (cursors, size, forms).
//
// `Application` and `Screen` are process-wide objects reached through Application->… and
// Screen->…; each is created on first use. Both need the QApplication to exist.
#include "platform/Controls.h"

#include <QCursor>
#include <QStringList>

#include <exception>
#include <map>

namespace plo {

PLO_ENUM(TCloseAction, caNone, caHide, caFree, caMinimize)
PLO_ENUM(TPosition, poDesigned, poDefault, poScreenCenter, poMainFormCenter)
PLO_ENUM(TWindowState, wsNormal, wsMinimized, wsMaximized)

// Modal results.
using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;

using TCloseEvent = TEvent<TPersistent*, TCloseAction&>;
using TCloseQueryEvent = TEvent<TPersistent*, bool&>;

// A top-level window. Width and Height are its client size; Left and Top its position on
// the screen. A new form is hidden.
class TCustomForm : public TCustomControl {
  PLO_CLASS(TCustomForm)
public:
  explicit TCustomForm(TComponent* owner);
  ~TCustomForm() override;

  // Shows the window and raises it.
  void Show();
  // Shows the window modal and runs events until ModalResult is set or the window closes;
  // returns the modal result (mrCancel when closed without one).
  TModalResult ShowModal();
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult value) { FModalResult = value; }
  bool Modal() const { return FModal; }
  // Asks OnCloseQuery, then OnClose decides: caHide hides, caFree hides and frees the form
  // once control returns to the event loop, caMinimize minimises, caNone keeps it.
  void Close();
  bool CloseQuery();
  // Frees the form from the event loop, after the current event.
  void Release();

  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool value) { FKeyPreview = value; }
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition value) { FPosition = value; }
  TWindowState WindowState() const { return FWindowState; }
  void SetWindowState(TWindowState value);
  // The control that gets the focus when the form is shown.
  TWinControl* ActiveControl() const;
  void SetActiveControl(TWinControl* control);
  bool Active() const;

  TNotifyEv OnShow;
  TNotifyEv OnHide;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TNotifyEv OnPaint;
  TNotifyEv OnActivate;

  // The client area's size under the names a stored form description uses. A form's
  // Width and Height are its client size already (the frame is the window system's), so
  // these set the same values; the writer stores these, not Width and Height.
  void SetClientWidth(int value) { SetWidth(CheckedInteger("ClientWidth", value)); }
  void SetClientHeight(int value) { SetHeight(CheckedInteger("ClientHeight", value)); }

  // Fired by DoCreate once the form has been made (read from its description).
  TNotifyEv OnCreate;

  void Notification(TComponent* component, TOperation operation) override;

protected:
  // Reads the form's stored description into this form: the text form of the component
  // stream, kept as the program resource `resourcePath` (a Qt resource path such as
  // ":/forms/TFORM1"). Handlers are bound by name through this form's method table, so
  // the form registers them first. A missing resource raises EResNotFound; a description
  // that does not read changes nothing (the reader's all-or-nothing rule) and raises.
  void ReadDescription(const QString& resourcePath);
  // Fires OnCreate. A form class calls it at the end of its constructor, once its
  // description is read and its component fields are set; an exception goes to the
  // creator (a form that fails to create is not made).
  void DoCreate() { OnCreate(this); }

  bool IsTopLevelWindow() const override { return true; }
  bool PreviewsKeys() const override { return FKeyPreview; }
  bool WindowCloseQuery() override;
  void VisibleChanged() override;
  void Paint() override;
  virtual void DoShow();
  virtual void DoHide();

private:
  TModalResult FModalResult = mrNone;
  bool FModal = false;
  bool FKeyPreview = false;
  TPosition FPosition = poDesigned;
  TWindowState FWindowState = wsNormal;
  TWinControl* FActiveControl = nullptr;
};

class TForm : public TCustomForm {
  PLO_CLASS(TForm)
public:
  explicit TForm(TComponent* owner) : TCustomForm(owner) {}
};

// False on the offscreen and minimal platforms, where no one could answer a modal window.
bool InteractiveDisplay();

// Receives an exception that reached the event loop: the sender is the control (or other
// object) whose handler raised it.
using TExceptionEvent = TEvent<TPersistent*, const std::exception&>;

class TApplication : public TComponent {
  PLO_CLASS(TApplication)
public:
  explicit TApplication(TComponent* owner);
  ~TApplication() override;

  QString Title() const;
  void SetTitle(const QString& value);
  // The first form created with CreateForm.
  TCustomForm* MainForm() const { return FMainForm; }
  // Creates a form owned by the application; the first one becomes the main form.
  template <class T>
  T* CreateForm() {
    T* form = new T(this);
    if (!FMainForm) FMainForm = form;
    return form;
  }
  // Shows the main form and runs the event loop until it closes or Terminate is called.
  void Run();
  void Terminate();
  bool Terminated() const { return FTerminated; }
  // Handles the pending events, then returns.
  void ProcessMessages();

  // The exception handler: OnException when assigned, else ShowException. Never raises.
  void HandleException(TPersistent* sender, std::exception_ptr exception);
  // The default presentation: the message is recorded and, on an interactive display,
  // shown in a message box once control returns to the event loop (never inside a paint).
  void ShowException(const std::exception& e);
  TExceptionEvent OnException;

  // Every message ShowException presented, oldest first (also when no box was shown).
  const QStringList& ExceptionMessages() const { return FExceptionMessages; }
  void ClearExceptionMessages() { FExceptionMessages.clear(); }
  // Whether ShowException opens message boxes: on by default on a display, off on the
  // offscreen and minimal platforms, where no one could close them.
  bool ShowMessageBoxes() const { return FShowMessageBoxes; }
  void SetShowMessageBoxes(bool value) { FShowMessageBoxes = value; }

  // The message of an exception as the handler shows it.
  static QString ExceptionMessage(const std::exception& e);

  void Notification(TComponent* component, TOperation operation) override;

private:
  TCustomForm* FMainForm = nullptr;
  bool FTerminated = false;
  QStringList FExceptionMessages;
  bool FShowMessageBoxes = true;
  bool FHandling = false;
};

// The height of the buttons in a window's caption, in pixels at 96 pixels per inch (the
// system metric that controls measure their own small buttons by).
constexpr int CaptionButtonHeight = 18;

class TScreen {
public:
  TScreen();
  // The cursor shown everywhere over the application; crDefault lets each control show
  // its own.
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor value);
  // A registered cursor (the library's own numbers, such as its hand 2020).
  void SetCursors(TCursor index, const QCursor& cursor);
  bool HasCursor(TCursor index) const;
  // The Qt cursor shown for a cursor number (unknown numbers give the arrow).
  QCursor CursorOf(TCursor cursor) const;

  // The primary screen's size in pixels (800 × 600 when there is no screen).
  int Width() const;
  int Height() const;
  // The device's fixed resolution.
  int PixelsPerInch() const { return TFont::PixelsPerInch; }
  // The mouse position in screen coordinates.
  TPoint CursorPos() const;

  int FormCount() const { return int(FForms.size()); }
  TCustomForm* Forms(int index) const;
  // The form whose window is active, or null.
  TCustomForm* ActiveForm() const;
  // The control that has the keyboard focus, or null.
  TWinControl* ActiveControl() const;

private:
  friend class TCustomForm;
  void AddForm(TCustomForm* form) { FForms.push_back(form); }
  void RemoveForm(TCustomForm* form);

  TCursor FCursor = crDefault;
  std::map<TCursor, QCursor> FCursors;
  std::vector<TCustomForm*> FForms;
};

// Access to the process-wide objects, created on first use and kept until the process
// ends (they are never destroyed after the QApplication: Run frees the forms when its
// event loop ends).
TApplication& GetApplication();
TScreen& GetScreen();

struct TApplicationRef {
  TApplication* operator->() const { return &GetApplication(); }
  TApplication& operator*() const { return GetApplication(); }
};
struct TScreenRef {
  TScreen* operator->() const { return &GetScreen(); }
  TScreen& operator*() const { return GetScreen(); }
};
inline constexpr TApplicationRef Application{};
inline constexpr TScreenRef Screen{};

// The form that contains `control` (its top-most parent when that is a form), or null.
TCustomForm* GetParentForm(TControl* control);

void RegisterForms();

}  // namespace plo
