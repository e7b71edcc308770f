// The real window driven headless: the interactive road from choosing files
// to the review copy, typed data in a decimal-comma locale, a batch run with
// and without cancelling, the refusals, and the menus.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>

#include "chart/walter_lieth.h"
#include "chart/walter_lieth_view.h"
#include "run/results_summary.h"
#include "run/state.h"
#include "support/test_support.h"
#include "ui/about_dialog.h"
#include "ui/document_lookup.h"
#include "ui/orvalis_form.h"

namespace {

using orvalis::test::crlf;
using orvalis::test::readFile;
using orvalis::test::TempDir;
using orvalis::test::writeFile;

// The window with its dialogs and message boxes answered by the test.
class TestForm : public TOrvalisForm {
 public:
  using TOrvalisForm::TOrvalisForm;
  std::deque<std::optional<std::string>> answers;
  std::vector<orvalis::FileDialogRequest> requests;
  std::vector<std::string> messages, errors, documents;

  std::optional<std::string> chooseFile(const orvalis::FileDialogRequest& r) override {
    requests.push_back(r);
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
  void showMessage(std::string_view t) override { messages.emplace_back(t); }
  void openDocument(const std::string& p, bool) override { documents.push_back(p); }

 protected:
  void showError(const QString& t) override { errors.push_back(t.toStdString()); }
};

class Window : public ::testing::Test {
 protected:
  Window() : state_(std::make_unique<orvalis::State>()), s(*state_), form(s) {
    // The fields use points unless a test asks for a decimal-comma locale,
    // whatever the locale the tests run under.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    form.show();
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
  }
  ~Window() override { QLocale::setDefault(QLocale::c()); }

