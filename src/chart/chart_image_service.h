#pragma once
// Window chart images for worker threads.
//
// Qt Charts may only lay out and render on the application's thread (see
// "Threads" in climate_chart.h), so a worker cannot keep a ChartImageWriter
// of its own. It asks this service instead: render() and png() may be called
// from any thread; the chart itself is drawn and rendered on the application's
// thread while that thread is in serveUntil(), and png() then encodes on the
// calling thread: the encoding, about half of an image's time, is shared out,
// and the rendering stays on one thread (bench_chart's BM_ImagesOnWorkers).
//
// A batch over worker threads, with the application's thread writing the
// results in batch order, looks like:
//
//   ChartImageService images;                         // application's thread
//   workers: bytes[i] = images.png(site i); ready[i] = true; images.wake();
//   main:    for each i: images.serveUntil([&] { return ready[i]; }); write bytes[i]
//   on a failure: images.close(), so that no worker waits for an image for ever.
//
// A thread pool whose calling thread takes part in the work (TBB's
// parallel_pipeline, for one) must be started from a thread of its own, so
// that the application's thread is free to serve until the pool is done:
//
//   std::thread run([&] { RunPool(); finished = true; images.wake(); });
//   images.serveUntil([&] { return finished.load(); });
//   run.join();
//
// The chart is one object reused for every site, as in ChartImageWriter; the
// images are exactly those that a ChartImageWriter renders.

#include <QImage>
#include <QSize>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "chart/climate_chart.h"
#include "core/errors.h"

namespace orvalis::chart {

// render() or png() on a service that was closed, or closed while waiting.
class ChartImagesClosed : public OrvalisError {
 public:
  using OrvalisError::OrvalisError;
};

class ChartImageService {
 public:
  // On the application's thread; throws std::logic_error on any other.
  explicit ChartImageService(QSize size = {kWindowChartWidth, kWindowChartHeight});
  // On the application's thread, once no other thread uses the service.
  ~ChartImageService();
  ChartImageService(const ChartImageService&) = delete;
  ChartImageService& operator=(const ChartImageService&) = delete;

  // Any thread: the window chart of s. On the application's thread it is
  // rendered at once; on another thread the call waits until the application's
  // thread has rendered it in serveUntil(), and s must stay unchanged until
  // then. Throws ChartImagesClosed after close(), and passes on what rendering
  // threw.
  QImage render(const SiteState& s);
  // Any thread: render(s) as the bytes of a PNG file, encoded on the calling
  // thread.
  std::string png(const SiteState& s);

  // Application's thread: renders the images that other threads ask for, in
  // the order asked, until done() returns true. done() is called with the
  // service's lock held, whenever no request waits: at the start, after
  // requests were served, and after wake(); so it must not wait for a lock
  // that a thread holds while calling wake() (an atomic flag is simplest).
  // Throws std::logic_error on any other thread.
  void serveUntil(const std::function<bool()>& done);
  // Any thread: has serveUntil() call done() again; call it after changing
  // what done() reads.
  void wake();
  // Any thread: refuses every request from now on; those waiting get
  // ChartImagesClosed. On the application's thread, render() still works.
  void close();
  // Any thread: how many requests of other threads wait to be rendered.
  std::size_t waiting();

 private:
  struct Request;

  ChartImageWriter writer_;
  std::thread::id chartThread_;  // the application's thread, where writer_ draws
  std::mutex mutex_;
  std::condition_variable asked_;   // a request came, or wake() was called
  std::condition_variable served_;  // a request was rendered, or the service closed
  std::deque<Request*> queue_;
  bool closed_ = false;
};

}  // namespace orvalis::chart
