#pragma once
// The page navigator: first, previous, next and last buttons that move a chart through its
// pages (MaxPointsPerPage), each enabled when it leads somewhere, and the printing of a
// range of those pages.
#include "chart/ChartGrid.h"

#include <array>

namespace plo {

PLO_ENUM(TChartPageNavButton, pnFirst, pnPrior, pnNext, pnLast)

class TChartPageNavigator : public TCustomPloNavigator, private IPloEventListener {
  PLO_CLASS(TChartPageNavigator)
public:
  explicit TChartPageNavigator(TComponent* owner);
  ~TChartPageNavigator() override;

  // The chart whose pages the buttons show; watched (it leaves when it is freed) and
  // listened to (page changes and series re-enable the buttons).
  TCustomChart* Chart() const { return FChart; }
  void SetChart(TCustomChart* value);

  TButton* Button(TChartPageNavButton which) const { return FButtons[size_t(which)]; }
  // The chart's pages (1 without a chart).
  int PageCount() const;
  // What the button does, as its click does it: sets the chart's page, then OnNavigate.
  void BtnClick(TChartPageNavButton which);
  // First and previous enabled above page 1, next and last below the last page.
  void EnableButtons();
  // A single page prints at once; several ask the dialog provider which of them to print
  // (nothing when cancelled) and print those as one document.
  void Print();

  // After a button moved the chart to another page.
  TNotifyEv OnNavigate;

  void Notification(TComponent* component, TOperation operation) override;
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;

protected:
  std::vector<TControl*> NavButtons() const override;

private:
  void PloEvent(TPloEvent& event) override;

  std::array<TButton*, 4> FButtons{};
  TCustomChart* FChart = nullptr;
};

void RegisterPageNavigator();

}  // namespace plo