  template <class T>
  T* w(const QString& name) {
    T* found = form.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }
  void page(const char* name) {
    auto* tabs = w<QTabWidget>("OrvalisControl");
    tabs->setCurrentWidget(w<QWidget>(name));
  }
  void click(const char* button) {
    auto* b = w<QPushButton>(button);
    QWidget* p = b->parentWidget();
    while (p && p->parentWidget() && p->parentWidget()->objectName() != "qt_tabwidget_stackedwidget")
      p = p->parentWidget();
    if (p && !p->objectName().isEmpty()) page(p->objectName().toUtf8().constData());
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // Types into an edit and moves the focus on, as a person does with Tab.
  void type(const char* edit, const QString& text) {
    auto* e = w<QLineEdit>(edit);
    e->setFocus(Qt::TabFocusReason);
    e->selectAll();
    if (text.isEmpty())
      QTest::keyClick(e, Qt::Key_Delete);
    else
      QTest::keyClicks(e, text);
    if (e->objectName().endsWith("FileEdit")) w<QPushButton>("ReadDataButton")->setFocus(Qt::TabFocusReason);
  }
  QString panel(int n) { return form.status2Text(n); }
  QStringList log() { return w<QPlainTextEdit>("OrvalisUpdateMemo")->toPlainText().split('\n'); }

  TempDir dir;
  std::unique_ptr<orvalis::State> state_;
  orvalis::State& s;
  TestForm form;
};

TEST_F(Window, StartsOnTheFilesPageWithEveryModelTicked) {
  auto* tabs = w<QTabWidget>("OrvalisControl");
  EXPECT_EQ(tabs->currentWidget()->objectName(), "FileData");
  const char* captions[] = {"Select input and output files", "Review or provide site data",
                            "Review or provide climate data", "Select and execute models"};
  ASSERT_EQ(tabs->count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tabs->tabText(i), captions[i]);
  for (const char* box :
       {"BudykoBox", "HoldridgeBox", "KoeppenBox", "LiethWhittakerBox", "ThornthwaiteBox", "WoodwardBox"})
    EXPECT_TRUE(w<QCheckBox>(box)->isChecked()) << box;
  EXPECT_EQ(form.status1Text(), "");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(panel(i), "");
  EXPECT_EQ(s.ORVALISPATH, std::filesystem::current_path().string());
  EXPECT_EQ(form.windowTitle(), "Orvalis");
  EXPECT_FALSE(form.aboutDialog()->isVisible());
  EXPECT_EQ(form.aboutDialog()->windowTitle(), "About ORVALIS");
  EXPECT_NE(form.smallChartSlot(), nullptr);

  struct Item {
    const char* name;
    const char* text;
  };
  const Item items[] = {
      {"Openbatchfile1", "Open &batch file"},
      {"Closebatchfile1", "C&lose batch file"},
      {"Closeinputfile1", "&Close input file"},
      {"Closeoutputfile1", "Close &output file"},
      {"Close1", "Close &all"},
      {"Exit1", "&Exit"},
      {"Plotclimatedata", "&Plot climate data"},
      {"Budykoclassification1", "&Budyko classification"},
      {"Holdridgeclassification1", "&Holdridge classification"},
      {"KoeppenAclimates1", "Koeppen &A climates"},
      {"KoeppenBclimates1", "Koeppen &B climates"},
      {"Koeppensecondarygroups1", "Koeppen &secondary groups"},
      {"Koeppentertiarygroups1", "Koeppen &tertiary groups"},
      {"LiethWhittakerclassification1", "&Lieth-Whittaker classification"},
      {"MatherYoshiokaclassification1", "&Mather-Yoshioka classification"},
      {"Stephensonclassification1", "&Stephenson classification"},
      {"Orvalishelp1", "Orvalis help"},
      {"About1", "&About Orvalis"},
  };
  for (const Item& i : items) EXPECT_EQ(w<QAction>(i.name)->text(), i.text);
  EXPECT_EQ(w<QMenu>("File1")->title(), "&File");
  EXPECT_EQ(w<QMenu>("Charts1")->title(), "&Charts");
  EXPECT_EQ(w<QMenu>("Koeppenclassification1")->title(), "Koeppen classification");
  EXPECT_EQ(w<QMenu>("Help1")->title(), "&Help");
}

TEST_F(Window, InteractiveRoadFromFilesToTheReviewCopy) {
  writeFile("site.dat", orvalis::test::temperateSiteFile());
  form.answers = {dir.file("site.dat")};
  click("InputFileNameButton");
  EXPECT_EQ(w<QLineEdit>("InputFileEdit")->text().toStdString(), dir.file("site.dat"));
  EXPECT_EQ(panel(0), "Input file open.");
  EXPECT_EQ(form.status1Text(), "Finish choosing input and output files before proceeding.");

  form.answers = {dir.file("site.out")};
  click("OutputFileNameButton");
  EXPECT_EQ(panel(1), "Output file open.");
  EXPECT_EQ(form.status1Text(), "Input and output files have been chosen.");
  EXPECT_EQ(panel(2), "Import or provide site data.");
  ASSERT_EQ(form.requests.size(), 2u);
  EXPECT_EQ(form.requests[1].filter, "Output files (*.out)|*.out");

  click("ReadDataButton");
  EXPECT_TRUE(form.errors.empty()) << form.errors.front();
  EXPECT_EQ(w<QLineEdit>("SiteNameEdit")->text(), "Temperate Town");
  EXPECT_EQ(w<QLineEdit>("LatEdit")->text(), "48.2");
  EXPECT_EQ(w<QLineEdit>("JulMeanTemp")->text(), "20.2");
  EXPECT_EQ(w<QLineEdit>("DecRH")->text(), "83.0");
  EXPECT_EQ(form.status1Text(), "All set to go.");
  EXPECT_EQ(panel(2), "Site data imported.");
  EXPECT_TRUE(s.DATA_READ);

  w<QCheckBox>("WoodwardBox")->setChecked(false);
  click("ExecuteButton");
  EXPECT_TRUE(form.errors.empty()) << form.errors.front();
  const std::string report = readFile("site.out");
  EXPECT_EQ(report.rfind("Output from Orvalis Version 5.0.1.1\r\n", 0), 0u);
  EXPECT_NE(report.find("Contains climate data for: Temperate Town\r\n"), std::string::npos);
  EXPECT_EQ(readFile("OrvalisPrint.txt"), report);
  EXPECT_EQ(log().back(), "We're done!");
  EXPECT_EQ(w<QLineEdit>("LatEdit")->text(), "");
  EXPECT_EQ(w<QLineEdit>("OutputFileEdit")->text(), "");
  EXPECT_TRUE(s.OFILE.empty());
  EXPECT_EQ(form.status1Text(), "Choose new input and output files before proceeding.");
  EXPECT_EQ(panel(0), "Input file closed.");
  EXPECT_EQ(panel(1), "Output file closed.");

  click("PrintButton");
  ASSERT_EQ(form.documents.size(), 1u);
  EXPECT_EQ(form.documents[0], "OrvalisPrint.txt");
}

TEST_F(Window, TypedSiteIsSavedFromDecimalCommaFields) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  type("NewFileEdit", "neu.dat");
  EXPECT_EQ(panel(0), "New input file selected");
  EXPECT_EQ(s.IFILE, "neu.dat");

