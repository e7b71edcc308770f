#include "ui/orvalis_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>
#include <system_error>
#include <thread>

#include "app/data_entry.h"
#include "app/file_selection.h"
#include "app/review_copy.h"
#include "app/run_actions.h"
#include "chart/chart_data.h"
#include "chart/small_chart.h"
#include "chart/tavrin_form.h"
#include "refcharts/planes.h"
#include "run/results_summary.h"
#include "run/state.h"
#include "ui/about_dialog.h"
#include "ui/document_lookup.h"
#include "ui/report_viewer.h"
#include "ui/site_charts_dialog.h"

using orvalis::FileEdit;
using orvalis::FlagBox;
using orvalis::ModelEntry;
using orvalis::Series;
using orvalis::SiteField;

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

QString fromBytes(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
std::string toBytes(const QString& text) { return text.toStdString(); }

// File names go to the file system in its own encoding.
QString fromFileName(std::string_view name) {
  return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}
std::string toFileName(const QString& name) { return QFile::encodeName(name).toStdString(); }

QLabel* label(const QString& text, const QString& name, QWidget* parent, bool bold = false) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setWordWrap(false);
  if (bold) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  }
  return l;
}

QPushButton* button(const QString& text, const char* name, const QString& hint, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  if (!hint.isEmpty()) b->setToolTip(hint);
  return b;
}

QFrame* hline(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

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

// The translation of the core's "Description (*.ext)|*.ext" filters.
QString nameFilter(const std::string& filter) {
  const QString f = fromBytes(filter);
  const qsizetype bar = f.indexOf('|');
  return bar < 0 ? f : f.left(bar);
}

}  // namespace

TOrvalisForm::TOrvalisForm(orvalis::State& state, QWidget* parent)
    : QMainWindow(parent),
      state_(state),
      installedDocuments_(orvalis::InstalledDocumentFolders(toFileName(QCoreApplication::applicationDirPath()))) {
  setObjectName("OrvalisForm");
  setWindowTitle("Orvalis");

  OrvalisControl_ = new QTabWidget(this);
  OrvalisControl_->setObjectName("OrvalisControl");
  OrvalisControl_->addTab(buildFilesPage(), "Select input and output files");
  OrvalisControl_->addTab(buildSitePage(), "Review or provide site data");
  OrvalisControl_->addTab(buildClimatePage(), "Review or provide climate data");
  OrvalisControl_->addTab(buildModelsPage(), "Select and execute models");
  OrvalisControl_->setCurrentIndex(0);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(OrvalisControl_, 1);
  layout->addWidget(buildBatchPanel());
  setCentralWidget(central);

  buildMenus();
  buildStatusBars();
  layout->addWidget(status1_->parentWidget());

  AboutDialog_ = new TAboutDialog(this);
  AboutDialog_->hide();

  resize(sizeHint().expandedTo(QSize(610, 455)));
  // The first step is the button that chooses an input file; starting in an
  // edit would check its empty name as soon as the user clicked elsewhere.
  findChild<QPushButton*>("InputFileNameButton")->setFocus();
  FormCreate();
}

TOrvalisForm::~TOrvalisForm() {
  delete TavrinForm;  // it reads the state that this window's owner holds
  // The edits and captions must not report focus or clicks to a window that
  // is being taken apart.
  for (QLineEdit* e : fileEdits_)
    if (e) e->removeEventFilter(this);
  for (QLabel* l : monthCaptions_)
    if (l) l->removeEventFilter(this);
}

void TOrvalisForm::FormCreate() {
  std::error_code ec;
  std::string folder = std::filesystem::current_path(ec).string();
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  state_.ORVALISPATH = folder;
  lastDialogFolder_ = fromFileName(folder);
}

// ---------------------------------------------------------------- pages

