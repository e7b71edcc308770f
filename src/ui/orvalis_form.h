#pragma once
// The main window: four pages that lead through a run (files, site, climate,
// models), the File, Charts and Help menus, the progress log and two status
// bars. The window decides nothing: each widget event is forwarded to the
// app layer's handler of the same name, and the window implements the Shell
// through which that logic shows what it has done. Its code is split by part:
// orvalis_form.cpp (construction, start-up, the Shell), form_files_page.cpp,
// form_site_page.cpp, form_climate_page.cpp, form_models_page.cpp,
// form_results.cpp, form_run.cpp and form_menus.cpp.

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/shell.h"
#include "chart/tavrin_form.h"
#include "ui/report_viewer.h"
#include "ui/site_charts_dialog.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QVBoxLayout;
class TAboutDialog;
class SmallChart;

namespace orvalis {
struct State;
}

class TOrvalisForm : public QMainWindow, public orvalis::Shell {
  Q_OBJECT

 public:
  explicit TOrvalisForm(orvalis::State& state, QWidget* parent = nullptr);
  ~TOrvalisForm() override;

  orvalis::State& state() { return state_; }
  TAboutDialog* aboutDialog() const { return AboutDialog_; }
  // Where the small climate chart of the models page goes.
  QWidget* smallChartSlot() const { return smallChartSlot_; }
  SmallChart* smallChart() const { return SmallChart_; }
  TTavrinForm* tavrinForm() const { return TavrinForm; }
  ReportViewer* reportViewer() const { return reportViewer_; }
  SiteChartsDialog* siteChartsDialog() const { return siteCharts_; }
  QString status1Text() const;
  QString status2Text(int panel) const;

  // Start-up: the folder that is current now is where the dialogs open, where
  // batch-file names are resolved and where the documents are expected.
  void FormCreate();
  // Where the documents are looked for when the start-up folder lacks them;
  // the folders beside this program unless set otherwise.
  void setInstalledDocumentFolders(std::vector<std::string> folders) { installedDocuments_ = std::move(folders); }

  // Widget and menu events.
  void OpenInFile();
  void OpenNewFile();
  void OpenOutFile();
  void InputFileEditEnter();
  void InputFileEditExit();
  void NewFileEditEnter();
  void NewFileEditExit();
  void OutputFileEditEnter();
  void OutputFileEditExit();
  void check_infile();
  void ReadDataButtonClick();
  void SaveNewButtonClick();
  void CloudComboBoxChange(int itemIndex);
  void ExecuteButtonClick();
  void PrintButtonClick();
  void Openbatchfile1Click();
  void Runsitetable1Click();
  void Closebatchfile1Click();
  void Closeinputfile1Click();
  void Closeoutputfile1Click();
  void Close1Click();
  void Exit1Click();
  void About1Click();
  void Orvalishelp1Click();
  void Budykoclassification1Click();
  void Holdridgeclassification1Click();
  void KoeppenAclimates1Click();
  void KoeppenBclimates1Click();
  void Koeppensecondarygroups1Click();
  void Koeppentertiarygroups1Click();
  void LiethWhittakerclassification1Click();
  void MatherYoshiokaclassification1Click();
  void Stephensonclassification1Click();
  // The climate chart: the small chart after a read or save, and the chart
  // window of the Charts menu (in a batch run, the hidden chart saved as the
  // site's image).
  void Tavrin();
  void PlotclimatedataClick();
  // "Site on the charts", enabled after a run: the charts that place the
  // site among the classes, as images with Save.
  void SiteOnTheChartsClick();
  // A row of the results summary: the report viewer at the model's section.
  void SummaryRowClick(int row);

