/*
 * Tests a list of shared callbacks that are invoked in the order they were added. The same
 * observer may be registered more than once, each registration counting separately. An observer
 * may change the list while it is being invoked, and several threads may change it at once.
 */
#include <gtest/gtest.h>

#include <thread>

#include "graph/KObserverList.h"

namespace {

using Observers = Quorvel::Kiln::KObserverList<std::vector<int>&>;

TEST(KObserverList, CallsInOrderAddedAndRemovesTheMostRecentRegistration) {
  Observers observers;
  auto one = Observers::Make([](std::vector<int>& heard) { heard.push_back(1); });
  auto two = Observers::Make([](std::vector<int>& heard) { heard.push_back(2); });
  observers.Add(one);
  observers.Add(two);
  observers.Add(one);
  observers.Add(nullptr);

  std::vector<int> heard;
  observers.Invoke(heard);
  EXPECT_EQ(heard, (std::vector<int>{1, 2, 1}));

  // Taking away the later registration of one leaves 1, 2; removing the earlier would give 2, 1.
  // The unknown observer removed next changes nothing.
  observers.Remove(one);
  observers.Remove(Observers::Make([](std::vector<int>&) {}));
  heard.clear();
  observers.Invoke(heard);
  EXPECT_EQ(heard, (std::vector<int>{1, 2}));

  observers.Remove(one);
  observers.Remove(two);
  EXPECT_TRUE(observers.Empty());
}

TEST(KObserverList, AnObserverRemovedDuringACallStillFinishesThatCall) {
  Observers observers;
  Observers::Observer second = Observers::Make([](std::vector<int>& heard) { heard.push_back(2); });
  observers.Add(Observers::Make([&](std::vector<int>& heard) {
    heard.push_back(1);
    observers.Remove(second);
  }));
  observers.Add(second);
  std::vector<int> heard;
  observers.Invoke(heard);
  observers.Invoke(heard);
  // The first Invoke still reaches second after its removal and adds 1, 2; the next adds only 1.
  EXPECT_EQ(heard, (std::vector<int>{1, 2, 1}));
}

TEST(KObserverList, ConcurrentChangesLoseNoRegistration) {
  Observers observers;
  constexpr int kThreads = 8, kEach = 200;
  auto keeper = Observers::Make([](std::vector<int>& heard) { heard.push_back(0); });
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        auto transient = Observers::Make([](std::vector<int>&) {});
        observers.Add(transient);
        observers.Add(keeper);
        observers.Remove(transient);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  std::vector<int> heard;
  observers.Invoke(heard);
  // Each thread leaves 200 keeper registrations and no transient one, so 8 * 200 = 1600 entries
  // are expected. A lost Add would show as a smaller number.
  EXPECT_EQ(heard.size(), static_cast<std::size_t>(kThreads * kEach));
}

}  // namespace