QWidget* TOrvalisForm::buildFilesPage() {
  auto* page = new QWidget;
  page->setObjectName("FileData");
  auto* grid = new QGridLayout(page);
  grid->setColumnStretch(0, 1);
  int row = 0;
  int labelNo = 0;
  auto next = [&](const QString& text, bool bold = false) {
    return label(text, QString("FileLabel%1").arg(++labelNo), page, bold);
  };

  grid->addWidget(next("STEP 1: Either (A) select an existing input file and read in the site and climate data", true),
                  row++, 0, 1, 2);
  grid->addWidget(next("or (B) create a new input file and enter the site and climate data on the next pages.", true),
                  row++, 0, 1, 2);
  grid->addWidget(hline(page), row++, 0, 1, 2);

  struct Choice {
    const char* heading;
    const char* below;
    QPushButton* button;
    FileEdit edit;
    const char* editName;
    const char* hint;
  };
  auto* inputButton = button("Open Existing Input File", "InputFileNameButton", {}, page);
  auto* newButton = button("Create New Input File", "NewInputFileButton", {}, page);
  auto* outputButton = button("Create Output File", "OutputFileNameButton", {}, page);
  auto* readButton = button("Read Existing Input Data", "ReadDataButton", {}, page);
  const Choice choices[3] = {
      {"A) To select an existing input file,", "or enter name of input file below:", inputButton, FileEdit::Input,
       "InputFileEdit", "Type in name of existing input file here"},
      {"B) To create a new input file,", "or enter name of input file below:", newButton, FileEdit::NewInput,
       "NewFileEdit", "Type in name of new input file here"},
      {"To create an output file,", "or enter name of output file below:", outputButton, FileEdit::Output,
       "OutputFileEdit", "Type in name of output file here"},
  };
  for (const Choice& c : choices) {
    if (c.edit == FileEdit::Output) {
      grid->addWidget(hline(page), row++, 0, 1, 2);
      grid->addWidget(next("STEP 2: Create an output file for the results.", true), row++, 0, 1, 2);
    } else if (c.edit == FileEdit::NewInput) {
      grid->setRowMinimumHeight(row++, page->fontMetrics().height() / 2);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(next(c.heading));
    texts->addWidget(next("either click on the button at right,"));
    texts->addWidget(next(c.below));
    grid->addLayout(texts, row, 0);
    grid->addWidget(c.button, row++, 1, Qt::AlignTop);
    auto* edit = new QLineEdit(page);
    edit->setObjectName(c.editName);
    edit->setToolTip(c.hint);
    edit->installEventFilter(this);
    fileEdits_[static_cast<int>(c.edit)] = edit;
    grid->addWidget(edit, row, 0);
    if (c.edit == FileEdit::Input) grid->addWidget(readButton, row, 1);
    ++row;
  }
  grid->setRowStretch(row, 1);

  connect(inputButton, &QPushButton::clicked, this, &TOrvalisForm::OpenInFile);
  connect(newButton, &QPushButton::clicked, this, &TOrvalisForm::OpenNewFile);
  connect(outputButton, &QPushButton::clicked, this, &TOrvalisForm::OpenOutFile);
  connect(readButton, &QPushButton::clicked, this, &TOrvalisForm::ReadDataButtonClick);
  return page;
}

QWidget* TOrvalisForm::buildSitePage() {
  auto* page = new QWidget;
  page->setObjectName("SiteData");
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(label("STEP 3: If using an existing input file, review the data below.", "SiteLabel1", page, true));
  layout->addWidget(label("If using a new input file, provide the requested data below.", "SiteLabel2", page, true));
  layout->addWidget(hline(page));

  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
  struct SiteRow {
    SiteField field;
    const char* name;
    const char* caption;
    const char* hint;
  };
  const SiteRow rows[4] = {
      {SiteField::SiteName, "SiteNameEdit", "Name of site:", "Name of the site"},
      {SiteField::Lat, "LatEdit", "Latitude (degrees to the nearest tenth; north positive, south negative):",
       "Latitude in degrees to the nearest tenth, north positive, south negative"},
      {SiteField::Lon, "LonEdit", "Longitude (degrees to the nearest tenth; east positive, west negative):",
       "Longitude in degrees to the nearest tenth, east positive, west negative"},
      {SiteField::Elev, "ElevEdit", "Elevation (metres):", "Elevation in metres"},
  };
  int n = 3;
  for (const SiteRow& r : rows) {
    auto* edit = new QLineEdit(page);
    edit->setObjectName(r.name);
    edit->setToolTip(r.hint);
    siteEdits_[static_cast<int>(r.field)] = edit;
    auto* caption = label(r.caption, QString("SiteLabel%1").arg(n++), page);
    caption->setBuddy(edit);
    form->addRow(caption, edit);
  }
  CloudComboBox_ = new QComboBox(page);
  CloudComboBox_->setObjectName("CloudComboBox");
  CloudComboBox_->setToolTip("Set cloudiness level for Budyko model");
  CloudComboBox_->addItems({"", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"});
  CloudComboBox_->setMinimumContentsLength(6);
  CloudComboBox_->setCurrentIndex(-1);
  auto* cloudCaption = label("Cloudiness (fraction of the sky obscured):", "SiteLabel7", page);
  cloudCaption->setBuddy(CloudComboBox_);
  auto* cloudRow = new QHBoxLayout;
  cloudRow->addWidget(CloudComboBox_);
  cloudRow->addStretch(1);
  form->addRow(cloudCaption, cloudRow);
  layout->addLayout(form);
  layout->addStretch(1);

  auto* save =
      button("Save New Input Data", "SaveNewButton1", "Save the data typed on these pages as the new input file", page);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(save);
  layout->addLayout(buttons);

  connect(CloudComboBox_, &QComboBox::activated, this, &TOrvalisForm::CloudComboBoxChange);
  connect(save, &QPushButton::clicked, this, &TOrvalisForm::SaveNewButtonClick);
  return page;
}

QWidget* TOrvalisForm::buildClimatePage() {
  auto* page = new QWidget;
  page->setObjectName("ClimateData");
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(
      label("STEP 4: If using an existing input file, review the data below.", "ClimateLabel1", page, true));
  layout->addWidget(label("If using a new input file, provide the requested data below.", "ClimateLabel2", page, true));
  layout->addWidget(hline(page));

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
  layout->addLayout(grid);
  layout->addSpacing(fontMetrics().height() / 2);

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
  layout->addLayout(bottom);
  layout->addStretch(1);

  connect(save, &QPushButton::clicked, this, &TOrvalisForm::SaveNewButtonClick);
  return page;
}

QWidget* TOrvalisForm::buildModelsPage() {
  auto* page = new QWidget;
  page->setObjectName("ExecuteProgram");
  auto* columns = new QHBoxLayout(page);
  auto* left = new QVBoxLayout;
  columns->addLayout(left, 0);

  left->addWidget(label("STEP 5: Select the models you wish to run.", "ExecuteLabel1", page, true));
  struct ModelRow {
    ModelEntry entry;
    const char* name;
    const char* caption;
  };
  const ModelRow models[orvalis::kModelEntryCount] = {
      {ModelEntry::Budyko, "BudykoBox", "Budyko water- and energy-balance model:"},
      {ModelEntry::Holdridge, "HoldridgeBox", "Holdridge life zone classification:"},
      {ModelEntry::Koeppen, "KoeppenBox", "Koeppen climate classification:"},
      {ModelEntry::LiethWhittaker, "LiethWhittakerBox", "Lieth-Whittaker model:"},
      {ModelEntry::Thornthwaite, "ThornthwaiteBox", "Thornthwaite and related models:"},
      {ModelEntry::Woodward, "WoodwardBox", "Woodward water-balance model:"},
  };
  for (const ModelRow& m : models) {
    auto* box = new QCheckBox(m.caption, page);
    box->setObjectName(m.name);
    box->setChecked(true);
    modelBoxes_[static_cast<int>(m.entry)] = box;
    left->addWidget(box);
  }
  left->addSpacing(fontMetrics().height());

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
  left->addLayout(runRow);
  left->addSpacing(fontMetrics().height() / 2);

  auto* reviewRow = new QHBoxLayout;
  reviewRow->addWidget(label("STEP 7: Review results", "ExecuteLabel5", page, true));
  auto* review = button("Review Results", "PrintButton", "Push button to review the results", page);
  reviewRow->addWidget(review);
  reviewRow->addStretch(1);
  left->addLayout(reviewRow);

  // The small climate chart goes here.
  smallChartSlot_ = new QWidget(page);
  smallChartSlot_->setObjectName("smallChartSlot");
  smallChartSlot_->setMinimumSize(fontMetrics().height() * 16, fontMetrics().height() * 9);
  smallChartSlot_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* slotLayout = new QVBoxLayout(smallChartSlot_);
  slotLayout->setContentsMargins(0, 0, 0, 0);
  SmallChart_ = new SmallChart(smallChartSlot_);
  SmallChart_->setObjectName("SmallChart");
  slotLayout->addWidget(SmallChart_);
  left->addWidget(smallChartSlot_, 1);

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

  // The results summary beside the progress log: one row per model that ran,
  // each leading to its section in the report viewer.
  summary_ = new QTableWidget(0, 3, page);
  summary_->setObjectName("ResultsSummaryTable");
  summary_->setHorizontalHeaderLabels({"Model", "Class or result", "Key number"});
  summary_->setToolTip("Double-click a model to read its section of the report");
  summary_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  summary_->setSelectionBehavior(QAbstractItemView::SelectRows);
  summary_->setSelectionMode(QAbstractItemView::SingleSelection);
  summary_->verticalHeader()->hide();
  summary_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  summary_->horizontalHeader()->setStretchLastSection(true);
  auto* results = new QSplitter(Qt::Vertical, page);
  results->setObjectName("ResultsSplitter");
  results->addWidget(OrvalisUpdateMemo_);
  results->addWidget(summary_);
  columns->addWidget(results, 1);
  connect(summary_, &QTableWidget::cellActivated, this, [this](int row, int) { SummaryRowClick(row); });

  connect(run, &QPushButton::clicked, this, &TOrvalisForm::ExecuteButtonClick);
  connect(review, &QPushButton::clicked, this, &TOrvalisForm::PrintButtonClick);
  return page;
}

QWidget* TOrvalisForm::buildBatchPanel() {
  batchPanel_ = new QFrame(this);
  batchPanel_->setObjectName("BatchProgressPanel");
  auto* row = new QHBoxLayout(batchPanel_);
  batchLabel_ = label("", "BatchProgressLabel", batchPanel_);
  batchBar_ = new QProgressBar(batchPanel_);
  batchBar_->setObjectName("BatchProgressBar");
  cancelBatchButton_ =
      button("Cancel batch", "CancelBatchButton", "Stop the batch run after the site that is running now", batchPanel_);
  row->addWidget(batchLabel_);
  row->addWidget(batchBar_, 1);
  row->addWidget(cancelBatchButton_);
  batchPanel_->hide();
  connect(cancelBatchButton_, &QPushButton::clicked, this, [this] { cancelRequested_ = true; });
  return batchPanel_;
}

void TOrvalisForm::buildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu1");
  auto item = [this](QMenu* menu, const QString& text, const char* name, void (TOrvalisForm::*handler)()) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, handler);
    return a;
  };

  QMenu* file = bar->addMenu("&File");
  file->setObjectName("File1");
  item(file, "Open &batch file", "Openbatchfile1", &TOrvalisForm::Openbatchfile1Click);
  item(file, "C&lose batch file", "Closebatchfile1", &TOrvalisForm::Closebatchfile1Click);
  item(file, "Run a site &table...", "Runsitetable1", &TOrvalisForm::Runsitetable1Click);
  file->addSeparator();
  item(file, "&Close input file", "Closeinputfile1", &TOrvalisForm::Closeinputfile1Click);
  item(file, "Close &output file", "Closeoutputfile1", &TOrvalisForm::Closeoutputfile1Click);
  item(file, "Close &all", "Close1", &TOrvalisForm::Close1Click);
  file->addSeparator();
  item(file, "&Exit", "Exit1", &TOrvalisForm::Exit1Click);

  QMenu* charts = bar->addMenu("&Charts");
  charts->setObjectName("Charts1");
  item(charts, "&Plot climate data", "Plotclimatedata", &TOrvalisForm::PlotclimatedataClick);
  siteOnTheCharts_ = item(charts, "Site on the charts", "Siteonthecharts1", &TOrvalisForm::SiteOnTheChartsClick);
  siteOnTheCharts_->setEnabled(false);
  charts->addSeparator();
  item(charts, "&Budyko classification", "Budykoclassification1", &TOrvalisForm::Budykoclassification1Click);
  item(charts, "&Holdridge classification", "Holdridgeclassification1", &TOrvalisForm::Holdridgeclassification1Click);
  QMenu* koeppen = charts->addMenu("Koeppen classification");
  koeppen->setObjectName("Koeppenclassification1");
  item(koeppen, "Koeppen &A climates", "KoeppenAclimates1", &TOrvalisForm::KoeppenAclimates1Click);
  item(koeppen, "Koeppen &B climates", "KoeppenBclimates1", &TOrvalisForm::KoeppenBclimates1Click);
  item(koeppen, "Koeppen &secondary groups", "Koeppensecondarygroups1", &TOrvalisForm::Koeppensecondarygroups1Click);
  item(koeppen, "Koeppen &tertiary groups", "Koeppentertiarygroups1", &TOrvalisForm::Koeppentertiarygroups1Click);
  item(charts, "&Lieth-Whittaker classification", "LiethWhittakerclassification1",
       &TOrvalisForm::LiethWhittakerclassification1Click);
  item(charts, "&Mather-Yoshioka classification", "MatherYoshiokaclassification1",
       &TOrvalisForm::MatherYoshiokaclassification1Click);
  item(charts, "&Stephenson classification", "Stephensonclassification1",
       &TOrvalisForm::Stephensonclassification1Click);

  QMenu* help = bar->addMenu("&Help");
  help->setObjectName("Help1");
  item(help, "Orvalis help", "Orvalishelp1", &TOrvalisForm::Orvalishelp1Click);
  item(help, "&About Orvalis", "About1", &TOrvalisForm::About1Click);
}

