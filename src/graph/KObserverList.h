#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace Quorvel::Kiln {

/// Observers called in the order they were added. An observer's identity is its shared pointer:
/// adding the same pointer twice registers it twice, and `Remove` takes out its most recent
/// registration. Adding and removing may happen on any thread: each change builds a new list and
/// installs it by compare-and-swap, so a call in progress keeps the list it started with.
template <class... Args>
class KObserverList {
 public:
  using Callback = std::function<void(Args...)>;
  using Observer = std::shared_ptr<const Callback>;

  /// Wraps a callable as an observer that can later be removed.
  static Observer Make(Callback callback) { return std::make_shared<const Callback>(std::move(callback)); }

  /// Ignores an absent observer.
  void Add(Observer observer) {
    if (!observer) return;
    Update([&](std::vector<Observer>& list) {
      list.push_back(observer);
      return true;
    });
  }

  /// Does nothing when the observer is not registered.
  void Remove(const Observer& observer) {
    Update([&](std::vector<Observer>& list) {
      auto it = std::find(list.rbegin(), list.rend(), observer);
      if (it == list.rend()) return false;
      list.erase(std::next(it).base());
      return true;
    });
  }

  void Clear() {
    Update([](std::vector<Observer>& list) {
      list.clear();
      return true;
    });
  }

  bool Empty() const {
    auto list = list_.load(std::memory_order_acquire);
    return !list || list->empty();
  }

  /// Calls every observer registered when the call starts.
  template <class... CallArgs>
  void Invoke(CallArgs&&... args) const {
    auto list = list_.load(std::memory_order_acquire);
    if (!list) return;
    for (const Observer& observer : *list) (*observer)(args...);
  }

 private:
  using List = std::vector<Observer>;

  template <class Change>
  void Update(Change change) {
    auto current = list_.load(std::memory_order_acquire);
    while (true) {
      auto next = current ? std::make_shared<List>(*current) : std::make_shared<List>();
      if (!change(*next)) return;
      std::shared_ptr<const List> installed = std::move(next);
      if (list_.compare_exchange_weak(current, installed, std::memory_order_acq_rel)) return;
    }
  }

  std::atomic<std::shared_ptr<const List>> list_;
};

}  // namespace Quorvel::Kiln
