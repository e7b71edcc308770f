// The models page of the main window: the models to run, the run and review
// buttons, the small climate chart and the progress log, with the results
// summary beside the log (built in form_results.cpp).

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "chart/small_chart.h"
#include "app/review_copy.h"
#include "app/run_actions.h"
#include "run/state.h"
#include "ui/form_common.h"
#include "ui/orvalis_form.h"

using orvalis::ModelEntry;
using orvalis::window::button;
using orvalis::window::label;

QWidget* TOrvalisForm::buildModelsPage() {
  auto* page = new QWidget;
  page->setObjectName("ExecuteProgram");
  auto* columns = new QHBoxLayout(page);
  auto* left = new QVBoxLayout;
  columns->addLayout(left, 0);
  addModelBoxes(page, left);
  addRunButtons(page, left);
  addSmallChartSlot(page, left);

  makeProgressLog(page);
  makeResultsSummary(page);
  auto* results = new QSplitter(Qt::Vertical, page);
  results->setObjectName("ResultsSplitter");
  results->addWidget(OrvalisUpdateMemo_);
  results->addWidget(summary_);
  columns->addWidget(results, 1);
  return page;
}

void TOrvalisForm::addModelBoxes(QWidget* page, QVBoxLayout* column) {
  column->addWidget(label("STEP 5: Select the models you wish to run.", "ExecuteLabel1", page, true));
  struct ModelRow {
    ModelEntry entry;
    const char* name;
    const char* caption;
    bool ticked;  // the Koeppen-Geiger entries are added to a report only when asked for
  };
  const ModelRow models[orvalis::kModelEntryCount] = {
      {ModelEntry::Budyko, "BudykoBox", "Budyko water- and energy-balance model:", true},
      {ModelEntry::Holdridge, "HoldridgeBox", "Holdridge life zone classification:", true},
      {ModelEntry::Koeppen, "KoeppenBox", "Koeppen climate classification:", true},
      {ModelEntry::LiethWhittaker, "LiethWhittakerBox", "Lieth-Whittaker model:", true},
      {ModelEntry::Thornthwaite, "ThornthwaiteBox", "Thornthwaite and related models:", true},
      {ModelEntry::Woodward, "WoodwardBox", "Woodward water-balance model:", true},
      {ModelEntry::KoeppenGeiger, "KoeppenGeigerBox", "Köppen-Geiger (Peel et al. 2007):", false},
      {ModelEntry::KoeppenGeigerBeck, "KoeppenGeigerBeckBox", "Köppen-Geiger (Beck et al. 2018 maps):", false},
  };
  for (const ModelRow& m : models) {
    auto* box = new QCheckBox(m.caption, page);
    box->setObjectName(m.name);
    box->setChecked(m.ticked);
    modelBoxes_[static_cast<int>(m.entry)] = box;
    column->addWidget(box);
  }
  column->addSpacing(fontMetrics().height());
}

void TOrvalisForm::addRunButtons(QWidget* page, QVBoxLayout* column) {
  auto* runRow = new QHBoxLayout;
  auto* runTexts = new QVBoxLayout;
  runTexts->setSpacing(0);
  runTexts->addWidget(label("STEP 6: If you are sure", "ExecuteLabel2", page, true));
  runTexts->addWidget(label("that you are ready,", "ExecuteLabel3", page, true));
  runTexts->addWidget(label("punch the button:", "ExecuteLabel4", page, true));
  runRow->addLayout(runTexts);
  auto* run = button("Get Cranking!", "ExecuteButton", "Push button to start the classification", page);
  runRow->addWidget(run, 0, Qt::AlignBottom);
  runRow->addStretch(1);
  column->addLayout(runRow);
  column->addSpacing(fontMetrics().height() / 2);

  auto* reviewRow = new QHBoxLayout;
  reviewRow->addWidget(label("STEP 7: Review results", "ExecuteLabel5", page, true));
  auto* review = button("Review Results", "PrintButton", "Push button to review the results", page);
  reviewRow->addWidget(review);
  reviewRow->addStretch(1);
  column->addLayout(reviewRow);

  connect(run, &QPushButton::clicked, this, &TOrvalisForm::ExecuteButtonClick);
  connect(review, &QPushButton::clicked, this, &TOrvalisForm::PrintButtonClick);
}

// The small climate chart goes here.
void TOrvalisForm::addSmallChartSlot(QWidget* page, QVBoxLayout* column) {
  smallChartSlot_ = new QWidget(page);
  smallChartSlot_->setObjectName("smallChartSlot");
  smallChartSlot_->setMinimumSize(fontMetrics().height() * 16, fontMetrics().height() * 9);
  smallChartSlot_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* slotLayout = new QVBoxLayout(smallChartSlot_);
  slotLayout->setContentsMargins(0, 0, 0, 0);
  SmallChart_ = new SmallChart(smallChartSlot_);
  SmallChart_->setObjectName("SmallChart");
  slotLayout->addWidget(SmallChart_);
  column->addWidget(smallChartSlot_, 1);
}

void TOrvalisForm::makeProgressLog(QWidget* page) {
  OrvalisUpdateMemo_ = new QPlainTextEdit(page);
  OrvalisUpdateMemo_->setObjectName("OrvalisUpdateMemo");
  OrvalisUpdateMemo_->setReadOnly(true);
  OrvalisUpdateMemo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  OrvalisUpdateMemo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont memoFont = OrvalisUpdateMemo_->font();
  memoFont.setPixelSize(13);
  OrvalisUpdateMemo_->setFont(memoFont);
  QPalette grey = OrvalisUpdateMemo_->palette();
  grey.setColor(QPalette::Base, grey.color(QPalette::Window));
  OrvalisUpdateMemo_->setPalette(grey);
  OrvalisUpdateMemo_->setMinimumWidth(OrvalisUpdateMemo_->fontMetrics().horizontalAdvance(QString(34, 'x')));
}

void TOrvalisForm::ExecuteButtonClick() {
  if (running_) return;
  const bool batch = state_.BATCH_MODE;
  // The run closes its report and forgets its name; the viewer reads it after.
  const std::string report = state_.OFILE;
  beginRun("Reading the batch file…", batch);
  bool ran = false;
  guarded([this, &ran] {
    orvalis::ExecuteButtonClick(state_, *this);
    ran = true;
  });
  if (ran && !batch) {
    lastReport_ = report;
    showResults();
  }
  endRun();
}

void TOrvalisForm::PrintButtonClick() { orvalis::PrintButtonClick(*this); }

void TOrvalisForm::Tavrin() { SmallChart_->Tavrin(state_); }
