#include "chart/chart_image_service.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "chart/png_image.h"

namespace orvalis::chart {

// One waiting render() call; it lives on the waiting thread's stack.
struct ChartImageService::Request {
  const SiteState* site;
  QImage image;
  std::exception_ptr error;
  bool done = false;
};

// writer_ refuses any thread but the application's.
ChartImageService::ChartImageService(QSize size) : writer_(size), chartThread_(std::this_thread::get_id()) {}

ChartImageService::~ChartImageService() { close(); }

QImage ChartImageService::render(const SiteState& s) {
  if (std::this_thread::get_id() == chartThread_) return writer_.render(s);
  Request request{&s, {}, {}, false};
  std::unique_lock lock(mutex_);
  if (closed_) throw ChartImagesClosed("the chart images were closed");
  queue_.push_back(&request);
  asked_.notify_all();
  served_.wait(lock, [&] { return request.done; });
  if (request.error) std::rethrow_exception(request.error);
  return std::move(request.image);
}

std::string ChartImageService::png(const SiteState& s) { return EncodePng(render(s)); }

void ChartImageService::serveUntil(const std::function<bool()>& done) {
  if (std::this_thread::get_id() != chartThread_)
    throw std::logic_error("ChartImageService::serveUntil: only on the application's thread");
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!queue_.empty()) {
      Request* request = queue_.front();
      queue_.pop_front();
      lock.unlock();
      // The requesting thread waits, so the site cannot change meanwhile, and
      // it reads the image only once done is set under the lock.
      try {
        request->image = writer_.render(*request->site);
      } catch (...) {
        request->error = std::current_exception();
      }
      lock.lock();
      request->done = true;
      served_.notify_all();
      continue;
    }
    if (done()) return;
    asked_.wait(lock);
  }
}

void ChartImageService::wake() {
  // Taking the lock orders this call after a done() that serveUntil() is
  // checking, so the wake-up cannot fall between that check and its wait.
  { std::lock_guard lock(mutex_); }
  asked_.notify_all();
}

void ChartImageService::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  for (Request* request : queue_) {
    request->error = std::make_exception_ptr(ChartImagesClosed("the chart images were closed"));
    request->done = true;
  }
  queue_.clear();
  served_.notify_all();
}

std::size_t ChartImageService::waiting() {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

}  // namespace orvalis::chart
