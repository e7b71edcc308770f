#pragma once
// The report inside the window: its text, searchable, with "Save As...", and
// opened at the section of a model from the results summary, so that
// reviewing results needs no outside editor.

#include <QDialog>
#include <QString>
#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class ReportViewer : public QDialog {
 public:
  explicit ReportViewer(QWidget* parent = nullptr);

  // Shows the report's text (its bytes as UTF-8) and its name in the title.
  void setReport(const QString& name, const QByteArray& bytes);
  // Moves to the first line that begins with the heading, shown at the top;
  // false when the report has none.
  bool showSection(const QString& heading);
  // The next occurrence of text after the cursor, from the start again at
  // the end; false when there is none.
  bool find(const QString& text);
  // "Save As...": asks for a name and writes the report's bytes there.
  void saveAs();

  QPlainTextEdit* text() const { return text_; }
  // The save dialog and the error box; tests replace them.
  std::function<QString(QWidget*)> askFileName;
  std::function<void(QWidget*, const QString&)> showError;

 private:
  QByteArray bytes_;
  QPlainTextEdit* text_;
  QLineEdit* search_;
};
