// The site page of the main window: the site's name, position, elevation and
// cloudiness, and the button that saves typed data as the new input file.

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/data_entry.h"
#include "run/state.h"
#include "ui/form_common.h"
#include "ui/orvalis_form.h"

using orvalis::SiteField;
using orvalis::window::button;
using orvalis::window::hline;
using orvalis::window::label;

QWidget* TOrvalisForm::buildSitePage() {
  auto* page = new QWidget;
  page->setObjectName("SiteData");
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(label("STEP 3: If using an existing input file, review the data below.", "SiteLabel1", page, true));
  layout->addWidget(label("If using a new input file, provide the requested data below.", "SiteLabel2", page, true));
  layout->addWidget(hline(page));

  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
  addSiteFields(page, form);
  addCloudRow(page, form);
  layout->addLayout(form);
  layout->addStretch(1);

  auto* save =
      button("Save New Input Data", "SaveNewButton1", "Save the data typed on these pages as the new input file", page);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(save);
  layout->addLayout(buttons);

  connect(save, &QPushButton::clicked, this, &TOrvalisForm::SaveNewButtonClick);
  return page;
}

void TOrvalisForm::addSiteFields(QWidget* page, QFormLayout* form) {
  struct SiteRow {
    SiteField field;
    const char* name;
    const char* caption;
    const char* hint;
  };
  const SiteRow rows[4] = {
      {SiteField::SiteName, "SiteNameEdit", "Name of site:", "Name of the site"},
      {SiteField::Lat, "LatEdit", "Latitude (degrees to the nearest tenth; north positive, south negative):",
       "Latitude in degrees to the nearest tenth, north positive, south negative"},
      {SiteField::Lon, "LonEdit", "Longitude (degrees to the nearest tenth; east positive, west negative):",
       "Longitude in degrees to the nearest tenth, east positive, west negative"},
      {SiteField::Elev, "ElevEdit", "Elevation (metres):", "Elevation in metres"},
  };
  int n = 3;
  for (const SiteRow& r : rows) {
    auto* edit = new QLineEdit(page);
    edit->setObjectName(r.name);
    edit->setToolTip(r.hint);
    siteEdits_[static_cast<int>(r.field)] = edit;
    auto* caption = label(r.caption, QString("SiteLabel%1").arg(n++), page);
    caption->setBuddy(edit);
    form->addRow(caption, edit);
  }
}

void TOrvalisForm::addCloudRow(QWidget* page, QFormLayout* form) {
  CloudComboBox_ = new QComboBox(page);
  CloudComboBox_->setObjectName("CloudComboBox");
  CloudComboBox_->setToolTip("Set cloudiness level for Budyko model");
  CloudComboBox_->addItems({"", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"});
  CloudComboBox_->setMinimumContentsLength(6);
  CloudComboBox_->setCurrentIndex(-1);
  auto* cloudCaption = label("Cloudiness (fraction of the sky obscured):", "SiteLabel7", page);
  cloudCaption->setBuddy(CloudComboBox_);
  auto* cloudRow = new QHBoxLayout;
  cloudRow->addWidget(CloudComboBox_);
  cloudRow->addStretch(1);
  form->addRow(cloudCaption, cloudRow);
  connect(CloudComboBox_, &QComboBox::activated, this, &TOrvalisForm::CloudComboBoxChange);
}

void TOrvalisForm::SaveNewButtonClick() {
  guarded([this] { orvalis::SaveNewButtonClick(state_, *this, *this, *this, *this); });
}
void TOrvalisForm::CloudComboBoxChange(int itemIndex) { orvalis::CloudComboBoxChange(state_, itemIndex); }
