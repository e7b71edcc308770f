// The menus of the main window: building the File, Charts and Help menus, and
// their items' events: batch files, site tables and closing files, the chart
// window, the reference charts, the help document and About.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <filesystem>
#include <system_error>

#include "chart/tavrin_form.h"
#include "core/constants.h"
#include "app/file_selection.h"
#include "run/state.h"
#include "app/run_actions.h"
#include "ui/about_dialog.h"
#include "ui/document_lookup.h"
#include "ui/form_common.h"
#include "ui/orvalis_form.h"

namespace {

QAction* addItem(TOrvalisForm* form, QMenu* menu, const QString& text, const char* name,
                 void (TOrvalisForm::*handler)()) {
  QAction* a = menu->addAction(text);
  a->setObjectName(name);
  QObject::connect(a, &QAction::triggered, form, handler);
  return a;
}

}  // namespace

void TOrvalisForm::buildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu1");
  addFileMenu(bar);
  addChartsMenu(bar);
  addHelpMenu(bar);
}

void TOrvalisForm::addFileMenu(QMenuBar* bar) {
  QMenu* file = bar->addMenu("&File");
  file->setObjectName("File1");
  addItem(this, file, "Open &batch file", "Openbatchfile1", &TOrvalisForm::Openbatchfile1Click);
  addItem(this, file, "C&lose batch file", "Closebatchfile1", &TOrvalisForm::Closebatchfile1Click);
  addItem(this, file, "Run a site &table...", "Runsitetable1", &TOrvalisForm::Runsitetable1Click);
  file->addSeparator();
  addItem(this, file, "&Close input file", "Closeinputfile1", &TOrvalisForm::Closeinputfile1Click);
  addItem(this, file, "Close &output file", "Closeoutputfile1", &TOrvalisForm::Closeoutputfile1Click);
  addItem(this, file, "Close &all", "Close1", &TOrvalisForm::Close1Click);
  file->addSeparator();
  addItem(this, file, "&Exit", "Exit1", &TOrvalisForm::Exit1Click);
}

void TOrvalisForm::addChartsMenu(QMenuBar* bar) {
  QMenu* charts = bar->addMenu("&Charts");
  charts->setObjectName("Charts1");
  addItem(this, charts, "&Plot climate data", "Plotclimatedata", &TOrvalisForm::PlotclimatedataClick);
  siteOnTheCharts_ =
      addItem(this, charts, "Site on the charts", "Siteonthecharts1", &TOrvalisForm::SiteOnTheChartsClick);
  siteOnTheCharts_->setEnabled(false);
  charts->addSeparator();
  addItem(this, charts, "&Budyko classification", "Budykoclassification1", &TOrvalisForm::Budykoclassification1Click);
  addItem(this, charts, "&Holdridge classification", "Holdridgeclassification1",
          &TOrvalisForm::Holdridgeclassification1Click);
  QMenu* koeppen = charts->addMenu("Koeppen classification");
  koeppen->setObjectName("Koeppenclassification1");
  addItem(this, koeppen, "Koeppen &A climates", "KoeppenAclimates1", &TOrvalisForm::KoeppenAclimates1Click);
  addItem(this, koeppen, "Koeppen &B climates", "KoeppenBclimates1", &TOrvalisForm::KoeppenBclimates1Click);
  addItem(this, koeppen, "Koeppen &secondary groups", "Koeppensecondarygroups1",
          &TOrvalisForm::Koeppensecondarygroups1Click);
  addItem(this, koeppen, "Koeppen &tertiary groups", "Koeppentertiarygroups1",
          &TOrvalisForm::Koeppentertiarygroups1Click);
  addItem(this, charts, "&Lieth-Whittaker classification", "LiethWhittakerclassification1",
          &TOrvalisForm::LiethWhittakerclassification1Click);
  addItem(this, charts, "&Mather-Yoshioka classification", "MatherYoshiokaclassification1",
          &TOrvalisForm::MatherYoshiokaclassification1Click);
  addItem(this, charts, "&Stephenson classification", "Stephensonclassification1",
          &TOrvalisForm::Stephensonclassification1Click);
}

void TOrvalisForm::addHelpMenu(QMenuBar* bar) {
  QMenu* help = bar->addMenu("&Help");
  help->setObjectName("Help1");
  addItem(this, help, "Orvalis help", "Orvalishelp1", &TOrvalisForm::Orvalishelp1Click);
  addItem(this, help, "&About Orvalis", "About1", &TOrvalisForm::About1Click);
}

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

void TOrvalisForm::Runsitetable1Click() {
  if (running_) return;
  guarded([this] { orvalis::Runsitetable1Click(state_, *this, *this, *this); });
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
