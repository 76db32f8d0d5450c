/*
 * Builds four page buttons from the glyph table and keeps whether each is enabled in step with the
 * bound chart. SetChart registers the navigator as the chart's listener and free-notification
 * client. Page-change events, series events and each click then call EnableButtons, and
 * Notification drops the pointer when the chart is freed. A click clamps its target page to
 * 1..PageCount before OnNavigate fires. Print prints a single page directly, or asks the dialog
 * provider for a range of pages.
 */
#include "chart/PageNavigator.h"

#include "platform/Dialogs.h"
#include "platform/Printers.h"

#include <algorithm>

namespace plo {

namespace {

// Each name's index becomes the TChartPageNavButton value of its button, so the order must follow
// the enum: pnFirst, pnPrior, pnNext, pnLast.
const char* const PageButtonGlyphs[] = {"First", "Prior", "Next", "Last"};

}  // namespace

TChartPageNavigator::TChartPageNavigator(TComponent* owner) : TCustomPloNavigator(owner) {
  // FButtons holds four slots, so four buttons are made. The lambda captures i by value, so each
  // button reports its own kind.
  for (size_t i = 0; i < FButtons.size(); ++i) {
    TButton* b = AddNavButton(QLatin1String(PageButtonGlyphs[i]));
    b->OnClick = [this, i](TPersistent*) { BtnClick(TChartPageNavButton(i)); };
    FButtons[i] = b;
  }
  SetBounds(0, 0, 123, 25);
  ArrangeButtons();
  EnableButtons();
}

TChartPageNavigator::~TChartPageNavigator() {
  // Unbinding through SetChart removes the listener and the free notification, so the chart keeps
  // no pointer to a freed navigator.
  Destroying();
  SetChart(nullptr);
}

std::vector<TControl*> TChartPageNavigator::NavButtons() const { return {FButtons.begin(), FButtons.end()}; }

void TChartPageNavigator::SetChart(TCustomChart* value) {
  // Binding the same chart again neither re-registers nor touches the buttons.
  if (value == FChart) return;
  if (FChart) {
    FChart->RemoveListener(this);
    FChart->RemoveFreeNotification(this);
  }
  FChart = value;
  if (FChart) {
    FChart->AddListener(this);
    FChart->FreeNotification(this);
  }
  EnableButtons();
}

void TChartPageNavigator::Notification(TComponent* component, TOperation operation) {
  TCustomPloNavigator::Notification(component, operation);
  // The chart is being freed, so the pointer is dropped without unregistering from it.
  if (operation == opRemove && component == FChart) {
    FChart = nullptr;
    // The buttons are re-evaluated only while the navigator itself is not being destroyed.
    if (!ComponentState().Contains(csDestroying)) EnableButtons();
  }
}

void TChartPageNavigator::PloEvent(TPloEvent& event) {
  if (dynamic_cast<TPloPageChangeEvent*>(&event) || dynamic_cast<TPloSeriesEvent*>(&event)) EnableButtons();
}

int TChartPageNavigator::PageCount() const { return FChart ? FChart->NumPages() : 1; }

void TChartPageNavigator::EnableButtons() {
  // Both back and forward need a chart, so without one all four buttons are disabled.
  const int page = FChart ? FChart->Page() : 1;
  const int count = PageCount();
  // Example: page 3 of 5 enables all four buttons. Page 5 of 5 disables next and last. A one-page
  // chart disables all four.
  const bool back = FChart && page > 1, forward = FChart && page < count;
  FButtons[pnFirst]->SetEnabled(back);
  FButtons[pnPrior]->SetEnabled(back);
  FButtons[pnNext]->SetEnabled(forward);
  FButtons[pnLast]->SetEnabled(forward);
}

void TChartPageNavigator::BtnClick(TChartPageNavButton which) {
  if (!FChart) return;
  const int page = FChart->Page(), count = PageCount();
  switch (which) {
    case pnFirst: FChart->SetPage(1); break;
    // Example: prior on page 1 gives max(1, 0) = 1, so the page stays the same.
    case pnPrior: FChart->SetPage(std::max(1, page - 1)); break;
    case pnNext: FChart->SetPage(std::min(count, page + 1)); break;
    case pnLast: FChart->SetPage(count); break;
  }
  // Re-enabled right after SetPage, so the buttons match the new page without waiting for the
  // chart's page-change event.
  EnableButtons();
  OnNavigate(this);
}

void TChartPageNavigator::Print() {
  if (!FChart) return;
  const int count = PageCount();
  // A count of 1 or less prints page 1 without asking for a range.
  if (count < 2) {
    FChart->PrintPages(1, 1);
    return;
  }
  // The dialog is offered the whole range 1..count. An empty optional means it was cancelled, and
  // nothing is printed.
  if (const std::optional<TPageRange> range = DialogProvider().PrintPageRange(*Printer(), TPageRange{1, count}))
    FChart->PrintPages(range->From, range->To);
}

void TChartPageNavigator::GetChildren(const std::function<void(TComponent*)>&, TComponent*) {
  // The buttons are the navigator's own making: a stream holds the navigator alone.
}

PLO_PUBLISH(TChartPageNavigator, TCustomPloNavigator, table) {
  table.DefaultCopied(false);
  // These defaults match the constructor's SetBounds, so an unchanged size is left out of the
  // stream.
  table.Integer("Width", &TControl::Width, &TControl::SetWidth, 123);
  table.Integer("Height", &TControl::Height, &TControl::SetHeight, 25);
  table.Enum("BevelOuter", &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter, bvNone);
  table.Component("Chart", &TChartPageNavigator::Chart, &TChartPageNavigator::SetChart);
}

void RegisterPageNavigator() { RegisterClasses({&TChartPageNavigator::StaticClass()}); }

}  // namespace plo
