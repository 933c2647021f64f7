/*
 * Tests the blocking queue between threads: order, capacity and what closing does to both sides.
 * With a capacity, Put returns once the item fits; a queue made without one is a rendezvous, where
 * Put returns only after a taker has the item or the queue is closed. After Close, Put fails and
 * Take hands out what is left before it reports the end.
 */
#include "platform/base/queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace base {
namespace {

using namespace std::chrono_literals;

// Long enough for a thread that is not blocked to get past the call it makes.
constexpr auto kSettle = 50ms;

TEST(QueueTest, CloseDrainsInOrderThenEnds) {
  // A move-only item type shows that items are moved through. In the checks below the first *
  // unwraps what Take returns and the second the pointer.
  Queue<std::unique_ptr<int>> queue(3);
  ASSERT_TRUE(queue.Put(std::make_unique<int>(1)));
  ASSERT_TRUE(queue.Put(std::make_unique<int>(2)));
  EXPECT_TRUE(queue.Close());
  // Only the call that actually closes the queue returns true.
  EXPECT_FALSE(queue.Close());
  EXPECT_TRUE(queue.Closed());
  EXPECT_FALSE(queue.Put(std::make_unique<int>(3)));
  EXPECT_EQ(**queue.Take(), 1);
  EXPECT_EQ(**queue.Take(), 2);
  EXPECT_FALSE(queue.Take());
  EXPECT_FALSE(queue.Take());
}

TEST(QueueTest, CloseWakesAWaitingTaker) {
  Queue<int> queue;
  std::thread closer([&] {
    std::this_thread::sleep_for(kSettle);
    queue.Close();
  });
  EXPECT_FALSE(queue.Take());
  closer.join();
}

TEST(QueueTest, RendezvousPutWaitsForTheTaker) {
  Queue<int> queue;
  std::atomic<bool> handedOver = false;
  std::thread producer([&] {
    EXPECT_TRUE(queue.Put(7));
    handedOver = true;
  });
  std::this_thread::sleep_for(kSettle);
  // If the machine is slow this check may miss a Put that returns too early, but it cannot fail
  // for a correct queue.
  EXPECT_FALSE(handedOver);
  EXPECT_EQ(queue.Take(), 7);
  producer.join();
  EXPECT_TRUE(handedOver);
}

TEST(QueueTest, RendezvousPutFailsWhenClosedBeforeTaken) {
  Queue<int> queue;
  std::thread producer([&] { EXPECT_FALSE(queue.Put(7)); });
  // Gives Put time to be waiting when Close comes. Should Close win the race, Put still returns
  // false.
  std::this_thread::sleep_for(kSettle);
  queue.Close();
  producer.join();
  EXPECT_FALSE(queue.Take());  // an item reported as dropped is not delivered
}

TEST(QueueTest, CapacityBoundsWaitingItems) {
  Queue<int> queue(2);
  ASSERT_TRUE(queue.Put(1));
  ASSERT_TRUE(queue.Put(2));  // both fit without a taker
  std::atomic<bool> thirdIn = false;
  std::thread producer([&] {
    EXPECT_TRUE(queue.Put(3));
    thirdIn = true;
  });
  std::this_thread::sleep_for(kSettle);
  EXPECT_FALSE(thirdIn);
  // Taking one item frees one slot, which lets the third Put finish.
  EXPECT_EQ(queue.Take(), 1);
  producer.join();
  EXPECT_TRUE(thirdIn);
  EXPECT_EQ(queue.Take(), 2);
  EXPECT_EQ(queue.Take(), 3);
}

TEST(QueueTest, ManyProducersLoseNothing) {
  Queue<int> queue;
  std::vector<std::thread> producers;
  for (int p = 0; p < 4; ++p) {
    producers.emplace_back([&, p] {
      // The item encodes its producer and its position: 3249 is item 249 of producer 3.
      for (int i = 0; i < 250; ++i) EXPECT_TRUE(queue.Put(p * 1000 + i));
    });
  }
  // Starts at -1 so that the first item expected from each producer is 0.
  std::vector<int> seen(4, -1);
  // Takes exactly 4 * 250 items; a lost one would leave Take waiting instead of failing a check.
  for (int n = 0; n < 1000; ++n) {
    const int item = *queue.Take();
    EXPECT_EQ(item % 1000, seen[item / 1000] + 1);  // each producer's items keep their order
    seen[item / 1000] = item % 1000;
  }
  for (auto& producer : producers) producer.join();
  queue.Close();
  EXPECT_FALSE(queue.Take());
}

}  // namespace
}  // namespace base