void TOrvalisForm::buildStatusBars() {
  auto* bar1 = new QStatusBar(this);
  bar1->setObjectName("OrvalisStatusBar1");
  bar1->setSizeGripEnabled(false);
  status1_ = label("", "OrvalisStatusBar1Text", bar1);
  bar1->addWidget(status1_, 1);

  auto* bar2 = new QStatusBar(this);
  bar2->setObjectName("OrvalisStatusBar2");
  for (int i = 0; i < 3; ++i) {
    status2_[i] = label("", QString("OrvalisStatusBar2Panel%1").arg(i), bar2);
    status2_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    status2_[i]->setMinimumWidth(125);
    bar2->addWidget(status2_[i], 1);
  }
  setStatusBar(bar2);
}

// ---------------------------------------------------------------- events

template <class Handler>
void TOrvalisForm::guarded(Handler&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    showError(QString::fromUtf8(e.what()));
  }
}

void TOrvalisForm::OpenInFile() {
  guarded([this] { orvalis::OpenInFile(state_, *this, *this); });
}
void TOrvalisForm::OpenNewFile() {
  guarded([this] { orvalis::OpenNewFile(state_, *this, *this); });
}
void TOrvalisForm::OpenOutFile() {
  guarded([this] { orvalis::OpenOutFile(state_, *this, *this); });
}
void TOrvalisForm::InputFileEditEnter() {
  guarded([this] { orvalis::InputFileEditEnter(state_, *this); });
}
void TOrvalisForm::InputFileEditExit() {
  guarded([this] { orvalis::InputFileEditExit(state_, *this, *this); });
}
void TOrvalisForm::NewFileEditEnter() {
  guarded([this] { orvalis::NewFileEditEnter(state_, *this); });
}
void TOrvalisForm::NewFileEditExit() {
  guarded([this] { orvalis::NewFileEditExit(state_, *this, *this); });
}
void TOrvalisForm::OutputFileEditEnter() {
  guarded([this] { orvalis::OutputFileEditEnter(state_, *this); });
}
void TOrvalisForm::OutputFileEditExit() {
  guarded([this] { orvalis::OutputFileEditExit(state_, *this, *this); });
}
void TOrvalisForm::check_infile() {
  guarded([this] { orvalis::check_infile(state_, *this, *this); });
}
void TOrvalisForm::ReadDataButtonClick() {
  guarded([this] { orvalis::ReadDataButtonClick(state_, *this, *this, *this); });
}
void TOrvalisForm::SaveNewButtonClick() {
  guarded([this] { orvalis::SaveNewButtonClick(state_, *this, *this, *this, *this); });
}
void TOrvalisForm::CloudComboBoxChange(int itemIndex) { orvalis::CloudComboBoxChange(state_, itemIndex); }
void TOrvalisForm::PrintButtonClick() { orvalis::PrintButtonClick(*this); }
void TOrvalisForm::Openbatchfile1Click() {
  guarded([this] { orvalis::Openbatchfile1Click(state_, *this, *this); });
}
void TOrvalisForm::Closebatchfile1Click() {
  guarded([this] { orvalis::Closebatchfile1Click(state_, *this); });
}
void TOrvalisForm::Closeinputfile1Click() {
  guarded([this] { orvalis::Closeinputfile1Click(state_, *this, *this, *this); });
}
void TOrvalisForm::Closeoutputfile1Click() {
  guarded([this] { orvalis::Closeoutputfile1Click(state_, *this, *this); });
}
void TOrvalisForm::Close1Click() {
  guarded([this] { orvalis::Close1Click(state_, *this, *this, *this); });
}

