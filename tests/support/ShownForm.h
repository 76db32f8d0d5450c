#pragma once
// A shown, active 400 × 300 form for tests that drive controls through real Qt events.
#include "platform/Forms.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace plo::test {

class ShownFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    Application->ClearExceptionMessages();
    Form = std::make_unique<TForm>(nullptr);
    Form->SetName(QStringLiteral("Form1"));
    Form->SetBounds(0, 0, 400, 300);
    Form->Show();
    QApplication::setActiveWindow(Form->Handle());
    QApplication::processEvents();
  }
  // A handler's exception reaches the application's handler; a test that provokes one
  // checks and clears it, so any other is a fault.
  void TearDown() override {
    Form.reset();
    EXPECT_TRUE(Application->ExceptionMessages().isEmpty()) << Application->ExceptionMessages().join('|').toStdString();
    Application->ClearExceptionMessages();
  }

  // A control of class C named `name` at `bounds` on the form (or on `parent`).
  template <class C>
  C* Make(const QString& name, TRect bounds, TWinControl* parent = nullptr) {
    auto* c = new C(Form.get());
    c->SetName(name);
    c->SetParent(parent ? parent : Form.get());
    c->SetBoundsRect(bounds);
    return c;
  }
  // A left click in the middle of a control's window (or of one of its child widgets).
  static void ClickCentre(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center()); }

  std::unique_ptr<TForm> Form;
};

}  // namespace plo::test
