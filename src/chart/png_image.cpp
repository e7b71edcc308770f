#include "chart/png_image.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "core/errors.h"

namespace orvalis::chart {

namespace {

// Level 3 of zlib: about half the time of its default level 6, for files
// about a seventh larger, as large as those of QImage::save.
constexpr int kDeflateLevel = 3;

struct PngSink {
  std::string bytes;
  char error[160] = "";
};

void appendBytes(png_structp png, png_bytep data, png_size_t n) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  bool ok = true;
  try {
    sink->bytes.append(reinterpret_cast<const char*>(data), n);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok) png_error(png, "out of memory");  // leaves through longjmp, after the handler
}

void flushNothing(png_structp) {}

void onError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  std::snprintf(sink->error, sizeof sink->error, "%s", message);
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Everything that libpng may leave through longjmp happens here, with no
// object whose destructor would be skipped. img is RGB32 or ARGB32.
bool encodeRows(const QImage& img, bool alpha, unsigned char* row, PngSink& sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, onError, onWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &sink, appendBytes, flushNothing);
  const auto width = static_cast<png_uint_32>(img.width()), height = static_cast<png_uint_32>(img.height());
  png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (img.dotsPerMeterX() > 0 && img.dotsPerMeterY() > 0)
    png_set_pHYs(png, info, static_cast<png_uint_32>(img.dotsPerMeterX()),
                 static_cast<png_uint_32>(img.dotsPerMeterY()), PNG_RESOLUTION_METER);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, kDeflateLevel);
  png_write_info(png, info);
  for (int y = 0; y < img.height(); ++y) {
    const auto* pixels = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    unsigned char* out = row;
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = pixels[x];
      *out++ = static_cast<unsigned char>(qRed(p));
      *out++ = static_cast<unsigned char>(qGreen(p));
      *out++ = static_cast<unsigned char>(qBlue(p));
      if (alpha) *out++ = static_cast<unsigned char>(qAlpha(p));
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string EncodePng(const QImage& img) {
  if (img.isNull()) throw IoError("cannot encode an empty image as PNG");
  const bool alpha = img.hasAlphaChannel();
  const QImage::Format format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
  // convertToFormat shares the pixels when the format is already right.
  const QImage pixels = img.convertToFormat(format);
  std::vector<unsigned char> row(static_cast<std::size_t>(pixels.width()) * (alpha ? 4 : 3));
  PngSink sink;
  // A chart image takes a few percent of its pixels' bytes.
  sink.bytes.reserve(static_cast<std::size_t>(pixels.sizeInBytes()) / 16);
  if (!encodeRows(pixels, alpha, row.data(), sink))
    throw IoError(std::string("cannot encode the image as PNG: ") + (sink.error[0] ? sink.error : "out of memory"));
  return std::move(sink.bytes);
}

}  // namespace orvalis::chart