  page("SiteData");
  type("SiteNameEdit", "Kommastadt");
  type("LatEdit", "-33,9");
  type("LonEdit", "18,4");
  type("ElevEdit", "42");
  auto* cloud = w<QComboBox>("CloudComboBox");
  cloud->setFocus();
  QTest::keyClick(cloud, Qt::Key_Down);  // the empty item, then "0.1"
  QTest::keyClick(cloud, Qt::Key_Down);
  EXPECT_EQ(cloud->currentText(), "0.1");
  EXPECT_DOUBLE_EQ(s.CLOUD, 0.1);

  page("ClimateData");
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (const char* m : months) {
    type((QString(m) + "MeanTemp").toUtf8(), "15,5");
    type((QString(m) + "MaxTemp").toUtf8(), "30");
    type((QString(m) + "MinTemp").toUtf8(), "2,5");
    type((QString(m) + "Prec").toUtf8(), "40,1");
    type((QString(m) + "RH").toUtf8(), "70");
  }
  QTest::mouseClick(w<QCheckBox>("RadCheck"), Qt::LeftButton);
  click("SaveNewButton2");
  ASSERT_TRUE(form.errors.empty()) << form.errors.front();

  const std::string file = readFile("neu.dat");
  EXPECT_EQ(file.rfind(crlf({"Kommastadt", "   -33.9    18.4     42"}), 0), 0u) << file;
  EXPECT_NE(file.find("   15.5   15.5"), std::string::npos);
  EXPECT_NE(file.find("   40.1   40.1"), std::string::npos);
  EXPECT_NE(file.find("      0      0      1      0\r\n"), std::string::npos);
  // The radiation estimates appear in the fields with a comma and in the file
  // with a point, the same values.
  std::string radLine;
  for (const char* m : months) {
    const QString shown = w<QLineEdit>(QString(m) + "Rad")->text();
    EXPECT_TRUE(shown.contains(',')) << shown.toStdString();
    radLine += QString(shown).replace(',', '.').rightJustified(7).toStdString();
  }
  EXPECT_NE(file.find(radLine + "\r\n"), std::string::npos) << radLine;
  EXPECT_EQ(form.status1Text(), "All set to go.");
  EXPECT_EQ(panel(2), "Site data complete.");

