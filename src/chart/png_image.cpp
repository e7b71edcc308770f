#include "chart/png_image.h"

#include <png.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/errors.h"

namespace orvalis::chart {

namespace {

// Level 3 of zlib: about half the time of its default level 6, for files
// about a seventh larger, as large as those of QImage::save.
constexpr int kDeflateLevel = 3;

// The working memory of libpng and zlib, about 300 KB an image in a dozen
// blocks of the same sizes every time, kept for the thread's next image.
// Handed back to malloc after each image, it went back to the system, and
// every image paid for fresh pages again: about a third of the encoding time.
class ScratchMemory {
 public:
  ScratchMemory() { spare_.reserve(kMaxSpare); }
  ~ScratchMemory() {
    for (Block* b : spare_) std::free(b);
  }
  ScratchMemory(const ScratchMemory&) = delete;
  ScratchMemory& operator=(const ScratchMemory&) = delete;

  void* take(std::size_t size) {
    for (std::size_t i = 0; i < spare_.size(); ++i) {
      if (spare_[i]->size == size) {
        Block* b = spare_[i];
        spare_[i] = spare_.back();
        spare_.pop_back();
        return b + 1;
      }
    }
    auto* b = static_cast<Block*>(std::malloc(sizeof(Block) + size));
    if (b == nullptr) return nullptr;
    b->size = size;
    return b + 1;
  }

  void give(void* p) {
    if (p == nullptr) return;
    Block* b = static_cast<Block*>(p) - 1;
    if (spare_.size() < kMaxSpare)
      spare_.push_back(b);  // within the reserved capacity: never allocates
    else
      std::free(b);
  }

 private:
  // The header of a block; the memory handed out follows it, aligned as
  // malloc's is.
  struct alignas(std::max_align_t) Block {
    std::size_t size;
  };
  static constexpr std::size_t kMaxSpare = 32;
  std::vector<Block*> spare_;
};

png_voidp takeMemory(png_structp png, png_alloc_size_t size) {
  return static_cast<ScratchMemory*>(png_get_mem_ptr(png))->take(size);
}

void giveMemory(png_structp png, png_voidp p) { static_cast<ScratchMemory*>(png_get_mem_ptr(png))->give(p); }

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx"))) void clearUpperAvx() { _mm256_zeroupper(); }

// Painting the chart with Qt's raster engine can leave the upper halves of
// the AVX registers in use on the thread. Until something clears them, code
// built for plain SSE2, zlib's deflate among it, runs at about half speed on
// processors that pay for mixing the two (here an AMD EPYC: 4.7 ms instead of
// 2.1 ms to encode a chart right after rendering it). Clearing costs nothing.
void leaveAvxState() {
  static const bool avx = __builtin_cpu_supports("avx");
  if (avx) clearUpperAvx();
}
#else
void leaveAvxState() {}
#endif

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
bool encodeRows(const QImage& img, bool alpha, unsigned char* row, PngSink& sink, ScratchMemory& memory) {
  png_structp png =
      png_create_write_struct_2(PNG_LIBPNG_VER_STRING, &sink, onError, onWarning, &memory, takeMemory, giveMemory);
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
  const int w = img.width(), h = img.height();
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (img.dotsPerMeterX() > 0 && img.dotsPerMeterY() > 0)
    png_set_pHYs(png, info, static_cast<png_uint_32>(img.dotsPerMeterX()),
                 static_cast<png_uint_32>(img.dotsPerMeterY()), PNG_RESOLUTION_METER);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, kDeflateLevel);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) {
    const auto* pixels = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    unsigned char* out = row;
    for (int x = 0; x < w; ++x) {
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
  leaveAvxState();
  if (img.isNull()) throw IoError("cannot encode an empty image as PNG");
  const bool alpha = img.hasAlphaChannel();
  const QImage::Format format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
  // convertToFormat shares the pixels when the format is already right.
  const QImage pixels = img.convertToFormat(format);
  std::vector<unsigned char> row(static_cast<std::size_t>(pixels.width()) * (alpha ? 4 : 3));
  PngSink sink;
  // A chart image takes a few percent of its pixels' bytes.
  sink.bytes.reserve(static_cast<std::size_t>(pixels.sizeInBytes()) / 16);
  thread_local ScratchMemory memory;
  if (!encodeRows(pixels, alpha, row.data(), sink, memory))
    throw IoError(std::string("cannot encode the image as PNG: ") + (sink.error[0] ? sink.error : "out of memory"));
  return std::move(sink.bytes);
}

}  // namespace orvalis::chart
