// The climate page of the main window: the twelve months of each climate
// series, the boxes that say which series the original data set lacked, and
// the second button that saves typed data as the new input file.

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/form_common.h"
#include "ui/orvalis_form.h"

using orvalis::FlagBox;
using orvalis::Series;
using orvalis::window::button;
using orvalis::window::hline;
using orvalis::window::label;

namespace {

constexpr const char* kMonthCaptions[13] = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Object-name suffix and row caption of each monthly series, in the order of
// the Series enumeration.
struct SeriesRow {
  const char* suffix;
  const char* caption;
  const char* hint;
};
constexpr SeriesRow kSeriesRows[6] = {
    {"Prec", "Precipitation (mm):", "Mean monthly precipitation in millimetres"},
    {"MeanTemp", "Mean temperature (°C):", "Mean daily temperature of the month in degrees C"},
    {"MaxTemp", "Absolute maximum temperature (°C):", "Absolute maximum temperature of the month in degrees C"},
    {"MinTemp", "Absolute minimum temperature (°C):", "Absolute minimum temperature of the month in degrees C"},
    {"Rad", "Solar radiation (ly/day):", "Mean daily solar radiation of the month in langleys per day"},
    {"RH", "Relative humidity (%):", "Mean relative humidity of the month in percent"},
};
// Rows as a person reads a climate table: the temperatures together first.
constexpr Series kRowOrder[6] = {Series::MeanTemp, Series::MaxTemp, Series::MinTemp,
                                 Series::Prec,     Series::Rad,     Series::RH};

// A monthly field just wide enough for "-999.9" in the user's font.
class MonthEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  QSize sizeHint() const override {
    QSize hint = QLineEdit::sizeHint();
    hint.setWidth(fontMetrics().horizontalAdvance(QStringLiteral("-9999.9")) + 12);
    return hint;
  }
  QSize minimumSizeHint() const override { return sizeHint(); }
};

}  // namespace

QWidget* TOrvalisForm::buildClimatePage() {
  auto* page = new QWidget;
  page->setObjectName("ClimateData");
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(
      label("STEP 4: If using an existing input file, review the data below.", "ClimateLabel1", page, true));
  layout->addWidget(label("If using a new input file, provide the requested data below.", "ClimateLabel2", page, true));
  layout->addWidget(hline(page));
  layout->addLayout(buildMonthGrid(page));
  layout->addSpacing(fontMetrics().height() / 2);
  layout->addLayout(buildFlagBoxesAndSave(page));
  layout->addStretch(1);
  return page;
}

// The month captions above, one row of twelve edits per series; a click on a
// caption checks the input file (see eventFilter).
QGridLayout* TOrvalisForm::buildMonthGrid(QWidget* page) {
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(3);
  for (int m = 1; m <= 12; ++m) {
    auto* caption = label(kMonthCaptions[m], kMonthCaptions[m], page);
    caption->setAlignment(Qt::AlignCenter);
    caption->installEventFilter(this);
    monthCaptions_[m] = caption;
    grid->addWidget(caption, 0, m);
  }
  int row = 1;
  for (Series kind : kRowOrder) {
    const SeriesRow& info = kSeriesRows[static_cast<int>(kind)];
    grid->addWidget(label(info.caption, QString("ClimateRowLabel") + info.suffix, page), row, 0);
    for (int m = 1; m <= 12; ++m) {
      auto* edit = new MonthEdit(page);
      edit->setObjectName(QString(kMonthCaptions[m]) + info.suffix);
      edit->setToolTip(info.hint);
      edit->setAlignment(Qt::AlignRight);
      monthEdits_[static_cast<int>(kind)][m] = edit;
      grid->addWidget(edit, row, m);
    }
    ++row;
  }
  return grid;
}

QHBoxLayout* TOrvalisForm::buildFlagBoxesAndSave(QWidget* page) {
  struct FlagRow {
    FlagBox box;
    const char* name;
    const char* caption;
  };
  const FlagRow flags[4] = {
      {FlagBox::AbsTemp, "AbsTempCheck", "Check if absolute temperature data were not provided in original data set."},
      {FlagBox::Precip, "PrecipCheck", "Check if precipitation data were not provided in original data set."},
      {FlagBox::Rad, "RadCheck", "Check if solar radiation data were not provided in original data set."},
      {FlagBox::RH, "RHCheck", "Check if relative humidity data were not provided in original data set."},
  };
  auto* checks = new QVBoxLayout;
  for (const FlagRow& f : flags) {
    auto* box = new QCheckBox(f.caption, page);
    box->setObjectName(f.name);
    flagBoxes_[static_cast<int>(f.box)] = box;
    checks->addWidget(box);
  }
  auto* bottom = new QHBoxLayout;
  bottom->addLayout(checks, 1);
  auto* save =
      button("Save New Input Data", "SaveNewButton2", "Save the data typed on these pages as the new input file", page);
  bottom->addWidget(save, 0, Qt::AlignBottom);
  connect(save, &QPushButton::clicked, this, &TOrvalisForm::SaveNewButtonClick);
  return bottom;
}
