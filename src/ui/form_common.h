#pragma once
// What the parts of the main window share: the text conversions at the
// border between the window and the core, the makers of its labels, buttons
// and rules, and the one place where an error raised by a core handler ends
// the action with a message box. Used by the window's own files only.

#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <exception>
#include <string>
#include <string_view>

#include "ui/orvalis_form.h"

namespace orvalis::window {

inline QString fromBytes(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string toBytes(const QString& text) { return text.toStdString(); }

// File names go to the file system in its own encoding.
inline QString fromFileName(std::string_view name) {
  return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}
inline std::string toFileName(const QString& name) { return QFile::encodeName(name).toStdString(); }

inline QLabel* label(const QString& text, const QString& name, QWidget* parent, bool bold = false) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setWordWrap(false);
  if (bold) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  }
  return l;
}

inline QPushButton* button(const QString& text, const char* name, const QString& hint, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  if (!hint.isEmpty()) b->setToolTip(hint);
  return b;
}

inline QFrame* hline(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

}  // namespace orvalis::window

template <class Handler>
void TOrvalisForm::guarded(Handler&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    showError(QString::fromUtf8(e.what()));
  }
}
