// orvalis-refcharts: draws the nine reference charts that the Charts menu
// opens, as PDF documents, into the folder named on the command line. The
// build runs it, so the charts always show the tables of the models built
// with them.

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "refcharts/charts.h"
#include "core/constants.h"

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: orvalis-refcharts FOLDER\n");
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!folder.exists() && !QDir().mkpath(folder.path())) {
    std::fprintf(stderr, "orvalis-refcharts: cannot create the folder %s\n", argv[1]);
    return 1;
  }
  using namespace orvalis;
  using namespace orvalis::refcharts;
  struct Chart {
    const char* name;
    bool (*draw)(const QString&);
  };
  const Chart charts[] = {
      {BUDYKOCHART, BudykoChart},
      {HOLDRIDGECHART, HoldridgeChart},
      {KOEPPENACHART, KoeppenAChart},
      {KOEPPENBCHART, KoeppenBChart},
      {KOEPPENSECONDARYCHART, KoeppenSecondaryChart},
      {KOEPPENTERTIARYCHART, KoeppenTertiaryChart},
      {LWCHART, LiethWhittakerChart},
      {MYCHART, MatherYoshiokaChart},
      {STEPHENSONCHART, StephensonChart},
  };
  int failed = 0;
  for (const Chart& c : charts) {
    if (!c.draw(folder.filePath(QString::fromLatin1(c.name)))) {
      std::fprintf(stderr, "orvalis-refcharts: cannot write %s\n", c.name);
      ++failed;
    }
  }
  return failed == 0 ? 0 : 1;
}
