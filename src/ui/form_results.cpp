// The results of an interactive run in the main window: the summary beside
// the progress log, the report viewer it opens at a model's section, and
// "Site on the charts".

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QTableWidget>
#include <vector>

#include "chart/chart_data.h"
#include "refcharts/planes.h"
#include "run/margins.h"
#include "run/results_summary.h"
#include "run/state.h"
#include "ui/form_common.h"
#include "ui/orvalis_form.h"
#include "ui/report_viewer.h"
#include "ui/site_charts_dialog.h"

using orvalis::window::fromBytes;
using orvalis::window::fromFileName;

// The results summary beside the progress log: one row per model that ran,
// each leading to its section in the report viewer.
void TOrvalisForm::makeResultsSummary(QWidget* page) {
  summary_ = new QTableWidget(0, 4, page);
  summary_->setObjectName("ResultsSummaryTable");
  summary_->setHorizontalHeaderLabels({"Model", "Class or result", "Key number", "Margin (temperature, precipitation)"});
  summary_->horizontalHeaderItem(3)->setToolTip(
      "The smallest uniform change of every month's temperature and precipitation that gives another class");
  summary_->setToolTip("Double-click a model to read its section of the report");
  summary_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  summary_->setSelectionBehavior(QAbstractItemView::SelectRows);
  summary_->setSelectionMode(QAbstractItemView::SingleSelection);
  summary_->verticalHeader()->hide();
  summary_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  summary_->horizontalHeader()->setStretchLastSection(true);
  connect(summary_, &QTableWidget::cellActivated, this, [this](int row, int) { SummaryRowClick(row); });
}

void TOrvalisForm::showResults() {
  // How far each class lies from the next: a search that runs its model
  // again, a millisecond or so for a site.
  state_.result.margins = orvalis::ComputeMargins(state_, state_, state_.result);
  const std::vector<orvalis::SummaryRow> rows = orvalis::ResultsSummary(state_.result);
  summary_->setRowCount(0);
  summarySections_.clear();
  for (const orvalis::SummaryRow& r : rows) {
    const int at = summary_->rowCount();
    summary_->insertRow(at);
    summary_->setItem(at, 0, new QTableWidgetItem(fromBytes(r.model)));
    summary_->setItem(at, 1,
                      new QTableWidgetItem(QString::fromStdString(orvalis::chart::SiteNameForDisplay(r.result))));
    summary_->setItem(at, 2, new QTableWidgetItem(fromBytes(r.keyNumber)));
    summary_->setItem(at, 3, new QTableWidgetItem(fromBytes(r.margin)));
    summarySections_.push_back(r.section);
  }
  const auto site = orvalis::refcharts::SiteOnChartsOf(state_.result, "");
  bool anyChart = false;
  for (const auto& c : orvalis::refcharts::kSiteCharts)
    anyChart = anyChart || orvalis::refcharts::HasChart(site, c.chart);
  siteOnTheCharts_->setEnabled(anyChart);
  if (siteCharts_) siteCharts_->close();
}

void TOrvalisForm::SummaryRowClick(int row) {
  if (row < 0 || row >= static_cast<int>(summarySections_.size())) return;
  if (!reportViewer_) {
    reportViewer_ = new ReportViewer(this);
    reportViewer_->setAttribute(Qt::WA_DeleteOnClose);
  }
  QFile report(fromFileName(lastReport_));
  if (!report.open(QIODevice::ReadOnly)) {
    showError(fromFileName(lastReport_) + ": the report cannot be read");
    return;
  }
  reportViewer_->setReport(fromFileName(lastReport_), report.readAll());
  reportViewer_->showSection(fromBytes(summarySections_[static_cast<std::size_t>(row)]));
  reportViewer_->show();
  reportViewer_->raise();
}

void TOrvalisForm::SiteOnTheChartsClick() {
  if (!siteCharts_) {
    siteCharts_ = new SiteChartsDialog(this);
    siteCharts_->setAttribute(Qt::WA_DeleteOnClose);
  }
  QApplication::setOverrideCursor(Qt::BusyCursor);
  siteCharts_->draw(orvalis::refcharts::SiteOnChartsOf(state_.result, orvalis::chart::ChartTitle(state_.SITENAME)));
  QApplication::restoreOverrideCursor();
  siteCharts_->show();
  siteCharts_->raise();
}
