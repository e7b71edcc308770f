// The quick-look class map: cells in their class colours, north up, and a
// legend of the classes that occur.

#include "chart/class_map.h"

#include <gtest/gtest.h>

namespace orvalis::chart {
namespace {

TEST(ClassMap, CellsAreDrawnNorthUpInTheirColours) {
  ClassMapData map;
  map.rows = 2;
  map.cols = 3;
  // South first: the second row of codes is the northern one.
  map.southFirst = true;
  map.codes = {1, 0, 1,   // south
               2, 2, 3};  // north
  map.texts = {"wet", "dry", "cold", "never seen"};
  map.rgb = {0x0000ff, 0xff0000, 0x00ff00, 0x123456};
  map.title = "A map";
  const QImage img = DrawClassMap(map);
  const int scale = 720 / 3;  // each cell a square of whole pixels
  ASSERT_GE(img.width(), 3 * scale);
  ASSERT_GE(img.height(), 2 * scale);
  // The map's first cell is where the first pure red pixel of the north row is.
  int x0 = -1, y0 = -1;
  for (int y = 0; y < img.height() && y0 < 0; ++y)
    for (int x = 0; x < img.width() / 2; ++x)
      if (img.pixel(x, y) == 0xffff0000u) {
        x0 = x, y0 = y;
        break;
      }
  ASSERT_GE(x0, 0) << "no cell of the northern row's first class";
  auto at = [&](int col, int row) { return img.pixel(x0 + col * scale + scale / 2, y0 + row * scale + scale / 2); };
  EXPECT_EQ(at(0, 0), 0xffff0000u);
  EXPECT_EQ(at(2, 0), 0xff00ff00u);
  EXPECT_EQ(at(0, 1), 0xff0000ffu);
  EXPECT_NE(at(1, 1), 0xff0000ffu);  // no site: not a class colour
  EXPECT_EQ(at(1, 1), at(1, 1) | 0xff000000u);
  // The legend shows the classes that occur, not the one never seen.
  int unseen = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) unseen += img.pixel(x, y) == 0xff123456u;
  EXPECT_EQ(unseen, 0);
}

}  // namespace
}  // namespace orvalis::chart
