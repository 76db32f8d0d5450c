// The master-detail example: the application object, the window read from its stored
// description, and the event loop until the window closes.
#include "Form1.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication qtApp(argc, argv);
  plo::Application->CreateForm<TForm1>();
  plo::Application->Run();
  return 0;
}