void TOrvalisForm::beginRun(const QString& what, bool showPanel) {
  running_ = true;
  cancelRequested_ = false;
  OrvalisControl_->setEnabled(false);
  menuBar()->setEnabled(false);
  if (showPanel) {
    batchLabel_->setText(what);
    batchBar_->setRange(0, 0);
    cancelBatchButton_->setEnabled(true);
    batchPanel_->show();
    QApplication::processEvents();
  }
  QApplication::setOverrideCursor(Qt::BusyCursor);
}

void TOrvalisForm::endRun() {
  QApplication::restoreOverrideCursor();
  batchPanel_->hide();
  OrvalisControl_->setEnabled(true);
  menuBar()->setEnabled(true);
  running_ = false;
  if (closeAfterRun_) close();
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

void TOrvalisForm::Runsitetable1Click() {
  if (running_) return;
  guarded([this] { orvalis::Runsitetable1Click(state_, *this, *this, *this); });
}

void TOrvalisForm::runInBackground(const std::string& what,
                                   const std::function<void(const ProgressReport&, const CancelQuery&)>& work) {
  // The work runs on a thread of its own (and its helpers); this thread keeps
  // the window painted and shows the units done until it ends.
  beginRun(fromBytes(what) + "…", true);
  std::atomic<long> done = 0;
  std::atomic<bool> finished = false;
  std::exception_ptr error;
  std::thread worker([&] {
    try {
      work([&](long n) { done = n; }, [&] { return cancelRequested_.load(); });
    } catch (...) {
      error = std::current_exception();
    }
    finished = true;
  });
  QEventLoop loop;
  QTimer poll;
  connect(&poll, &QTimer::timeout, &loop, [&] {
    batchLabel_->setText(QString("%1: %2 done").arg(fromBytes(what)).arg(done.load()));
    if (finished) loop.quit();
  });
  poll.start(50);
  loop.exec();
  worker.join();
  endRun();
  if (error) std::rethrow_exception(error);
}

void TOrvalisForm::showResults() {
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
  siteCharts_->draw(
      orvalis::refcharts::SiteOnChartsOf(state_.result, orvalis::chart::ChartTitle(state_.SITENAME)));
  QApplication::restoreOverrideCursor();
  siteCharts_->show();
  siteCharts_->raise();
}

void TOrvalisForm::Exit1Click() { close(); }

void TOrvalisForm::About1Click() { AboutDialog_->exec(); }

void TOrvalisForm::Orvalishelp1Click() {
  openDocument(orvalis::FindDocument(orvalis::HELPDOCUMENT, state_.ORVALISPATH, installedDocuments_), false);
}

// The reference charts are looked for in the start-up folder, which stays the
// current folder from then on, and then where Orvalis was installed.
void TOrvalisForm::openChart(const char* document) {
  std::error_code ec;
  std::filesystem::current_path(state_.ORVALISPATH, ec);
  openDocument(orvalis::FindDocument(document, state_.ORVALISPATH, installedDocuments_), true);
}

void TOrvalisForm::Budykoclassification1Click() { openChart(orvalis::BUDYKOCHART); }
void TOrvalisForm::Holdridgeclassification1Click() { openChart(orvalis::HOLDRIDGECHART); }
void TOrvalisForm::KoeppenAclimates1Click() { openChart(orvalis::KOEPPENACHART); }
void TOrvalisForm::KoeppenBclimates1Click() { openChart(orvalis::KOEPPENBCHART); }
void TOrvalisForm::Koeppensecondarygroups1Click() { openChart(orvalis::KOEPPENSECONDARYCHART); }
void TOrvalisForm::Koeppentertiarygroups1Click() { openChart(orvalis::KOEPPENTERTIARYCHART); }
void TOrvalisForm::LiethWhittakerclassification1Click() { openChart(orvalis::LWCHART); }
void TOrvalisForm::MatherYoshiokaclassification1Click() { openChart(orvalis::MYCHART); }
void TOrvalisForm::Stephensonclassification1Click() { openChart(orvalis::STEPHENSONCHART); }

void TOrvalisForm::Tavrin() { SmallChart_->Tavrin(state_); }

void TOrvalisForm::PlotclimatedataClick() {
  if (!TavrinForm) TavrinForm = new TTavrinForm(state_);
  if (state_.BATCH_MODE) {
    TavrinForm->PlotBatchChart(state_.GFILE);  // stays hidden; throws IoError naming the file
  } else {
    TavrinForm->show();
    TavrinForm->raise();
    TavrinForm->activateWindow();
  }
}

bool TOrvalisForm::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
    // Focus that comes and goes with the whole window (a dialog opening, the
    // user switching programs) is no entering or leaving of an edit.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || inFocusHandler_ || running_)
      return QMainWindow::eventFilter(watched, event);
    for (int i = 0; i < 3; ++i) {
      if (watched != fileEdits_[i]) continue;
      inFocusHandler_ = true;
      const bool in = type == QEvent::FocusIn;
      switch (static_cast<FileEdit>(i)) {
        case FileEdit::Input:
          in ? InputFileEditEnter() : InputFileEditExit();
          break;
        case FileEdit::NewInput:
          in ? NewFileEditEnter() : NewFileEditExit();
          break;
        case FileEdit::Output:
          in ? OutputFileEditEnter() : OutputFileEditExit();
          break;
      }
      inFocusHandler_ = false;
    }
  } else if (type == QEvent::MouseButtonRelease) {
    for (int m = 1; m <= 12; ++m)
      if (watched == monthCaptions_[m]) check_infile();
  }
  return QMainWindow::eventFilter(watched, event);
}

