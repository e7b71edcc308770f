// Grabs the four pages of the main window with a site read in, the report
// viewer, the site on its charts and the Walter-Lieth diagram, for the
// documentation. Run under a display server (xvfb-run -a) with the folder to
// write the images to as the only argument.

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "chart/walter_lieth.h"
#include "run/state.h"
#include "support/test_support.h"
#include "ui/orvalis_form.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
    return 2;
  }
  const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  QDir().mkpath(out);

  QTemporaryDir work;
  QDir::setCurrent(work.path());
  orvalis::test::writeFile("vienna.dat", orvalis::test::temperateSiteFile());

  auto state = std::make_unique<orvalis::State>();
  TOrvalisForm form(*state);
  form.resize(form.sizeHint());
  form.show();
  form.setFileEdit(orvalis::FileEdit::Input, "vienna.dat");
  form.InputFileEditExit();
  form.setFileEdit(orvalis::FileEdit::Output, "vienna.out");
  form.OutputFileEditExit();
  form.ReadDataButtonClick();

  auto* pages = form.findChild<QTabWidget*>("OrvalisControl");
  const char* names[4] = {"1-files.png", "2-site.png", "3-climate.png", "4-models.png"};
  for (int i = 0; i < 4; ++i) {
    if (i == 3) form.ExecuteButtonClick();
    pages->setCurrentIndex(i);
    QApplication::processEvents();
    if (!form.grab().save(out + "/" + names[i])) {
      std::fprintf(stderr, "cannot write %s\n", names[i]);
      return 1;
    }
  }
  // The results: the report viewer at a model's section, the site on its
  // charts and the Walter-Lieth diagram.
  auto grab = [&](QWidget& w, const char* name) {
    QApplication::processEvents();
    if (!w.grab().save(out + "/" + name)) {
      std::fprintf(stderr, "cannot write %s\n", name);
      return false;
    }
    return true;
  };
  form.SummaryRowClick(1);
  if (!grab(*form.reportViewer(), "5-report.png")) return 1;
  form.SiteOnTheChartsClick();
  if (!grab(*form.siteChartsDialog(), "6-site-on-the-charts.png")) return 1;
  form.setFileEdit(orvalis::FileEdit::Input, "vienna.dat");
  form.InputFileEditExit();
  form.ReadDataButtonClick();
  form.PlotclimatedataClick();
  form.tavrinForm()->setChartStyle(orvalis::chart::ChartStyle::WalterLieth);
  form.tavrinForm()->TavrinButtonClick();
  if (!grab(*form.tavrinForm(), "7-walter-lieth.png")) return 1;
  return 0;
}
