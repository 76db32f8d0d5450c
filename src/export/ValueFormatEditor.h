#pragma once
// The number-format editor the data export's "..." opens: a mask for the values written
// (FormatFloat's masks), picked from the common ones or typed, with a sample formatted by it.
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

#include <optional>

namespace plo {

class TValueFormatEditor : public TForm {
  PLO_CLASS(TValueFormatEditor)
public:
  TValueFormatEditor(TComponent* owner, const QString& mask);

  // The number every mask is shown with.
  static constexpr double SampleValue = -1234.5678;

  TComboBox* Mask = nullptr;  // typed, or one of the common masks
  TLabel* Sample = nullptr;   // SampleValue formatted with the mask
  TButton* OkButton = nullptr;
  TButton* CancelButton = nullptr;

private:
  void ShowSample();
};

// Shows a TValueFormatEditor modally starting at `mask`: the mask confirmed, or nullopt
// when the user cancels.
std::optional<QString> EditValueFormat(const QString& mask);

}  // namespace plo