  // Shell
  void clearProgress() override;
  void addProgress(std::string_view line) override;
  void setStatus1(std::string_view text) override;
  void setStatus2(int panel, std::string_view text) override;
  bool modelBoxTicked(orvalis::ModelEntry entry) const override;
  void setFlagBox(orvalis::FlagBox box, bool ticked) override;
  void setSiteField(orvalis::SiteField field, std::string_view text) override;
  void setMonthField(orvalis::Series series, int month, std::string_view text) override;
  void clearEntryFields() override;
  void clearFileEdits(bool input, bool newInput, bool output) override;
  void clearCloudSelection() override;
  char decimalSeparator() const override;
  std::string siteFieldText(orvalis::SiteField field) const override;
  std::string monthFieldText(orvalis::Series series, int month) const override;
  bool flagBoxTicked(orvalis::FlagBox box) const override;
  std::string fileEditText(orvalis::FileEdit edit) const override;
  void setFileEdit(orvalis::FileEdit edit, std::string_view text) override;
  void setFileEditHighlighted(orvalis::FileEdit edit, bool highlighted) override;
  std::optional<std::string> chooseFile(const orvalis::FileDialogRequest& request) override;
  void redrawSmallChart(const orvalis::SiteState& state) override;
  void showMessage(std::string_view text) override;
  void openDocument(const std::string& path, bool maximised) override;
  bool batchProgress(int sitesDone, int sitesListed) override;
  void saveBatchChart(const orvalis::SiteState& state, const std::string& path) override;
  void runInBackground(const std::string& what,
                       const std::function<void(const ProgressReport&, const CancelQuery&)>& work) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // The standard error handler: a failed file operation or a number that is
  // not one ends the action and is reported here.
  virtual void showError(const QString& text);

 private:
  QWidget* buildFilesPage();
  QWidget* buildSitePage();
  void addSiteFields(QWidget* page, QFormLayout* form);
  void addCloudRow(QWidget* page, QFormLayout* form);
  QWidget* buildClimatePage();
  QGridLayout* buildMonthGrid(QWidget* page);
  QHBoxLayout* buildFlagBoxesAndSave(QWidget* page);
  QWidget* buildModelsPage();
  void addModelBoxes(QWidget* page, QVBoxLayout* column);
  void addRunButtons(QWidget* page, QVBoxLayout* column);
  void addSmallChartSlot(QWidget* page, QVBoxLayout* column);
  void makeProgressLog(QWidget* page);
  void makeResultsSummary(QWidget* page);
  QWidget* buildBatchPanel();
  void buildMenus();
  void addFileMenu(QMenuBar* bar);
  void addChartsMenu(QMenuBar* bar);
  void addHelpMenu(QMenuBar* bar);
  void buildStatusBars();
  QLineEdit* fileEdit(orvalis::FileEdit edit) const;
  QLineEdit* siteEdit(orvalis::SiteField field) const;
  void openChart(const char* document);
  // Runs one core handler; an error it raises is shown and ends the action.
  template <class Handler>
  void guarded(Handler&& handler);
  // While a run works, nothing but its cancel button may start another
  // action on the state it works on; these lock and free the window.
  void beginRun(const QString& what, bool showPanel);
  void endRun();
  // After an interactive run: the summary of its results and the site's charts.
  void showResults();

  orvalis::State& state_;
  TAboutDialog* AboutDialog_ = nullptr;

  QTabWidget* OrvalisControl_ = nullptr;
  std::array<QLineEdit*, 3> fileEdits_{};
  std::array<QLineEdit*, 4> siteEdits_{};
  std::array<std::array<QLineEdit*, 13>, 6> monthEdits_{};  // [series][1..12]
  std::array<QLabel*, 13> monthCaptions_{};
  std::array<QCheckBox*, 4> flagBoxes_{};
  std::array<QCheckBox*, orvalis::kModelEntryCount> modelBoxes_{};
  QComboBox* CloudComboBox_ = nullptr;
  QPlainTextEdit* OrvalisUpdateMemo_ = nullptr;
  QTableWidget* summary_ = nullptr;
  std::vector<std::string> summarySections_;  // the report heading of each summary row
  std::string lastReport_;                    // the report of the last interactive run
  QAction* siteOnTheCharts_ = nullptr;
  QPointer<ReportViewer> reportViewer_;
  QPointer<SiteChartsDialog> siteCharts_;
  QWidget* smallChartSlot_ = nullptr;
  SmallChart* SmallChart_ = nullptr;
  QPointer<TTavrinForm> TavrinForm;  // created on first use, gone when closed
  QLabel* status1_ = nullptr;
  std::array<QLabel*, 3> status2_{};

  QWidget* batchPanel_ = nullptr;
  QLabel* batchLabel_ = nullptr;
  QProgressBar* batchBar_ = nullptr;
  QPushButton* cancelBatchButton_ = nullptr;

  QString lastDialogFolder_;
  std::vector<std::string> installedDocuments_;
  bool running_ = false;
  std::atomic<bool> cancelRequested_ = false;
  bool closeAfterRun_ = false;
  bool inFocusHandler_ = false;
};
