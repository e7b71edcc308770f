#include "ui/about_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "run/state.h"

TAboutDialog::TAboutDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutDialog");
  setWindowTitle("About ORVALIS");

  auto* panel = new QFrame(this);
  panel->setObjectName("Panel1");
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setFrameShadow(QFrame::Sunken);

  auto* name = new QLabel("ORVALIS", panel);
  name->setObjectName("ProductName");
  QFont big = name->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 2.4);
  name->setFont(big);
  name->setAlignment(Qt::AlignCenter);

  auto* version = new QLabel(QString("Version ") + orvalis::VERSION, panel);
  version->setObjectName("Version");
  version->setAlignment(Qt::AlignCenter);

  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->addStretch(2);
  panelLayout->addWidget(name);
  panelLayout->addSpacing(name->fontMetrics().height() / 2);
  panelLayout->addWidget(version);
  panelLayout->addStretch(3);

  OKBtn_ = new QPushButton("OK", this);
  OKBtn_->setObjectName("OKBtn");
  OKBtn_->setDefault(true);
  connect(OKBtn_, &QPushButton::clicked, this, &TAboutDialog::OKBtnClick);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel, 1);
  layout->addWidget(OKBtn_, 0, Qt::AlignHCenter);
  // A fixed-size box: as large as its contents need in the user's font, and
  // never smaller than 282 x 328.
  setFixedSize(sizeHint().expandedTo(QSize(282, 328)));
}

void TAboutDialog::OKBtnClick() { accept(); }
