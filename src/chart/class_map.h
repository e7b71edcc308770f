#pragma once
// A quick-look picture of a class map: the grid's cells in their class
// colours, north up, with a legend of the classes that occur and a title. For
// a first look at a run's output; GIS programs read the GeoTIFFs.

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvalis::chart {

struct ClassMapData {
  std::size_t rows = 0, cols = 0;
  std::vector<std::uint16_t> codes;  // row by row; 0 where there is no site
  bool southFirst = false;           // the first row is the southernmost
  std::vector<std::string> texts;    // the class of code 1, 2, ...
  std::vector<std::uint32_t> rgb;    // its colour, 0xRRGGBB
  std::string title;
};

// The picture: each cell a square of whole pixels (the map at least about
// 720 pixels wide), cells without a site light grey, the legend on the right
// in the order of the codes. Needs a Qt application for the fonts.
QImage DrawClassMap(const ClassMapData& map);

}  // namespace orvalis::chart
