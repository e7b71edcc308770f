// The main window's construction, its start-up, the routing of focus and
// clicks to the handlers, and the Shell through which the core shows what it
// has done. The pages, the menus, the results and a run in progress have
// files of their own (form_*.cpp).

#include "ui/orvalis_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "chart/tavrin_form.h"
#include "run/state.h"
#include "ui/about_dialog.h"
#include "ui/document_lookup.h"
#include "ui/form_common.h"

using orvalis::FileEdit;
using orvalis::FlagBox;
using orvalis::ModelEntry;
using orvalis::Series;
using orvalis::SiteField;
using orvalis::window::fromBytes;
using orvalis::window::fromFileName;
using orvalis::window::label;
using orvalis::window::toBytes;
using orvalis::window::toFileName;

namespace {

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

void TOrvalisForm::showError(const QString& text) { QMessageBox::critical(this, "Orvalis", text); }

// ---------------------------------------------------------------- Shell
// (runInBackground and batchProgress are with the run, in form_run.cpp)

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

void TOrvalisForm::saveBatchChart(const orvalis::SiteState&, const std::string&) { PlotclimatedataClick(); }