  // A point where the locale has a comma stops the save; the file stays.
  type("MarMaxTemp", "30.5");
  click("SaveNewButton1");
  ASSERT_EQ(form.errors.size(), 1u);
  EXPECT_NE(form.errors[0].find("\"30.5\""), std::string::npos) << form.errors[0];
  EXPECT_EQ(readFile("neu.dat"), file);
}

TEST_F(Window, RefusedNamesAreReportedAndLeaveFilesAlone) {
  writeFile("site.dat", "site data");
  writeFile("taken.dat", "x");

  type("InputFileEdit", "");
  EXPECT_EQ(form.messages.back(), "Invalid path/filename specified for original measurement file.");

  type("InputFileEdit", "site.dat");
  EXPECT_EQ(panel(0), "Input file open.");
  type("OutputFileEdit", "site.dat");
  EXPECT_EQ(form.messages.back(),
            "This file name is the same as that of the input data file.  Please select another file name");
  EXPECT_EQ(readFile("site.dat"), "site data");
  EXPECT_EQ(panel(1), "Output file open");

  form.answers = {(std::filesystem::current_path() / "OrvalisPrint.txt").string()};
  click("OutputFileNameButton");
  EXPECT_EQ(form.messages.back(),
            "This file, OrvalisPrint.txt, is required by this program.  Please select another file name");
  EXPECT_FALSE(std::filesystem::exists("OrvalisPrint.txt"));

  type("NewFileEdit", "taken.dat");
  EXPECT_EQ(form.messages.back(), "The file you have named already exists.  Please select another name.");
  EXPECT_EQ(panel(0), "Select new input file");
  type("NewFileEdit", "free.dat");
  EXPECT_EQ(panel(0), "New input file selected");
  EXPECT_EQ(form.status1Text(), "Choose input and output files before proceeding.");

  // A month caption checks the input name again.
  page("ClimateData");
  s.IFILE = "gone.dat";
  QTest::mouseClick(w<QLabel>("Mar"), Qt::LeftButton);
  EXPECT_EQ(form.messages.back(), "Invalid path/filename specified for original measurement file.");
  EXPECT_EQ(form.messages.size(), 5u);

  // A run with no output file is stopped by the error handler.
  s.OFILE.clear();
  click("ExecuteButton");
  EXPECT_EQ(form.errors.size(), 1u);
  EXPECT_TRUE(w<QTabWidget>("OrvalisControl")->isEnabled());
}

TEST_F(Window, FileEditsWearTheToolTipColourWhileFocused) {
  auto* edit = w<QLineEdit>("OutputFileEdit");
  const QPalette standard = QApplication::palette(edit);
  edit->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(edit->palette().color(QPalette::Base), standard.color(QPalette::ToolTipBase));
  w<QLineEdit>("NewFileEdit")->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(edit->palette().color(QPalette::Base), standard.color(QPalette::Base));
  EXPECT_EQ(w<QLineEdit>("NewFileEdit")->palette().color(QPalette::Base), standard.color(QPalette::ToolTipBase));
  // Leaving the output edit empty chose no output file.
  EXPECT_FALSE(s.OUTFILE.isOpen());
  EXPECT_TRUE(form.messages.empty());
}

class BatchWindow : public Window {
 protected:
  void writeBatch(int sites) {
    std::vector<std::string> lines;
    for (int i = 1; i <= sites; ++i) {
      std::string text = orvalis::test::temperateSiteFile();
      text.replace(0, text.find('\r'), "Site " + std::to_string(i));
      writeFile("s" + std::to_string(i) + ".dat", text);
      lines.push_back("/s" + std::to_string(i) + ".dat");
      lines.push_back("/s" + std::to_string(i) + ".out");
      lines.push_back("/s" + std::to_string(i) + ".png");
      lines.push_back("0.4");
    }
    writeFile("sites.ini", crlf(lines));
    form.answers = {dir.file("sites.ini")};
    w<QAction>("Openbatchfile1")->trigger();
    ASSERT_TRUE(s.BATCH_MODE);
    EXPECT_EQ(panel(0), "Batch file open.");
  }
};

TEST_F(BatchWindow, EverySiteGetsItsReport) {
  writeBatch(3);
  click("ExecuteButton");
  ASSERT_TRUE(form.errors.empty()) << form.errors.front();
  for (int i = 1; i <= 3; ++i) {
    const std::string report = readFile("s" + std::to_string(i) + ".out");
    EXPECT_NE(report.find("Contains climate data for: Site " + std::to_string(i) + "\r\n"), std::string::npos);
  }
  EXPECT_EQ(log(), QStringList({"Running in batch mode.", "Now running models for site:", "Site 1", "Site 2", "Site 3",
                                " ", "We're done!"}));
  EXPECT_FALSE(s.BATCH_MODE);
  EXPECT_DOUBLE_EQ(s.CLOUD, 0.4);
  EXPECT_FALSE(std::filesystem::exists("OrvalisPrint.txt"));
  EXPECT_FALSE(w<QWidget>("BatchProgressPanel")->isVisible());
  EXPECT_TRUE(w<QTabWidget>("OrvalisControl")->isEnabled());
}

TEST_F(BatchWindow, CancelStopsBetweenSitesAndSaysWhere) {
  writeBatch(3);
  bool seenWhileRunning = false;
  QTimer::singleShot(0, &form, [&] {
    seenWhileRunning = w<QWidget>("BatchProgressPanel")->isVisible() && !w<QTabWidget>("OrvalisControl")->isEnabled();
    QTest::mouseClick(w<QPushButton>("CancelBatchButton"), Qt::LeftButton);
  });
  click("ExecuteButton");
  EXPECT_TRUE(seenWhileRunning);
  EXPECT_TRUE(std::filesystem::exists("s1.out"));
  EXPECT_NE(readFile("s1.out").find("Site 1"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("s2.out"));
  EXPECT_EQ(log().back(), "Batch run cancelled after site 1 of 3.");
  EXPECT_FALSE(s.BATCH_MODE);
}

// A site table from the File menu: the table and the results chosen by
// dialog, the ticked models run on worker threads while the window shows the
// rows done, and the log says where the results went.
TEST_F(Window, ASiteTableRunsFromTheFileMenu) {
  std::string table = "name,lat,lon,elev";
  for (int m = 1; m <= 12; ++m) table += ",mt" + std::to_string(m);
  for (int m = 1; m <= 12; ++m) table += ",mpr" + std::to_string(m);
  table += "\r\n";
  for (int i = 1; i <= 600; ++i) {
    table += "Site " + std::to_string(i) + "," + std::to_string(40 + i % 20) + ".5,10.0,200";
    for (int m = 1; m <= 12; ++m) table += "," + std::to_string(m + i % 7) + ".0";
    for (int m = 1; m <= 12; ++m) table += ",55.0";
    table += "\r\n";
  }
  writeFile("sites.csv", table);
  w<QCheckBox>("WoodwardBox")->setChecked(false);
  form.answers = {std::string("sites.csv"), std::string("results.csv")};
  bool lockedWhileRunning = false;
  QTimer::singleShot(0, &form, [&] {
    lockedWhileRunning = w<QWidget>("BatchProgressPanel")->isVisible() && !w<QTabWidget>("OrvalisControl")->isEnabled();
  });
  w<QAction>("Runsitetable1")->trigger();
  ASSERT_TRUE(form.errors.empty()) << form.errors.front();
  EXPECT_TRUE(lockedWhileRunning);
  ASSERT_EQ(form.requests.size(), 2u);
  EXPECT_EQ(form.requests[0].role, orvalis::FileRole::Table);
  EXPECT_EQ(form.requests[1].role, orvalis::FileRole::Results);
  const std::string results = readFile("results.csv");
  EXPECT_EQ(std::count(results.begin(), results.end(), '\n'), 601);
  EXPECT_NE(results.find(",koeppen_original,"), std::string::npos);
  EXPECT_EQ(results.find("woodward"), std::string::npos);  // not ticked
  EXPECT_EQ(log(), QStringList({"Running the site table:", "sites.csv", " ", "600 sites run; the results are in",
                                "results.csv", "We're done!"}));
  EXPECT_TRUE(w<QTabWidget>("OrvalisControl")->isEnabled());
}

TEST_F(Window, ACancelledSiteTableLeavesNoResults) {
  std::string table = "name,lat,lon,elev";
  for (int m = 1; m <= 12; ++m) table += ",mt" + std::to_string(m);
  table += "\r\n";
  for (int i = 1; i <= 20000; ++i) table += "S,45.0,10.0,200,1,2,3,4,5,6,7,8,9,10,11,12\r\n";
  writeFile("sites.csv", table);
  form.answers = {std::string("sites.csv"), std::string("results.csv")};
  QTimer::singleShot(0, &form, [&] { QTest::mouseClick(w<QPushButton>("CancelBatchButton"), Qt::LeftButton); });
  w<QAction>("Runsitetable1")->trigger();
  ASSERT_TRUE(form.errors.empty()) << form.errors.front();
  EXPECT_FALSE(std::filesystem::exists("results.csv"));
  EXPECT_TRUE(log().back().startsWith("Site table cancelled after row ")) << log().back().toStdString();
}

TEST_F(Window, ChartItemsOpenTheirDocumentsFromTheStartUpFolder) {
  struct Row {
    const char* item;
    const char* document;
  };
  const Row rows[] = {
      {"Budykoclassification1", "Budyko.pdf"},
      {"Holdridgeclassification1", "Holdridge.pdf"},
      {"KoeppenAclimates1", "Koeppen_A_climates.pdf"},
      {"KoeppenBclimates1", "Koeppen_B_climates.pdf"},
      {"Koeppensecondarygroups1", "Koeppen_secondary.pdf"},
      {"Koeppentertiarygroups1", "Koeppen_tertiary.pdf"},
      {"LiethWhittakerclassification1", "LiethWhittaker.pdf"},
      {"MatherYoshiokaclassification1", "MatherYoshioka.pdf"},
      {"Stephensonclassification1", "Stephenson.pdf"},
  };
  std::filesystem::create_directory("elsewhere");
  std::filesystem::create_directory("installed");
  const std::string start = s.ORVALISPATH, installed = start + "/installed";
  form.setInstalledDocumentFolders({start + "/no-such-folder", installed});
  // A chart item makes the start-up folder current again; help leaves the
  // current folder alone.
  auto open = [&](const char* item) {
    std::filesystem::current_path(start + "/elsewhere");
    w<QAction>(item)->trigger();
    const bool help = std::string(item) == "Orvalishelp1";
    EXPECT_EQ(std::filesystem::current_path().string(), help ? start + "/elsewhere" : start) << item;
    std::filesystem::current_path(start);
    return form.documents.back();
  };
  for (const Row& r : rows) {
    // Nowhere: the start-up folder's name, which opens nothing.
    EXPECT_EQ(open(r.item), start + "/" + r.document);
    // Installed only: the installed one.
    writeFile(installed + "/" + r.document, "%PDF-");
    EXPECT_EQ(open(r.item), installed + "/" + r.document);
    // A person's own copy in the start-up folder comes first.
    writeFile(start + "/" + r.document, "%PDF-");
    EXPECT_EQ(open(r.item), start + "/" + r.document);
  }
  EXPECT_EQ(open("Orvalishelp1"), start + "/Orvalis.html");
  writeFile(installed + "/Orvalis.html", "<!DOCTYPE html>");
  EXPECT_EQ(open("Orvalishelp1"), installed + "/Orvalis.html");
}

TEST(DocumentLookup, InstalledFoldersAreBesideTheProgramAndInItsShareFolder) {
  const std::vector<std::string> folders = orvalis::InstalledDocumentFolders("/opt/orvalis/bin");
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0], "/opt/orvalis/bin");
  EXPECT_EQ(folders[1], "/opt/orvalis/share/orvalis");
}

TEST_F(Window, CloseItemsResetTheWindow) {
  writeFile("site.dat", orvalis::test::temperateSiteFile());
  type("InputFileEdit", "site.dat");
  click("ReadDataButton");
  EXPECT_TRUE(w<QCheckBox>("RadCheck")->isChecked() == false);
  w<QCheckBox>("PrecipCheck")->setChecked(true);
  w<QComboBox>("CloudComboBox")->setCurrentIndex(3);
  w<QAction>("Closeinputfile1")->trigger();
  EXPECT_EQ(w<QLineEdit>("SiteNameEdit")->text(), "");
  EXPECT_EQ(w<QLineEdit>("JanPrec")->text(), "");
  EXPECT_FALSE(w<QCheckBox>("PrecipCheck")->isChecked());
  EXPECT_EQ(w<QComboBox>("CloudComboBox")->currentIndex(), -1);
  EXPECT_EQ(form.status1Text(), "Choose new input and output files before proceeding.");
  EXPECT_EQ(panel(0), "Input file closed.");
  w<QAction>("Closeoutputfile1")->trigger();
  EXPECT_EQ(panel(1), "Output file closed.");
  w<QAction>("Closebatchfile1")->trigger();
  EXPECT_EQ(panel(0), "Batch file closed.");
}

}  // namespace

