// The rendered charts, checked by their pixels: bars and lines must show in
// their colours where the chart's own axes put the values, and nowhere
// outside the plot area. No whole-image comparison with stored images.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QMenuBar>
#include <QPointer>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "app/run_actions.h"
#include "chart/climate_chart.h"
#include "chart/small_chart.h"
#include "chart/tavrin_form.h"
#include "core/errors.h"
#include "run/state.h"
#include "support/test_support.h"

namespace orvalis::chart {
namespace {

const QColor kAqua(0, 255, 255), kPurple(128, 0, 128), kRed(255, 0, 0), kBlue(0, 0, 255);

bool sameColour(QRgb px, const QColor& c, int tolerance = 40) {
  return std::abs(qRed(px) - c.red()) <= tolerance && std::abs(qGreen(px) - c.green()) <= tolerance &&
         std::abs(qBlue(px) - c.blue()) <= tolerance;
}

// Whether a pixel of colour c lies within radius pixels of p.
bool colourNear(const QImage& img, QPointF p, const QColor& c, int radius = 2) {
  const int cx = static_cast<int>(std::lround(p.x())), cy = static_cast<int>(std::lround(p.y()));
  for (int y = cy - radius; y <= cy + radius; ++y)
    for (int x = cx - radius; x <= cx + radius; ++x)
      if (img.valid(x, y) && sameColour(img.pixel(x, y), c)) return true;
  return false;
}

int countColour(const QImage& img, QRect area, const QColor& c) {
  area = area.intersected(img.rect());
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (sameColour(img.pixel(x, y), c, 10)) ++n;
  return n;
}

// Every monthly value tells its month: MT = m, MXT = 20 + m, MNT = -20 - m,
// and MPR = 200 * m mm, i.e. 20 * m cm, so the December bar reaches 240 cm.
void fillSite(State& s, double lat) {
  s.SITENAME = "Pixel Site";
  s.LAT = lat;
  for (int m = 1; m <= 12; ++m) {
    s.MT[m] = m;
    s.MXT[m] = 20 + m;
    s.MNT[m] = -20 - m;
    s.MPR[m] = 200.0 * m;
  }
}

// The point of the calendar month m in drawing order.
double xOf(int m, bool southern) { return southern ? (m + 5) % 12 + 1 : m; }

void expectSiteDrawn(ClimateChart& chart, const QImage& img, const State& s) {
  const bool south = s.LAT < 0;
  for (int m = 1; m <= 12; ++m) {
    const double x = xOf(m, south), cm = s.MPR[m] / 10.0;
    // Inside the bar, a little below its top, and clear of the lines.
    EXPECT_TRUE(colourNear(img, chart.positionOf(SeriesId::Precip, x, cm - 6.0), kAqua, 0)) << "bar of month " << m;
    // Above its top there is no bar.
    EXPECT_FALSE(colourNear(img, chart.positionOf(SeriesId::Precip, x, cm + 6.0), kAqua, 1)) << "above month " << m;
    EXPECT_TRUE(colourNear(img, chart.positionOf(SeriesId::MeanTemp, x, s.MT[m]), kPurple)) << "mean, month " << m;
    EXPECT_TRUE(colourNear(img, chart.positionOf(SeriesId::MaxTemp, x, s.MXT[m]), kRed)) << "max, month " << m;
    EXPECT_TRUE(colourNear(img, chart.positionOf(SeriesId::MinTemp, x, s.MNT[m]), kBlue)) << "min, month " << m;
  }
}

bool isPngFile(const std::string& path, QSize expected) {
  const std::string bytes = test::readFile(path);
  if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
  QImage img;
  return img.load(QString::fromStdString(path), "PNG") && img.size() == expected;
}

QImage loadPng(const std::string& path) {
  QImage img;
  img.load(QString::fromStdString(path), "PNG");
  return img.convertToFormat(QImage::Format_RGB32);
}

TEST(ChartImage, NorthernSiteDrawsBarsAndLinesWhereTheAxesPutThem) {
  test::TempDir dir;
  State s;
  fillSite(s, 0.0);
  ChartImageWriter writer;
  writer.write(s, dir.file("north.png"));
  ASSERT_TRUE(isPngFile(dir.file("north.png"), QSize(kWindowChartWidth, kWindowChartHeight)));
  const QImage img = loadPng(dir.file("north.png"));
  ClimateChart& chart = writer.chart();
  expectSiteDrawn(chart, img, s);
  // One scale: 0 cm lies level with -90 degrees, 300 cm with 60, 20 cm with -80.
  EXPECT_NEAR(chart.positionOf(SeriesId::Precip, 1, 0).y(), chart.positionOf(SeriesId::MeanTemp, 1, -90).y(), 0.5);
  EXPECT_NEAR(chart.positionOf(SeriesId::Precip, 1, 300).y(), chart.positionOf(SeriesId::MeanTemp, 1, 60).y(), 0.5);
  EXPECT_NEAR(chart.positionOf(SeriesId::Precip, 1, 20).y(), chart.positionOf(SeriesId::MeanTemp, 1, -80).y(), 0.5);
  // The range fills the plot area and the months run left to right.
  const QRectF plot = chart.plotArea();
  EXPECT_NEAR(chart.positionOf(SeriesId::MeanTemp, 1, -90).y(), plot.bottom(), 1.0);
  EXPECT_NEAR(chart.positionOf(SeriesId::MeanTemp, 1, 60).y(), plot.top(), 1.0);
  EXPECT_LT(chart.positionOf(SeriesId::MeanTemp, 1, 0).x(), chart.positionOf(SeriesId::MeanTemp, 12, 0).x());
  // The lines are drawn over the bars: the minimum line crosses the
  // December bar (240 cm reaches 30 degrees), and shows blue there.
  EXPECT_TRUE(colourNear(img, chart.positionOf(SeriesId::MinTemp, 12, -32), kBlue, 1));
  // Title, no legend: the only coloured pixels lie inside the plot area.
  const QRect outside(0, 0, img.width(), static_cast<int>(plot.top()) - 2);
  for (const QColor& c : {kAqua, kPurple, kRed, kBlue}) EXPECT_EQ(countColour(img, outside, c), 0);
  EXPECT_EQ(chart.title(), "Pixel Site");
}

TEST(ChartImage, SouthernSiteStartsWithJuly) {
  State s;
  fillSite(s, -0.1);
  ChartImageWriter writer;
  const QImage img = writer.render(s);
  ClimateChart& chart = writer.chart();
  expectSiteDrawn(chart, img, s);
  // The first bar is July's 140 cm, the seventh January's 20 cm.
  EXPECT_TRUE(colourNear(img, chart.positionOf(SeriesId::Precip, 1, 130), kAqua, 0));
  EXPECT_FALSE(colourNear(img, chart.positionOf(SeriesId::Precip, 7, 30), kAqua, 1));
}

TEST(ChartImage, ValuesOutsideTheRangeAreCutOffAtItsEdges) {
  State s;
  fillSite(s, 40.0);
  s.MPR[1] = 3000.0;  // exactly the top
  s.MPR[2] = 9000.0;  // far above
  s.MXT[3] = 95.0;    // a maximum line that leaves the range upwards
  s.MNT[5] = -150.0;  // and a minimum line that leaves it downwards
  ChartImageWriter writer;
  const QImage img = writer.render(s);
  ClimateChart& chart = writer.chart();
  const QRectF plot = chart.plotArea();
  EXPECT_TRUE(colourNear(img, chart.positionOf(SeriesId::Precip, 1, 298), kAqua, 0));
  EXPECT_TRUE(colourNear(img, chart.positionOf(SeriesId::Precip, 2, 298), kAqua, 0));
  // The range is not widened: 60 degrees is still the top of the plot area.
  EXPECT_NEAR(chart.positionOf(SeriesId::MeanTemp, 1, 60).y(), plot.top(), 1.0);
  const QRect above(0, 0, img.width(), static_cast<int>(plot.top()) - 2);
  const QRect below(0, static_cast<int>(plot.bottom()) + 3, img.width(), img.height());
  for (const QColor& c : {kAqua, kRed, kBlue}) {
    EXPECT_EQ(countColour(img, above, c), 0);
    EXPECT_EQ(countColour(img, below, c), 0);
  }
  // The lines run up to the edges on their way out, between the neighbours
  // of the month outside the range.
  auto band = [&](double y, int month) {
    const int x0 = static_cast<int>(chart.positionOf(SeriesId::MaxTemp, month - 1, 0).x());
    const int x1 = static_cast<int>(chart.positionOf(SeriesId::MaxTemp, month + 1, 0).x());
    return QRect(x0, static_cast<int>(y) - 2, x1 - x0, 4);
  };
  EXPECT_GT(countColour(img, band(plot.top() + 2, 3), kRed), 4);
  EXPECT_GT(countColour(img, band(plot.bottom() - 2, 5), kBlue), 4);
}

TEST(ChartImage, WindowDrawsExtremesFromMissingMarkersBelowTheRange) {
  State s;
  fillSite(s, 10.0);
  s.ABSTEMPDATA = 1;
  s.MXT.fill(MISSING_MONTH);
  s.MNT.fill(MISSING_MONTH);
  ChartImageWriter writer;
  const QImage img = writer.render(s);
  EXPECT_EQ(writer.chart().title(), "Pixel Site");
  EXPECT_EQ(countColour(img, img.rect(), kRed), 0);
  EXPECT_EQ(countColour(img, img.rect(), kBlue), 0);
  EXPECT_GT(countColour(img, img.rect(), kPurple), 100);
}

TEST(ChartImage, SmallChartLeavesOutWhatTheSiteLacks) {
  struct Row {
    double absTemp, precip;
    bool extremes, bars;
  };
  const Row rows[] = {{0, 0, true, true}, {1, 0, false, true}, {0, 1, true, false}, {1, 1, false, false}};
  for (const Row& r : rows) {
    State s;
    fillSite(s, -30.0);
    s.ABSTEMPDATA = r.absTemp;
    s.PRECIPDATA = r.precip;
    SmallChart small;
    small.resize(small.sizeHint());
    small.Tavrin(s);
    const QImage img = RenderChartView(small);
    ASSERT_EQ(img.size(), small.sizeHint());
    EXPECT_EQ(small.chart()->title(), "");
    const QRect all = img.rect();
    EXPECT_GT(countColour(img, all, kPurple), 50);
    EXPECT_EQ(countColour(img, all, kRed) > 50, r.extremes) << r.absTemp << " " << r.precip;
    EXPECT_EQ(countColour(img, all, kBlue) > 50, r.extremes) << r.absTemp << " " << r.precip;
    // Bars of 0 cm leave no aqua area.
    EXPECT_EQ(countColour(img, all, kAqua) > 200, r.bars) << r.absTemp << " " << r.precip;
  }
}

TEST(ChartImage, EveryDrawingStartsFromEmptySeries) {
  State south, north;
  fillSite(south, -45.0);
  fillSite(north, 45.0);
  north.SITENAME = "North";
  north.MPR[6] = 0.0;
  ChartImageWriter fresh;
  const QImage expected = fresh.render(north);

  // One chart object reused across sites, as in a batch: drawing twice, and
  // drawing after another site of the other hemisphere, changes nothing.
  ChartImageWriter reused;
  reused.render(north);
  EXPECT_TRUE(reused.render(north) == expected);
  reused.render(south);
  EXPECT_TRUE(reused.render(north) == expected);
}

// A site name far longer than the chart is wide shows as its start cut with
// an ellipsis to the chart's width, also after the chart is resized.
TEST(ChartImage, ALongTitleIsCutToTheChartsWidth) {
  State s;
  fillSite(s, 48.0);
  s.SITENAME = std::string(60000, 'N');
  ClimateChart chart(ChartKind::Window);
  chart.resize(kWindowChartWidth, kWindowChartHeight);
  for (qreal width : {qreal(kWindowChartWidth), qreal(300)}) {
    chart.resize(width, kWindowChartHeight);
    chart.draw(s);
    const QString shown = chart.title();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << width;
    EXPECT_TRUE(shown.startsWith(QStringLiteral("NNNN"))) << width;
    EXPECT_LE(QFontMetricsF(chart.titleFont()).horizontalAdvance(shown), width) << width;
  }
  chart.resize(kWindowChartWidth, kWindowChartHeight);  // wider again: more of the name shows
  EXPECT_GT(chart.title().size(), 40);
}

TEST(ChartImage, UnwritableFileIsAnErrorNamingIt) {
  test::TempDir dir;
  State s;
  fillSite(s, 0.0);
  ChartImageWriter writer;
  const std::string path = dir.file("no such folder/chart.png");
  try {
    writer.write(s, path);
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The chart window.

TEST(TavrinForm, BatchImageKeepsTheWindowHiddenAndHasTheChartsSize) {
  test::TempDir dir;
  State s;
  fillSite(s, -12.0);
  QPointer<TTavrinForm> form = new TTavrinForm(s);
  EXPECT_EQ(form->windowTitle(), "Tavrin");
  form->PlotBatchChart(dir.file("batch.png"));
  EXPECT_FALSE(form->isVisible());
  const QSize size = form->chartView()->size();
  EXPECT_EQ(size, QSize(kWindowChartWidth, kWindowChartHeight));
  ASSERT_TRUE(isPngFile(dir.file("batch.png"), size));
  const QImage img = loadPng(dir.file("batch.png"));
  expectSiteDrawn(form->climateChart(), img, s);
  EXPECT_EQ(form->climateChart().title(), "Pixel Site");
  // orvalis-cli's images draw the chart of the window, pixel for pixel.
  EXPECT_TRUE(ChartImageWriter().render(s) == img);

  // Closing destroys the window.
  form->ExitChartButtonClick();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
}

TEST(TavrinForm, ShownWindowSavesAtItsCurrentSize) {
  test::TempDir dir;
  State s;
  fillSite(s, 52.0);
  TTavrinForm form(s);
  form.show();
  form.resize(820, 600);
  QCoreApplication::processEvents();
  form.TavrinButtonClick();
  form.askFileName = [&](QWidget*) { return QString::fromStdString(dir.file("shown.png")); };
  form.Save1Click();
  ASSERT_TRUE(isPngFile(dir.file("shown.png"), form.chartView()->size()));
  EXPECT_GT(form.chartView()->width(), kWindowChartWidth);
  expectSiteDrawn(form.climateChart(), loadPng(dir.file("shown.png")), s);
  form.close();
}

TEST(TavrinForm, SaveDialog) {
  test::TempDir dir;
  State s;
  fillSite(s, 0.0);
  TTavrinForm form(s);
  form.setAttribute(Qt::WA_DeleteOnClose, false);
  form.TavrinButtonClick();
  std::vector<QString> errors;
  form.showError = [&](QWidget*, const QString& text) { errors.push_back(text); };
  QString answer;
  int asked = 0;
  form.askFileName = [&](QWidget*) {
    ++asked;
    return answer;
  };

  // The File menu: "&Save..." and "E&xit" shown, the print items hidden.
  QStringList shown, hidden;
  for (QAction* a : form.menuBar()->actions().constFirst()->menu()->actions())
    (a->isVisible() ? shown : hidden).append(a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(shown, (QStringList{"&Save...", "-", "E&xit"}));
  EXPECT_EQ(hidden, (QStringList{"-", "&Print...", "P&rint Setup..."}));

  answer = QString::fromStdString(dir.file("first.png"));
  form.saveAction()->trigger();
  EXPECT_EQ(form.PNGFILE, answer);
  EXPECT_TRUE(isPngFile(dir.file("first.png"), form.chartView()->size()));

  // Cancelled: nothing written, also after an earlier image was saved.
  std::filesystem::remove(dir.file("first.png"));
  answer.clear();
  form.Save1Click();
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(std::filesystem::exists(dir.file("first.png")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0);

  // A folder that does not exist: a message naming the file.
  answer = QString::fromStdString(dir.file("missing/x.png"));
  form.Save1Click();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].contains(answer)) << errors[0].toStdString();
}

// Batch runs: one image per site; a failing image stops the batch there.

class ImageShell : public HeadlessShell {
 public:
  void saveBatchChart(const SiteState& s, const std::string& path) override { writer.write(s, path); }
  ChartImageWriter writer;
};

std::string siteFile(const std::string& name, double lat) {
  std::string text = test::temperateSiteFile();
  text.replace(0, text.find("\r\n"), name);
  const std::size_t line2 = text.find("\r\n") + 2;
  char latText[16];
  std::snprintf(latText, sizeof latText, "%8.1f", lat);
  text.replace(line2, 8, latText);
  return text;
}

TEST(BatchImages, EverySiteLeavesOneImage) {
  test::TempDir dir;
  test::writeFile("a.dat", siteFile("North Site", 48.2));
  test::writeFile("b.dat", siteFile("South Site", -33.9));
  std::filesystem::create_directory("img");
  test::writeFile("run.ini",
                  test::crlf({"/a.dat", "/a.out", "/img/a.png", "0.5", "/b.dat", "/b.out", "/img/b.png", "0.3"}));
  State s;
  s.ORVALISPATH = dir.path().string();
  ImageShell shell;
  OpenBatchFile(s, "run.ini");
  RunBatch(s, shell);
  for (const char* name : {"img/a.png", "img/b.png"})
    EXPECT_TRUE(isPngFile(dir.file(name), QSize(kWindowChartWidth, kWindowChartHeight))) << name;
  // The last site is still on the reused chart: southern, July first.
  EXPECT_EQ(shell.writer.chart().title(), "South Site");
  EXPECT_FALSE(test::readFile(dir.file("b.out")).empty());
}

TEST(BatchImages, FailingImageStopsTheBatchAtThatSite) {
  test::TempDir dir;
  test::writeFile("a.dat", siteFile("First Site", 48.2));
  test::writeFile("b.dat", siteFile("Second Site", 10.0));
  test::writeFile("c.dat", siteFile("Third Site", -5.0));
  const std::vector<std::string> group1{"/a.dat", "/a.out", "/a.png", "0.5"};
  const std::vector<std::string> group2{"/b.dat", "/b.out", "/no folder/b.png", "0.5"};
  const std::vector<std::string> group3{"/c.dat", "/c.out", "/c.png", "0.5"};
  std::vector<std::string> lines = group1;
  lines.insert(lines.end(), group2.begin(), group2.end());
  lines.insert(lines.end(), group3.begin(), group3.end());
  test::writeFile("run.ini", test::crlf(lines));
  test::writeFile("one.ini", test::crlf({"/a.dat", "/ref.out", "/ref.png", "0.5"}));

  // The first site alone, for reference.
  {
    State ref;
    ref.ORVALISPATH = dir.path().string();
    ImageShell shell;
    OpenBatchFile(ref, "one.ini");
    RunBatch(ref, shell);
  }

  State s;
  s.ORVALISPATH = dir.path().string();
  ImageShell shell;
  OpenBatchFile(s, "run.ini");
  try {
    RunBatch(s, shell);
    FAIL() << "the batch ran on";
  } catch (const BatchError& e) {
    EXPECT_NE(std::string(e.what()).find(dir.file("no folder/b.png")), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("group 2"), std::string::npos) << e.what();
  }
  // The first site is whole: its report as in a run of its own, its image.
  s.OUTFILE.close();
  EXPECT_EQ(test::readFile(dir.file("a.out")), test::readFile(dir.file("ref.out")));
  EXPECT_TRUE(isPngFile(dir.file("a.png"), QSize(kWindowChartWidth, kWindowChartHeight)));
  EXPECT_TRUE(test::readFile(dir.file("a.png")) == test::readFile(dir.file("ref.png")));
  // The batch stopped at the second site: its image is missing and the third
  // site never ran. The batch file stays open at the failing group.
  EXPECT_FALSE(std::filesystem::exists(dir.file("no folder")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("c.out")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("c.png")));
  EXPECT_TRUE(s.BATCH_MODE);
}

}  // namespace
}  // namespace orvalis::chart
