/*
 * Adds range algorithms and an atomic shared pointer to `std` for a libc++ below version 15, and
 * nothing for a newer one. The algorithms walk the range themselves or pass its begin and end to
 * the classic `std` algorithm; projections and predicates in the hand-written loops go through
 * `std::invoke`. The atomic has no synchronisation, so it is compiled only when Emscripten's
 * threads are off.
 */
#pragma once

// Emscripten's libc++ (14) predates the constrained algorithms of C++20; the engine's sources use a
// few of them, given here (over iterators, with projections) and included into every file of the
// web build. The native build never sees this file.

#include <__config>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000

#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>

namespace std::ranges {

namespace kiln_compat {
// The default projection: passes the reference straight through, so no element is copied.
struct identity {
  template <class T>
  constexpr T&& operator()(T&& t) const noexcept {
    return std::forward<T>(t);
  }
};
// `std::invoke` lets a member pointer serve as the projection, and `decltype(auto)` keeps a
// returned reference a reference.
template <class P, class T>
constexpr decltype(auto) Project(P& p, T&& t) {
  return std::invoke(p, std::forward<T>(t));
}
}  // namespace kiln_compat

// Gives the end iterator when nothing matches. The range must outlive the result.
template <class R, class T, class P = kiln_compat::identity>
constexpr auto find(R&& r, const T& value, P p = {}) {
  auto it = std::begin(r);
  for (; it != std::end(r); ++it)
    if (kiln_compat::Project(p, *it) == value) break;
  return it;
}
template <class R, class F, class P = kiln_compat::identity>
constexpr auto find_if(R&& r, F f, P p = {}) {
  auto it = std::begin(r);
  for (; it != std::end(r); ++it)
    if (std::invoke(f, kiln_compat::Project(p, *it))) break;
  return it;
}
// False for an empty range, which makes none_of true for it.
template <class R, class F, class P = kiln_compat::identity>
constexpr bool any_of(R&& r, F f, P p = {}) {
  return find_if(r, f, p) != std::end(r);
}
template <class R, class F, class P = kiln_compat::identity>
constexpr bool none_of(R&& r, F f, P p = {}) {
  return !any_of(r, f, p);
}
// Stops at the first element that fails; an empty range gives true.
template <class R, class F, class P = kiln_compat::identity>
constexpr bool all_of(R&& r, F f, P p = {}) {
  for (auto&& v : r)
    if (!std::invoke(f, kiln_compat::Project(p, v))) return false;
  return true;
}
template <class R, class T, class P = kiln_compat::identity>
constexpr auto count(R&& r, const T& value, P p = {}) {
  std::ptrdiff_t n = 0;
  for (auto&& v : r)
    if (kiln_compat::Project(p, v) == value) ++n;
  return n;
}
// `out` needs room for the whole range, or must be an inserter. Returns just the advanced output
// iterator, not the standard's pair of iterators.
template <class R, class O, class F>
constexpr O transform(R&& r, O out, F f) {
  for (auto&& v : r) *out++ = std::invoke(f, v);
  return out;
}
// Passing both ends makes ranges of different length unequal: {1, 2} against {1, 2, 3} is false,
// with no read past the shorter one.
template <class R1, class R2, class Eq = std::equal_to<>>
constexpr bool equal(R1&& a, R2&& b, Eq eq = {}) {
  return std::equal(std::begin(a), std::end(a), std::begin(b), std::end(b), eq);
}
template <class R, class C = std::less<>>
constexpr void sort(R&& r, C c = {}) {
  std::sort(std::begin(r), std::end(r), c);
}
// Not constexpr, since the `std::stable_sort` it calls isn't in C++20.
template <class R, class C = std::less<>>
void stable_sort(R&& r, C c = {}) {
  std::stable_sort(std::begin(r), std::end(r), c);
}
template <class R, class F, class T>
constexpr void replace_if(R&& r, F f, const T& value) {
  std::replace_if(std::begin(r), std::end(r), f, value);
}
// With three arguments `std::move` is the algorithm, not the cast. The source elements stay in
// place, moved from.
template <class R, class O>
constexpr O move(R&& r, O out) {
  return std::move(std::begin(r), std::end(r), out);
}
template <class R, class T>
constexpr void fill(R&& r, const T& value) {
  std::fill(std::begin(r), std::end(r), value);
}
// Holds copies of the elements, so it stays valid after the range is gone.
template <class T>
struct min_max_result {
  T min;
  T max;
};
template <class R, class C = std::less<>, class P = kiln_compat::identity>
constexpr auto minmax(R&& r, C c = {}, P p = {}) {
  using V = std::remove_cvref_t<decltype(*std::begin(r))>;
  auto it = std::begin(r);
  // Reads the first element before any end check, so the range must not be empty.
  min_max_result<V> result{*it, *it};
  for (; it != std::end(r); ++it) {
    if (std::invoke(c, kiln_compat::Project(p, *it), kiln_compat::Project(p, result.min))) result.min = *it;
    // Equal keys replace the maximum but not the minimum: for keys 3, 1, 1, 3 the result is the
    // second element and the fourth.
    if (!std::invoke(c, kiln_compat::Project(p, *it), kiln_compat::Project(p, result.max))) result.max = *it;
  }
  return result;
}

}  // namespace std::ranges

#endif

// C++20's atomic shared pointer, which this libc++ lacks either. The web build runs on one thread,
// so a plain shared pointer is already atomic there.
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000 && !defined(__EMSCRIPTEN_PTHREADS__)
#include <atomic>
#include <memory>

namespace std {
// Needed because the general `std::atomic` accepts only trivially copyable types, which a shared
// pointer is not.
template <class T>
struct atomic<shared_ptr<T>> {
  atomic() noexcept = default;
  atomic(const atomic&) = delete;
  atomic& operator=(const atomic&) = delete;
  // Returns a copy, so the caller keeps the object alive even if another pointer is stored later.
  shared_ptr<T> load(memory_order = memory_order_seq_cst) const noexcept { return value_; }
  void store(shared_ptr<T> value, memory_order = memory_order_seq_cst) noexcept { value_ = std::move(value); }
  bool compare_exchange_weak(shared_ptr<T>& expected, shared_ptr<T> desired,
                             memory_order = memory_order_seq_cst) noexcept {
    if (value_ == expected) {
      value_ = std::move(desired);
      return true;
    }
    // Hands back the current pointer, so a retry loop can go on from it.
    expected = value_;
    return false;
  }
  bool compare_exchange_strong(shared_ptr<T>& expected, shared_ptr<T> desired,
                               memory_order order = memory_order_seq_cst) noexcept {
    // The weak form fails only on a real mismatch here, so it serves as the strong one too.
    return compare_exchange_weak(expected, std::move(desired), order);
  }

 private:
  shared_ptr<T> value_;
};
}  // namespace std
#endif
