#include "chart/tavrin_form.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "chart/climate_chart.h"
#include "chart/walter_lieth_view.h"
#include "core/errors.h"
#include "core/site_state.h"

namespace {

using orvalis::chart::kWindowChartHeight;
using orvalis::chart::kWindowChartWidth;

// The chart view asks for the size that batch images have, so a new window
// opens with its chart at that size.
class TavrinChartView : public QChartView {
 public:
  using QChartView::QChartView;
  QSize sizeHint() const override { return {kWindowChartWidth, kWindowChartHeight}; }
};

QString askPngFileName(QWidget* parent) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(QStringLiteral("Portable Network Graphics (*.png)"));
  dialog.setDefaultSuffix(QStringLiteral("png"));
  dialog.selectFile(QString());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

}  // namespace

TTavrinForm::TTavrinForm(const orvalis::SiteState& state, QWidget* parent)
    : QMainWindow(parent), state_(state), chart_(new orvalis::chart::ClimateChart(orvalis::chart::ChartKind::Window)) {
  // FormCreate. Closing destroys the window; a QPointer holding it empties.
  setAttribute(Qt::WA_DeleteOnClose);
  // The program ends with its main window, whether a chart window is open or not.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(QStringLiteral("Tavrin"));
  askFileName = askPngFileName;
  showError = [](QWidget* w, const QString& text) { QMessageBox::critical(w, QStringLiteral("Tavrin"), text); };

  view_ = new TavrinChartView(chart_);
  view_->setObjectName(QStringLiteral("ClimateDataChart"));
  view_->setRenderHint(QPainter::Antialiasing);
  view_->setFrameShape(QFrame::NoFrame);
  view_->setRubberBand(QChartView::NoRubberBand);  // the chart does not zoom
  view_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

  walterLieth_ = new orvalis::chart::WalterLiethView;
  walterLieth_->setObjectName(QStringLiteral("WalterLiethDiagram"));
  walterLieth_->hide();
  styleBox_ = new QComboBox;
  styleBox_->setObjectName(QStringLiteral("ChartStyleBox"));
  styleBox_->addItems({QStringLiteral("Climate chart"), QStringLiteral("Walter-Lieth diagram")});
  // The chosen chart takes the place of the other.
  connect(styleBox_, &QComboBox::currentIndexChanged, this, [this](int i) {
    view_->setVisible(i == 0);
    walterLieth_->setVisible(i == 1);
  });

  tavrinButton_ = new QPushButton(QStringLiteral("Plot climate data"));
  tavrinButton_->setObjectName(QStringLiteral("TavrinButton"));
  exitChartButton_ = new QPushButton(QStringLiteral("Exit chart"));
  exitChartButton_->setObjectName(QStringLiteral("ExitChartButton"));
  connect(tavrinButton_, &QPushButton::clicked, this, [this] { TavrinButtonClick(); });
  connect(exitChartButton_, &QPushButton::clicked, this, [this] { ExitChartButtonClick(); });

  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 6);
  layout->addWidget(view_, 1);
  layout->addWidget(walterLieth_, 1);
  auto* buttons = new QHBoxLayout;
  auto* styleLabel = new QLabel(QStringLiteral("Chart:"));
  styleLabel->setBuddy(styleBox_);
  buttons->addSpacing(12);
  buttons->addWidget(styleLabel);
  buttons->addWidget(styleBox_);
  buttons->addStretch(1);
  buttons->addWidget(tavrinButton_);
  buttons->addSpacing(24);
  buttons->addWidget(exitChartButton_);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  setCentralWidget(central);

  // PlotMenu: File with "&Save..." and "E&xit"; the print items and the
  // separator before them are hidden.
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  save1_ = file->addAction(QStringLiteral("&Save..."), this, [this] { Save1Click(); });
  QAction* printSeparator = file->addSeparator();
  QAction* print1 = file->addAction(QStringLiteral("&Print..."), this, [this] { Print1Click(); });
  QAction* printSetup1 = file->addAction(QStringLiteral("P&rint Setup..."), this, [this] { PrintSetup1Click(); });
  for (QAction* hidden : {printSeparator, print1, printSetup1}) hidden->setVisible(false);
  file->addSeparator();
  file->addAction(QStringLiteral("E&xit"), this, [this] { ExitChartButtonClick(); });

  resize(sizeHint());
}

TTavrinForm::~TTavrinForm() = default;

void TTavrinForm::TavrinButtonClick() {
  chart_->draw(state_);
  walterLieth_->draw(orvalis::chart::BuildWalterLieth(state_));
}

orvalis::chart::ChartStyle TTavrinForm::chartStyle() const {
  return styleBox_->currentIndex() == 1 ? orvalis::chart::ChartStyle::WalterLieth : orvalis::chart::ChartStyle::Classic;
}

void TTavrinForm::setChartStyle(orvalis::chart::ChartStyle style) {
  styleBox_->setCurrentIndex(style == orvalis::chart::ChartStyle::WalterLieth ? 1 : 0);
}

void TTavrinForm::ExitChartButtonClick() { close(); }

void TTavrinForm::Save1Click() {
  const QString name = askFileName(this);
  if (name.isEmpty()) return;
  PNGFILE = name;
  try {
    SaveChartImage(QFile::encodeName(name).toStdString());
  } catch (const orvalis::OrvalisError& e) {
    showError(this, QString::fromLocal8Bit(e.what()));
  }
}

void TTavrinForm::SaveChartImage(const std::string& path) {
  // A window that was never shown has its size but has not laid out its
  // children yet: do that now, so the image has the chart's size in the window.
  if (!isVisible()) {
    layout()->activate();
    centralWidget()->layout()->activate();
  }
  if (chartStyle() == orvalis::chart::ChartStyle::WalterLieth)
    orvalis::chart::WritePng(orvalis::chart::RenderWalterLieth(walterLieth_->data(), walterLieth_->size()), path);
  else
    orvalis::chart::WritePng(orvalis::chart::RenderChartView(*view_), path);
}

void TTavrinForm::PlotBatchChart(const std::string& path) {
  TavrinButtonClick();
  SaveChartImage(path);
}
