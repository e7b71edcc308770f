#pragma once
// PNG files in memory, so that an image can be encoded on one thread and its
// file written on another.
//
// The encoder is libpng, with settings chosen for chart images: large areas
// of one colour, straight runs of pixels, a few hundred distinct colours from
// antialiasing. Such images compress about as well without PNG's per-row
// filters as with them, and trying all five filters on every row (libpng's
// and Qt's default) takes about as long as compressing, so rows are stored
// unfiltered and deflated at a moderate level: a fraction of the time of
// QImage::save (bench_chart's BM_EncodePng and BM_EncodePngQt) for files of
// about the same size. The pixels are exactly those of the image, whatever
// the settings.

#include <QImage>
#include <string>

namespace orvalis::chart {

// img as the bytes of a PNG file: 8-bit RGB, or RGBA when img has an alpha
// channel (then not premultiplied, as PNG wants), with img's resolution.
// Touches no file and no Qt object but img, so any thread may call it.
// Throws orvalis::IoError when img is null or the encoder fails.
std::string EncodePng(const QImage& img);

}  // namespace orvalis::chart
