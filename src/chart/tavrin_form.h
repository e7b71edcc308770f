#pragma once
// The chart window "Tavrin": the climate chart of the loaded site with the
// site name as its title and axis titles, the buttons "Plot climate data" and
// "Exit chart", and a File menu whose "&Save..." writes the chart as a PNG
// image at its size in the window.
//
// Use from the main window (TOrvalisForm), which owns the State:
//   QPointer<TTavrinForm> TavrinForm;   // empty when no chart window exists
//   PlotclimatedataClick:
//     if (!TavrinForm) TavrinForm = new TTavrinForm(state);   // no parent
//     if (state.BATCH_MODE) TavrinForm->PlotBatchChart(state.GFILE);  // stays hidden; throws IoError
//     else { TavrinForm->show(); TavrinForm->raise(); TavrinForm->activateWindow(); }
// The window deletes itself when closed, which empties the QPointer, so the
// next PlotclimatedataClick creates a new one. An interactive show keeps the
// last drawing until "Plot climate data" is pressed. The window has no owner
// and does not keep the program running: the main window, which owns the
// State it reads, deletes it in its own destructor (delete TavrinForm;).

#include <QMainWindow>
#include <QString>
#include <QtCharts/QChartView>
#include <functional>
#include <string>

QT_BEGIN_NAMESPACE
class QAction;
class QComboBox;
class QPushButton;
QT_END_NAMESPACE

namespace orvalis {
struct SiteState;
namespace chart {
class ClimateChart;
class WalterLiethView;
enum class ChartStyle;
}  // namespace chart
}  // namespace orvalis

class TTavrinForm : public QMainWindow {
 public:
  // state must outlive the window; the window only reads it.
  explicit TTavrinForm(const orvalis::SiteState& state, QWidget* parent = nullptr);
  ~TTavrinForm() override;

  // "Plot climate data": redraws the chart, in both styles, from the state.
  void TavrinButtonClick();
  // "Exit chart" and "E&xit": closes, and so destroys, the window.
  void ExitChartButtonClick();
  // "&Save...": asks for a file name; on confirmation writes the image there
  // and remembers the name in PNGFILE. A cancelled dialog writes nothing. A
  // file that cannot be written is reported in a message box.
  void Save1Click();
  // The print items are hidden and do nothing.
  void Print1Click() {}
  void PrintSetup1Click() {}

  // The choice "Chart:" between the classic climate chart (the default) and
  // the Walter-Lieth diagram; the window shows, saves and (in a batch run)
  // writes the chosen one.
  orvalis::chart::ChartStyle chartStyle() const;
  void setChartStyle(orvalis::chart::ChartStyle style);

  // Writes the chart as a PNG image of its size in the window, shown or not.
  // Throws orvalis::IoError naming the file when it cannot be written.
  void SaveChartImage(const std::string& path);
  // A batch site: draws the chart without showing the window and saves it to
  // path (GFILE). Throws orvalis::IoError naming the file.
  void PlotBatchChart(const std::string& path);

  QString PNGFILE;  // the last name chosen in the save dialog

  // The save dialog and the error box; tests replace them. askFileName
  // returns an empty name when the user cancels.
  std::function<QString(QWidget*)> askFileName;
  std::function<void(QWidget*, const QString&)> showError;

  orvalis::chart::ClimateChart& climateChart() const { return *chart_; }
  QChartView* chartView() const { return view_; }
  orvalis::chart::WalterLiethView* walterLiethView() const { return walterLieth_; }
  QAction* saveAction() const { return save1_; }

 private:
  const orvalis::SiteState& state_;
  orvalis::chart::ClimateChart* chart_;
  QChartView* view_;
  orvalis::chart::WalterLiethView* walterLieth_;
  QComboBox* styleBox_;
  QPushButton* tavrinButton_;
  QPushButton* exitChartButton_;
  QAction* save1_;
};
