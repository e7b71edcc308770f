// The one engine of batches, tables and grids: items are written in the order
// they were read whatever the threads do, and a failure is raised only after
// the items before it are written, with nothing written after it.

#include "run/ordered_pipeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace orvalis {
namespace {

struct Item {
  int n = 0;
  int squared = 0;
  int carried = 0;  // the running sum of the items before, passed on in order
};

// Items 0..count-1; the early ones take longest, so that on two threads later
// items finish their work first.
struct Numbers {
  int count = 40;
  int failReadAt = -1, failWorkAt = -1, failWriteAt = -1, stopAfter = -1;
  std::vector<int> written;
  int sum = 0;

  void go(int jobs) {
    int next = 0;
    OrderedStages<Item> stages;
    stages.read = [&]() -> std::unique_ptr<Item> {
      if (next == count) return nullptr;
      if (next == failReadAt) throw std::runtime_error("read " + std::to_string(next));
      auto item = std::make_unique<Item>();
      item->n = next++;
      return item;
    };
    stages.work = [&](Item& item) {
      std::this_thread::sleep_for(std::chrono::microseconds(200 * (count - item.n) / count));
      if (item.n == failWorkAt) throw std::runtime_error("work " + std::to_string(item.n));
      item.squared = item.n * item.n;
    };
    stages.inOrder = [&](Item& item) {
      item.carried = sum;
      sum += item.n;
    };
    stages.finish = [&](Item& item) {
      std::this_thread::sleep_for(std::chrono::microseconds(200 * (count - item.n) / count));
    };
    stages.write = [&](Item& item) {
      if (item.n == failWriteAt) throw std::runtime_error("write " + std::to_string(item.n));
      EXPECT_EQ(item.squared, item.n * item.n);
      EXPECT_EQ(item.carried, item.n * (item.n - 1) / 2);
      written.push_back(item.n);
      return item.n != stopAfter;
    };
    RunOrdered(jobs, 4, stages);
  }
};

std::vector<int> upTo(int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(i);
  return v;
}

TEST(OrderedPipeline, WritesEveryItemInTheOrderItWasReadOnOneAndOnTwoThreads) {
  for (int jobs : {1, 2}) {
    Numbers run;
    run.go(jobs);
    EXPECT_EQ(run.written, upTo(run.count)) << jobs << " job(s)";
  }
}

TEST(OrderedPipeline, AFailureIsRaisedAfterTheItemsBeforeItAreWrittenAndNothingAfter) {
  const struct {
    const char* what;
    int Numbers::*stage;
    const char* message;
  } cases[] = {
      {"read", &Numbers::failReadAt, "read 13"},
      {"work", &Numbers::failWorkAt, "work 13"},
      {"write", &Numbers::failWriteAt, "write 13"},
  };
  for (const auto& c : cases)
    for (int jobs : {1, 2}) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(jobs) + " job(s)");
      Numbers run;
      run.*c.stage = 13;
      try {
        run.go(jobs);
        ADD_FAILURE() << "no failure raised";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), c.message);
      }
      EXPECT_EQ(run.written, upTo(13));
    }
}

TEST(OrderedPipeline, AWriteThatEndsTheRunDropsTheItemsUnderWay) {
  for (int jobs : {1, 2}) {
    Numbers run;
    run.stopAfter = 7;
    run.go(jobs);
    EXPECT_EQ(run.written, upTo(8)) << jobs << " job(s)";
  }
}

}  // namespace
}  // namespace orvalis
