#pragma once
// The about box: the program's name and version, closed with OK.

#include <QDialog>

class QPushButton;

class TAboutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutDialog(QWidget* parent = nullptr);

  void OKBtnClick();

 private:
  QPushButton* OKBtn_ = nullptr;
};
