// The files page of the main window: choosing the input, new-input and output
// files by button or by typing, and reading an existing input file in. Its
// widgets' events go to the core's file selection and data entry.

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/data_entry.h"
#include "app/file_selection.h"
#include "run/state.h"
#include "ui/form_common.h"
#include "ui/orvalis_form.h"

using orvalis::FileEdit;
using orvalis::window::button;
using orvalis::window::hline;
using orvalis::window::label;

QWidget* TOrvalisForm::buildFilesPage() {
  auto* page = new QWidget;
  page->setObjectName("FileData");
  auto* grid = new QGridLayout(page);
  grid->setColumnStretch(0, 1);
  int row = 0;
  int labelNo = 0;
  auto next = [&](const QString& text, bool bold = false) {
    return label(text, QString("FileLabel%1").arg(++labelNo), page, bold);
  };

  grid->addWidget(next("STEP 1: Either (A) select an existing input file and read in the site and climate data", true),
                  row++, 0, 1, 2);
  grid->addWidget(next("or (B) create a new input file and enter the site and climate data on the next pages.", true),
                  row++, 0, 1, 2);
  grid->addWidget(hline(page), row++, 0, 1, 2);

  struct Choice {
    const char* heading;
    const char* below;
    QPushButton* button;
    FileEdit edit;
    const char* editName;
    const char* hint;
  };
  auto* inputButton = button("Open Existing Input File", "InputFileNameButton", {}, page);
  auto* newButton = button("Create New Input File", "NewInputFileButton", {}, page);
  auto* outputButton = button("Create Output File", "OutputFileNameButton", {}, page);
  auto* readButton = button("Read Existing Input Data", "ReadDataButton", {}, page);
  const Choice choices[3] = {
      {"A) To select an existing input file,", "or enter name of input file below:", inputButton, FileEdit::Input,
       "InputFileEdit", "Type in name of existing input file here"},
      {"B) To create a new input file,", "or enter name of input file below:", newButton, FileEdit::NewInput,
       "NewFileEdit", "Type in name of new input file here"},
      {"To create an output file,", "or enter name of output file below:", outputButton, FileEdit::Output,
       "OutputFileEdit", "Type in name of output file here"},
  };
  for (const Choice& c : choices) {
    if (c.edit == FileEdit::Output) {
      grid->addWidget(hline(page), row++, 0, 1, 2);
      grid->addWidget(next("STEP 2: Create an output file for the results.", true), row++, 0, 1, 2);
    } else if (c.edit == FileEdit::NewInput) {
      grid->setRowMinimumHeight(row++, page->fontMetrics().height() / 2);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(next(c.heading));
    texts->addWidget(next("either click on the button at right,"));
    texts->addWidget(next(c.below));
    grid->addLayout(texts, row, 0);
    grid->addWidget(c.button, row++, 1, Qt::AlignTop);
    auto* edit = new QLineEdit(page);
    edit->setObjectName(c.editName);
    edit->setToolTip(c.hint);
    edit->installEventFilter(this);
    fileEdits_[static_cast<int>(c.edit)] = edit;
    grid->addWidget(edit, row, 0);
    if (c.edit == FileEdit::Input) grid->addWidget(readButton, row, 1);
    ++row;
  }
  grid->setRowStretch(row, 1);

  connect(inputButton, &QPushButton::clicked, this, &TOrvalisForm::OpenInFile);
  connect(newButton, &QPushButton::clicked, this, &TOrvalisForm::OpenNewFile);
  connect(outputButton, &QPushButton::clicked, this, &TOrvalisForm::OpenOutFile);
  connect(readButton, &QPushButton::clicked, this, &TOrvalisForm::ReadDataButtonClick);
  return page;
}

void TOrvalisForm::OpenInFile() {
  guarded([this] { orvalis::OpenInFile(state_, *this, *this); });
}
void TOrvalisForm::OpenNewFile() {
  guarded([this] { orvalis::OpenNewFile(state_, *this, *this); });
}
void TOrvalisForm::OpenOutFile() {
  guarded([this] { orvalis::OpenOutFile(state_, *this, *this); });
}
void TOrvalisForm::InputFileEditEnter() {
  guarded([this] { orvalis::InputFileEditEnter(state_, *this); });
}
void TOrvalisForm::InputFileEditExit() {
  guarded([this] { orvalis::InputFileEditExit(state_, *this, *this); });
}
void TOrvalisForm::NewFileEditEnter() {
  guarded([this] { orvalis::NewFileEditEnter(state_, *this); });
}
void TOrvalisForm::NewFileEditExit() {
  guarded([this] { orvalis::NewFileEditExit(state_, *this, *this); });
}
void TOrvalisForm::OutputFileEditEnter() {
  guarded([this] { orvalis::OutputFileEditEnter(state_, *this); });
}
void TOrvalisForm::OutputFileEditExit() {
  guarded([this] { orvalis::OutputFileEditExit(state_, *this, *this); });
}
void TOrvalisForm::check_infile() {
  guarded([this] { orvalis::check_infile(state_, *this, *this); });
}
void TOrvalisForm::ReadDataButtonClick() {
  guarded([this] { orvalis::ReadDataButtonClick(state_, *this, *this, *this); });
}
