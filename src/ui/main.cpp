// orvalis: the desktop program. The state takes its initial values, the
// application gets its title, the main window records the start-up folder and
// the event loop runs until the main window is closed.

#include <QApplication>
#include <memory>

#include "run/state.h"
#include "ui/orvalis_form.h"

int main(int argc, char** argv) {
  auto state = std::make_unique<orvalis::State>();
  QApplication app(argc, argv);
  QApplication::setApplicationName("Orvalis");
  QApplication::setApplicationVersion(orvalis::VERSION);
  TOrvalisForm OrvalisForm(*state);
  OrvalisForm.show();
  return QApplication::exec();
}