void TOrvalisForm::closeEvent(QCloseEvent* event) {
  if (running_) {
    // A batch stops between two sites; the window closes after it.
    cancelRequested_ = true;
    closeAfterRun_ = true;
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

void TOrvalisForm::showError(const QString& text) { QMessageBox::critical(this, "Orvalis", text); }

// ---------------------------------------------------------------- Shell

QString TOrvalisForm::status1Text() const { return status1_->text(); }
QString TOrvalisForm::status2Text(int panel) const { return status2_.at(panel)->text(); }

void TOrvalisForm::clearProgress() { OrvalisUpdateMemo_->clear(); }
void TOrvalisForm::addProgress(std::string_view line) { OrvalisUpdateMemo_->appendPlainText(fromBytes(line)); }
void TOrvalisForm::setStatus1(std::string_view text) { status1_->setText(fromBytes(text)); }
void TOrvalisForm::setStatus2(int panel, std::string_view text) { status2_.at(panel)->setText(fromBytes(text)); }

bool TOrvalisForm::modelBoxTicked(ModelEntry entry) const { return modelBoxes_[static_cast<int>(entry)]->isChecked(); }

void TOrvalisForm::setFlagBox(FlagBox box, bool ticked) { flagBoxes_[static_cast<int>(box)]->setChecked(ticked); }
bool TOrvalisForm::flagBoxTicked(FlagBox box) const { return flagBoxes_[static_cast<int>(box)]->isChecked(); }

QLineEdit* TOrvalisForm::siteEdit(SiteField field) const { return siteEdits_[static_cast<int>(field)]; }
QLineEdit* TOrvalisForm::fileEdit(FileEdit edit) const { return fileEdits_[static_cast<int>(edit)]; }

void TOrvalisForm::setSiteField(SiteField field, std::string_view text) { siteEdit(field)->setText(fromBytes(text)); }
std::string TOrvalisForm::siteFieldText(SiteField field) const { return toBytes(siteEdit(field)->text()); }

void TOrvalisForm::setMonthField(Series series, int month, std::string_view text) {
  monthEdits_[static_cast<int>(series)].at(month)->setText(fromBytes(text));
}
std::string TOrvalisForm::monthFieldText(Series series, int month) const {
  return toBytes(monthEdits_[static_cast<int>(series)].at(month)->text());
}

void TOrvalisForm::clearEntryFields() {
  for (QLineEdit* e : siteEdits_) e->clear();
  for (const auto& row : monthEdits_)
    for (int m = 1; m <= 12; ++m) row[m]->clear();
}

void TOrvalisForm::clearFileEdits(bool input, bool newInput, bool output) {
  if (input) fileEdit(FileEdit::Input)->clear();
  if (newInput) fileEdit(FileEdit::NewInput)->clear();
  if (output) fileEdit(FileEdit::Output)->clear();
}

void TOrvalisForm::clearCloudSelection() { CloudComboBox_->setCurrentIndex(-1); }

char TOrvalisForm::decimalSeparator() const {
  // A separator outside ASCII (a few scripts have their own) falls back to
  // the point, which the core can always read.
  const QString point = QLocale().decimalPoint();
  if (point.size() == 1 && point[0].unicode() < 128) return static_cast<char>(point[0].unicode());
  return '.';
}

std::string TOrvalisForm::fileEditText(FileEdit edit) const { return toFileName(fileEdit(edit)->text()); }
void TOrvalisForm::setFileEdit(FileEdit edit, std::string_view text) { fileEdit(edit)->setText(fromFileName(text)); }

void TOrvalisForm::setFileEditHighlighted(FileEdit edit, bool highlighted) {
  QLineEdit* e = fileEdit(edit);
  QPalette p = e->palette();
  const QPalette standard = QApplication::palette(e);
  p.setColor(QPalette::Base, standard.color(highlighted ? QPalette::ToolTipBase : QPalette::Base));
  p.setColor(QPalette::Text, standard.color(highlighted ? QPalette::ToolTipText : QPalette::Text));
  e->setPalette(p);
}

std::optional<std::string> TOrvalisForm::chooseFile(const orvalis::FileDialogRequest& request) {
  using orvalis::FileRole;
  static const char* const kTitles[] = {"Open existing input file", "Create new input file", "Create output file",
                                        "Open batch file",          "Open site table",       "Create results table"};
  QFileDialog dialog(this, kTitles[static_cast<int>(request.role)]);
  dialog.setObjectName("OpenDialog");
  const bool mustExist =
      request.role == FileRole::Input || request.role == FileRole::Batch || request.role == FileRole::Table;
  dialog.setAcceptMode(mustExist ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // The core decides what becomes of an existing name (refusal or backup).
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setNameFilter(nameFilter(request.filter));
  dialog.setDefaultSuffix(request.role == FileRole::Table || request.role == FileRole::Results ? "csv" : "dat");
  dialog.setDirectory(request.folder.empty() ? lastDialogFolder_ : fromFileName(request.folder));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  lastDialogFolder_ = dialog.directory().absolutePath();
  return toFileName(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}

void TOrvalisForm::redrawSmallChart(const orvalis::SiteState&) { Tavrin(); }

void TOrvalisForm::showMessage(std::string_view text) { QMessageBox::information(this, "Orvalis", fromBytes(text)); }

void TOrvalisForm::openDocument(const std::string& path, bool) {
  // The desktop decides how large the viewer's window is.
  QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(fromFileName(path)).absoluteFilePath()));
}

bool TOrvalisForm::batchProgress(int sitesDone, int sitesListed) {
  batchBar_->setRange(0, sitesListed);
  batchBar_->setValue(sitesDone);
  batchLabel_->setText(QString("Sites done: %1 of %2").arg(sitesDone).arg(sitesListed));
  QApplication::processEvents();
  return !cancelRequested_;
}

void TOrvalisForm::saveBatchChart(const orvalis::SiteState&, const std::string&) { PlotclimatedataClick(); }
