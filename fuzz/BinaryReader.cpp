// Fuzz target: arbitrary bytes read as a binary component stream. Every outcome must be
// a loaded tree or a plo::Exception; a loaded tree must write again and read back, and
// what it writes must go through the text form and back to the same bytes.
#include "FuzzClasses.h"
#include "FuzzClasses.cpp.inc"

#include <QCoreApplication>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace plo;
  fuzz::RegisterFuzzClasses();
  TMemoryStream input;
  input.WriteBuffer(data, int64_t(size));
  input.SetPosition(0);
  fuzz::TFuzzNode root(nullptr);
  try {
    TReader reader(input);
    // Half the inputs go through the forgiving path that skips unknown items.
    if (size % 2) reader.OnError = [](TReader&, const QString&, bool& handled) { handled = true; };
    reader.ReadRootComponent(&root);
  } catch (const Exception&) {
    return 0;
  }
  TMemoryStream again;
  WriteComponentToStream(&root, again);
  again.SetPosition(0);
  fuzz::TFuzzNode copy(nullptr);
  ReadComponentFromStream(&copy, again);
  again.SetPosition(0);
  TMemoryStream text, back;
  ObjectBinaryToText(again, text);
  text.SetPosition(0);
  ObjectTextToBinary(text, back);
  if (back.Data() != again.Data()) __builtin_trap();
  return 0;
}
