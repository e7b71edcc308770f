#include "ui/report_viewer.h"

#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

ReportViewer::ReportViewer(QWidget* parent) : QDialog(parent) {
  setObjectName("ReportViewer");
  setWindowTitle("Report");
  askFileName = [](QWidget* w) {
    return QFileDialog::getSaveFileName(w, "Save report as", {}, "Output files (*.out)");
  };
  showError = [](QWidget* w, const QString& t) { QMessageBox::critical(w, "Orvalis", t); };

  text_ = new QPlainTextEdit(this);
  text_->setObjectName("ReportText");
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The report is laid out in columns.
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  search_ = new QLineEdit(this);
  search_->setObjectName("ReportSearchEdit");
  search_->setPlaceholderText("Search the report");
  auto* findButton = new QPushButton("Find", this);
  findButton->setObjectName("ReportFindButton");
  auto* saveButton = new QPushButton("Save As...", this);
  saveButton->setObjectName("ReportSaveAsButton");
  auto* close = new QPushButton("Close", this);

  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel("Find:", this));
  bar->addWidget(search_, 1);
  bar->addWidget(findButton);
  bar->addSpacing(12);
  bar->addWidget(saveButton);
  bar->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(text_, 1);
  resize(text_->fontMetrics().horizontalAdvance(QString(82, 'x')), 560);

  connect(findButton, &QPushButton::clicked, this, [this] { find(search_->text()); });
  connect(search_, &QLineEdit::returnPressed, this, [this] { find(search_->text()); });
  connect(saveButton, &QPushButton::clicked, this, [this] { saveAs(); });
  connect(close, &QPushButton::clicked, this, &QDialog::close);
}

void ReportViewer::setReport(const QString& name, const QByteArray& bytes) {
  bytes_ = bytes;
  QString text = QString::fromUtf8(bytes);
  text.replace("\r\n", "\n");
  text_->setPlainText(text);
  setWindowTitle("Report: " + name);
}

bool ReportViewer::showSection(const QString& heading) {
  for (QTextBlock b = text_->document()->begin(); b.isValid(); b = b.next())
    if (b.text().startsWith(heading)) {
      QTextCursor c(b);
      c.select(QTextCursor::LineUnderCursor);
      text_->setTextCursor(c);
      // The heading at the top of the view.
      text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
      text_->ensureCursorVisible();
      return true;
    }
  return false;
}

bool ReportViewer::find(const QString& text) {
  if (text.isEmpty()) return false;
  if (text_->find(text)) return true;
  text_->moveCursor(QTextCursor::Start);
  return text_->find(text);
}

void ReportViewer::saveAs() {
  const QString name = askFileName(this);
  if (name.isEmpty()) return;
  QSaveFile file(name);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes_) != bytes_.size() || !file.commit())
    showError(this, name + ": the report cannot be written there");
}