int main(int argc, char** argv) {
  // Headless unless a display is asked for explicitly.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The process runs under a decimal-comma locale where one is installed, as
  // many users' do: the files written must still hold points.
  if (qEnvironmentVariableIsEmpty("LC_ALL")) qputenv("LC_ALL", "de_DE.UTF-8");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

namespace {

// After "Get Cranking!": the summary beside the log, its rows leading into
// the report viewer, and the site's charts from the Charts menu.
TEST_F(Window, AfterARunTheSummaryLeadsIntoTheReportAndTheSiteIsOnTheCharts) {
  writeFile("site.dat", orvalis::test::temperateSiteFile());
  form.setFileEdit(orvalis::FileEdit::Input, dir.file("site.dat"));
  form.InputFileEditExit();
  form.setFileEdit(orvalis::FileEdit::Output, dir.file("site.out"));
  form.OutputFileEditExit();
  click("ReadDataButton");
  QAction* siteCharts = form.findChild<QAction*>("Siteonthecharts1");
  ASSERT_NE(siteCharts, nullptr);
  EXPECT_FALSE(siteCharts->isEnabled());
  w<QCheckBox>("WoodwardBox")->setChecked(false);
  click("ExecuteButton");
  ASSERT_TRUE(form.errors.empty()) << form.errors.front();
  const std::string report = readFile("site.out");

  // One row per model that ran, each class as the report gives it.
  auto* table = w<QTableWidget>("ResultsSummaryTable");
  const std::vector<orvalis::SummaryRow> rows = orvalis::ResultsSummary(s.result);
  ASSERT_EQ(table->rowCount(), 10);  // eleven models but Woodward
  ASSERT_EQ(static_cast<int>(rows.size()), table->rowCount());
  for (int r = 0; r < table->rowCount(); ++r) {
    EXPECT_EQ(table->item(r, 0)->text().toStdString(), rows[static_cast<std::size_t>(r)].model);
    const std::string cls = table->item(r, 1)->text().toStdString();
    EXPECT_EQ(cls, rows[static_cast<std::size_t>(r)].result);
    EXPECT_NE(report.find(cls), std::string::npos) << cls;
  }
  EXPECT_EQ(table->item(1, 0)->text(), "Holdridge");

  // A row opens the viewer at its section; the viewer searches and saves.
  form.SummaryRowClick(1);
  ReportViewer* viewer = form.reportViewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->isVisible());
  EXPECT_TRUE(viewer->text()->textCursor().block().text().startsWith("RESULTS OF HOLDRIDGE LIFE-ZONE CLASSIFICATION"));
  EXPECT_TRUE(viewer->find("RESULTS OF LIETH-WHITTAKER MODEL"));
  EXPECT_FALSE(viewer->find("no such words in a report"));
  viewer->askFileName = [&](QWidget*) { return QString::fromStdString(dir.file("copy.out")); };
  viewer->saveAs();
  EXPECT_EQ(readFile("copy.out"), report);

  // The site on its charts: every chart whose model ran, saved as an image.
  ASSERT_TRUE(siteCharts->isEnabled());
  siteCharts->trigger();
  SiteChartsDialog* charts = form.siteChartsDialog();
  ASSERT_NE(charts, nullptr);
  ASSERT_EQ(charts->tabs()->count(), 6);
  EXPECT_EQ(charts->tabs()->tabText(0), "Holdridge");
  charts->askFileName = [&](QWidget*) { return QString::fromStdString(dir.file("holdridge.png")); };
  charts->save();
  EXPECT_EQ(readFile("holdridge.png").substr(1, 3), "PNG");
  // Review Results still opens the review copy.
  click("PrintButton");
  ASSERT_EQ(form.documents.size(), 1u);
  EXPECT_EQ(form.documents[0], "OrvalisPrint.txt");
}

TEST_F(Window, TheChartWindowDrawsAWalterLiethDiagramOnRequest) {
  writeFile("site.dat", orvalis::test::temperateSiteFile());
  form.setFileEdit(orvalis::FileEdit::Input, dir.file("site.dat"));
  form.InputFileEditExit();
  click("ReadDataButton");
  form.PlotclimatedataClick();
  TTavrinForm* chart = form.tavrinForm();
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->chartStyle(), orvalis::chart::ChartStyle::Classic);
  auto* style = chart->findChild<QComboBox*>("ChartStyleBox");
  ASSERT_NE(style, nullptr);
  style->setCurrentIndex(1);
  EXPECT_EQ(chart->chartStyle(), orvalis::chart::ChartStyle::WalterLieth);
  chart->TavrinButtonClick();
  EXPECT_EQ(chart->walterLiethView()->data().header.rfind("Temperate Town", 0), 0u);
  EXPECT_TRUE(chart->walterLiethView()->isVisible());
  chart->SaveChartImage(dir.file("wl.png"));
  EXPECT_EQ(readFile("wl.png").substr(1, 3), "PNG");
}

}  // namespace
