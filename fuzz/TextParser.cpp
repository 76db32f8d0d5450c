// Fuzz target: arbitrary bytes parsed as the text form. Every outcome must be a binary
// stream or a plo::Exception; a produced binary stream must convert back to text, and
// that text to the same bytes.
#include "FuzzClasses.h"
#include "FuzzClasses.cpp.inc"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace plo;
  fuzz::RegisterFuzzClasses();
  TMemoryStream input;
  input.WriteBuffer(data, int64_t(size));
  input.SetPosition(0);
  TMemoryStream binary;
  try {
    ObjectTextToBinary(input, binary);
  } catch (const Exception&) {
    return 0;
  }
  binary.SetPosition(0);
  TMemoryStream text;
  ObjectBinaryToText(binary, text);
  text.SetPosition(0);
  TMemoryStream again;
  ObjectTextToBinary(text, again);
  if (again.Data() != binary.Data()) __builtin_trap();
  return 0;
}
