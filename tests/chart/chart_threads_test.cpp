// PNG images in memory, and chart images asked for from worker threads: the
// images must be exactly those that the application's thread renders.

#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "chart/chart_image_service.h"
#include "chart/climate_chart.h"
#include "chart/png_image.h"
#include "core/errors.h"
#include "run/state.h"
#include "support/test_support.h"

namespace orvalis::chart {
namespace {

QImage decodePng(const std::string& bytes) {
  QImage img;
  img.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "PNG");
  return img;
}

// Sites that differ in name, hemisphere and every series.
void fillSite(State& s, int i) {
  s.SITENAME = "Site " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 5) * 7, 'x');
  s.LAT = i % 2 == 0 ? 40.0 + i : -10.0 - i;
  s.ABSTEMPDATA = i % 3 == 2 ? 1 : 0;  // every third site without extremes
  for (int m = 1; m <= 12; ++m) {
    s.MT[m] = m * 2 - 10 + i;
    s.MXT[m] = 15 + m + i;
    s.MNT[m] = -25 + m - i;
    s.MPR[m] = 150.0 * ((m + i) % 12) + 5 * i;
  }
}

TEST(PngImage, DecodesToTheSamePixelsWithAlphaOnlyWhenTheImageHasIt) {
  State s;
  fillSite(s, 0);
  ChartImageWriter writer;
  const QImage chartImage = writer.render(s);
  QImage translucent(37, 23, QImage::Format_ARGB32);
  for (int y = 0; y < translucent.height(); ++y)
    for (int x = 0; x < translucent.width(); ++x) translucent.setPixel(x, y, qRgba(x * 7, y * 11, 200, (x * y) % 256));
  QImage grey(50, 9, QImage::Format_Grayscale8);
  for (int y = 0; y < grey.height(); ++y)
    for (int x = 0; x < grey.width(); ++x) grey.scanLine(y)[x] = static_cast<uchar>(x * 5 + y);
  grey.setDotsPerMeterX(5000);
  grey.setDotsPerMeterY(2000);

  struct Row {
    const char* name;
    QImage img;
    QImage::Format compareAs;
    char colourType;  // of the IHDR chunk: 2 RGB, 6 RGBA
  };
  const Row rows[] = {{"chart", chartImage, QImage::Format_RGB32, 2},
                      {"translucent", translucent, QImage::Format_ARGB32, 6},
                      {"grey", grey, QImage::Format_RGB32, 2}};
  for (const Row& r : rows) {
    const std::string png = EncodePng(r.img);
    ASSERT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0) << r.name;
    EXPECT_EQ(png.compare(12, 4, "IHDR"), 0) << r.name;
    EXPECT_EQ(png[25], r.colourType) << r.name;
    const QImage back = decodePng(png);
    EXPECT_TRUE(back.convertToFormat(r.compareAs) == r.img.convertToFormat(r.compareAs)) << r.name;
    EXPECT_EQ(back.dotsPerMeterX(), r.img.dotsPerMeterX()) << r.name;
    EXPECT_EQ(back.dotsPerMeterY(), r.img.dotsPerMeterY()) << r.name;
  }
  EXPECT_THROW(EncodePng(QImage()), IoError);
}

TEST(PngImage, WriterGivesTheRenderedChartAsBytesAndWritesThoseBytes) {
  test::TempDir dir;
  State s;
  fillSite(s, 3);
  ChartImageWriter writer;
  const QImage rendered = writer.render(s);
  const std::string png = writer.png(s);
  EXPECT_TRUE(decodePng(png).convertToFormat(QImage::Format_RGB32) == rendered);
  writer.write(s, dir.file("chart.png"));
  EXPECT_TRUE(test::readFile(dir.file("chart.png")) == png);

  WritePngFile(png, dir.file("copy.png"));
  EXPECT_TRUE(test::readFile(dir.file("copy.png")) == png);
  // Both ways to a file fail naming it, and write nothing.
  const std::string path = dir.file("no folder/chart.png");
  const std::function<void()> writes[] = {[&] { WritePngFile(png, path); }, [&] { WritePng(QImage(), path); }};
  for (const auto& write : writes) {
    try {
      write();
      ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
}

// Two workers ask for images at the same time, each for its own sites, while
// the application's thread serves them; every image must be the one that a
// writer of the application's thread renders, pixel for pixel.
TEST(ChartImageService, WorkerThreadsGetTheImagesOfTheApplicationsThread) {
  constexpr int kSites = 16;
  std::vector<State> sites(kSites);
  std::vector<QImage> expected;
  {
    ChartImageWriter reference;
    for (int i = 0; i < kSites; ++i) {
      fillSite(sites[i], i);
      expected.push_back(reference.render(sites[i]));
    }
  }
  ChartImageService images;
  std::vector<std::string> png(kSites);
  std::vector<QImage> rendered(kSites);
  std::atomic<int> finished{0};
  std::vector<std::string> errors(2);
  std::vector<std::thread> workers;
  for (int w = 0; w < 2; ++w) {
    workers.emplace_back([&, w] {
      try {
        for (int i = w; i < kSites; i += 2) {
          if (i % 4 < 2)
            png[i] = images.png(sites[i]);
          else
            rendered[i] = images.render(sites[i]);
        }
      } catch (const std::exception& e) {
        errors[w] = e.what();
      }
      ++finished;
      images.wake();
    });
  }
  images.serveUntil([&] { return finished == 2; });
  for (std::thread& t : workers) t.join();
  EXPECT_EQ(errors, std::vector<std::string>(2));
  for (int i = 0; i < kSites; ++i) {
    const QImage got = i % 4 < 2 ? decodePng(png[i]).convertToFormat(QImage::Format_RGB32) : rendered[i];
    EXPECT_TRUE(got == expected[i]) << "site " << i;
  }
  // Distinct sites make distinct images, so a mix-up would show.
  EXPECT_FALSE(expected[0] == expected[2]);
  // The application's thread itself renders at once.
  EXPECT_TRUE(images.render(sites[5]) == expected[5]);
}

TEST(ChartImageService, ClosingReleasesAWaitingWorker) {
  ChartImageService images;
  State s;
  fillSite(s, 1);
  std::string error;
  std::thread worker([&] {
    try {
      images.render(s);
    } catch (const ChartImagesClosed& e) {
      error = e.what();
    }
  });
  while (images.waiting() == 0) std::this_thread::yield();
  images.close();
  worker.join();
  EXPECT_NE(error, "");
  // Closed is closed: a later request fails at once.
  bool refused = false;
  std::thread([&] {
    try {
      images.png(s);
    } catch (const ChartImagesClosed&) {
      refused = true;
    }
  }).join();
  EXPECT_TRUE(refused);
}

// Qt Charts on another thread would crash (climate_chart.h says why): the
// writer and the serving side refuse it.
TEST(ChartImageService, QtChartsStaysOnTheApplicationsThread) {
  ChartImageWriter writer;
  ChartImageService images;
  State s;
  fillSite(s, 2);
  std::vector<std::string> refused;
  std::thread([&] {
    const std::function<void()> calls[] = {[] { ChartImageWriter other; }, [&] { writer.render(s); },
                                           [&] { images.serveUntil([] { return true; }); }};
    for (const auto& call : calls) {
      try {
        call();
      } catch (const std::logic_error& e) {
        refused.emplace_back(e.what());
      }
    }
  }).join();
  ASSERT_EQ(refused.size(), 3u);
  EXPECT_NE(refused[0].find("ChartImageWriter"), std::string::npos) << refused[0];
  EXPECT_TRUE(OnChartThread());
}

}  // namespace
}  // namespace orvalis::chart
