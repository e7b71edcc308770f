#pragma once
// "Site on the charts": the charts that place the site of the last run among
// the classes, one tab each, with "Save..." for the chart shown.

#include <QDialog>
#include <QImage>
#include <functional>
#include <vector>

#include "refcharts/planes.h"

class QTabWidget;

class SiteChartsDialog : public QDialog {
 public:
  explicit SiteChartsDialog(QWidget* parent = nullptr);

  // Draws the charts whose models ran for the site.
  void draw(const orvalis::refcharts::SiteOnCharts& site);
  // "Save...": asks for a name and writes the chart shown as a PNG image.
  void save();

  QTabWidget* tabs() const { return tabs_; }
  const std::vector<QImage>& images() const { return images_; }
  // The save dialog and the error box; tests replace them.
  std::function<QString(QWidget*)> askFileName;
  std::function<void(QWidget*, const QString&)> showError;

 private:
  QTabWidget* tabs_;
  std::vector<QImage> images_;
};
