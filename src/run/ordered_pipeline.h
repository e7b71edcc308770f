#pragma once
// The one engine that runs many sites: batches, site tables and grids. Items
// (a site, a block of rows) are read one at a time in order, worked on by any
// thread, and written one at a time in the order they were read, so that
// every output is the same whatever the number of threads; one thread runs
// everything on the caller's thread.
//
// A failure never throws through the pipeline, which would leave the items
// under way undestroyed: a failure to read ends the reading and is raised
// when the items before it have been written; a failure of a work stage is
// raised when its item's turn to be written comes; a failure to write ends
// the writing. RunOrdered raises the first of them once the pipeline has run
// dry.

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_pipeline.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace orvalis {

// The most threads a run is given: more than any machine has cores, and few
// enough that their stacks fit in memory.
inline constexpr int kMaxJobs = 1024;

// Reads a number of threads to run on (--jobs, the jobs of the Python
// module): a whole number from 1 to kMaxJobs in decimal digits. Returns why
// text is none, or nothing when it was read into jobs.
std::string ReadJobs(std::string_view text, int& jobs);

template <class Item>
struct OrderedStages {
  // The next item, or nullptr at the end (also when a stop was asked for).
  std::function<std::unique_ptr<Item>()> read;
  // Work on one item, on any thread.
  std::function<void(Item&)> work;
  // Optional: one item at a time in the order of reading, after work (what
  // the sites of a batch hand on to each other).
  std::function<void(Item&)> inOrder;
  // Optional: more work on any thread, after inOrder.
  std::function<void(Item&)> finish;
  // Writes one item, in order. False ends the run there: the items under
  // way are dropped unwritten.
  std::function<bool(Item&)> write;
};

// Runs the stages on jobs threads (at least one) with itemsPerJob items under
// way per thread.
template <class Item>
void RunOrdered(int jobs, int itemsPerJob, const OrderedStages<Item>& stages) {
  struct Slot {
    std::unique_ptr<Item> item;
    std::exception_ptr error;
  };
  using SlotPtr = std::shared_ptr<Slot>;
  jobs = std::max(1, jobs);
  oneapi::tbb::global_control threads(oneapi::tbb::global_control::max_allowed_parallelism,
                                      static_cast<std::size_t>(jobs));
  bool readingEnded = false;
  std::atomic<bool> ended{false};  // a write failed or asked to end: drop the rest
  std::exception_ptr failure;
  const auto stage = [&](const std::function<void(Item&)>& f) {
    return [&f, &ended](SlotPtr slot) {
      if (f && slot->item && !slot->error && !ended) {
        try {
          f(*slot->item);
        } catch (...) {
          slot->error = std::current_exception();
        }
      }
      return slot;
    };
  };
  oneapi::tbb::parallel_pipeline(
      static_cast<std::size_t>(jobs * std::max(1, itemsPerJob)),
      oneapi::tbb::make_filter<void, SlotPtr>(oneapi::tbb::filter_mode::serial_in_order,
                                              [&](oneapi::tbb::flow_control& fc) -> SlotPtr {
                                                if (readingEnded || ended) {
                                                  fc.stop();
                                                  return nullptr;
                                                }
                                                auto slot = std::make_shared<Slot>();
                                                try {
                                                  slot->item = stages.read();
                                                  if (!slot->item) {
                                                    fc.stop();
                                                    return nullptr;
                                                  }
                                                } catch (...) {
                                                  slot->error = std::current_exception();
                                                  readingEnded = true;
                                                }
                                                return slot;
                                              }) &
          oneapi::tbb::make_filter<SlotPtr, SlotPtr>(oneapi::tbb::filter_mode::parallel, stage(stages.work)) &
          oneapi::tbb::make_filter<SlotPtr, SlotPtr>(oneapi::tbb::filter_mode::serial_in_order, stage(stages.inOrder)) &
          oneapi::tbb::make_filter<SlotPtr, SlotPtr>(oneapi::tbb::filter_mode::parallel, stage(stages.finish)) &
          oneapi::tbb::make_filter<SlotPtr, void>(oneapi::tbb::filter_mode::serial_in_order, [&](SlotPtr slot) {
            if (ended) return;
            try {
              if (slot->error) std::rethrow_exception(slot->error);
              if (!stages.write(*slot->item)) ended = true;
            } catch (...) {
              failure = std::current_exception();
              ended = true;
            }
          }));
  if (failure) std::rethrow_exception(failure);
}

}  // namespace orvalis
