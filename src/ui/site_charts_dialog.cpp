#include "ui/site_charts_dialog.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "chart/climate_chart.h"
#include "core/errors.h"
#include "refcharts/charts.h"

namespace {

// A chart scaled to the width of its tab.
class ChartLabel : public QLabel {
 public:
  explicit ChartLabel(const QImage& image) : image_(image) {
    setAlignment(Qt::AlignCenter);
    setMinimumSize(200, 140);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    setPixmap(QPixmap::fromImage(image_.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    QLabel::resizeEvent(e);
  }

 private:
  QImage image_;
};

}  // namespace

SiteChartsDialog::SiteChartsDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("SiteChartsDialog");
  setWindowTitle("Site on the charts");
  askFileName = [](QWidget* w) {
    return QFileDialog::getSaveFileName(w, "Save chart as", {}, "Portable Network Graphics (*.png)");
  };
  showError = [](QWidget* w, const QString& t) { QMessageBox::critical(w, "Orvalis", t); };
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("SiteChartTabs");
  auto* save = new QPushButton("Save...", this);
  save->setObjectName("SiteChartSaveButton");
  auto* close = new QPushButton("Close", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(save);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_, 1);
  layout->addLayout(buttons);
  resize(980, 760);
  connect(save, &QPushButton::clicked, this, [this] { this->save(); });
  connect(close, &QPushButton::clicked, this, &QDialog::close);
}

void SiteChartsDialog::draw(const orvalis::refcharts::SiteOnCharts& site) {
  using namespace orvalis::refcharts;
  tabs_->clear();
  images_.clear();
  for (const SiteChartName& c : kSiteCharts) {
    if (!HasChart(site, c.chart)) continue;
    images_.push_back(SiteChartImage(c.chart, site));
    tabs_->addTab(new ChartLabel(images_.back()), c.title);
  }
  setWindowTitle("Site on the charts: " + QString::fromStdString(site.name));
}

void SiteChartsDialog::save() {
  const int shown = tabs_->currentIndex();
  if (shown < 0) return;
  const QString name = askFileName(this);
  if (name.isEmpty()) return;
  try {
    orvalis::chart::WritePng(images_[static_cast<std::size_t>(shown)], QFile::encodeName(name).toStdString());
  } catch (const orvalis::OrvalisError& e) {
    showError(this, QString::fromLocal8Bit(e.what()));
  }
}
