/*
 * Evaluates keyframed curves, edits their keys and converts them to and from JSON. Evaluation
 * relies on one sorted key list: SetKeys sorts a whole list, while AddKey and MoveKey place single
 * keys through InsertSorted. Evaluate finds the two keys around a time by binary search and hands
 * them to EvaluateSegment, which picks a step, a cubic Hermite or a weighted Bezier. The JSON
 * reader goes through SetKeys too, so stored keys may come in any order.
 */
#include "engine/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Engine {
namespace {

// NaN compares false with everything, which would break the ordering that the sort and the binary
// searches depend on.
void CheckTime(float time) {
  if (std::isnan(time)) throw ArgumentException("A key's time must be a number.", "key");
}

bool WeightsOut(WeightedMode m) { return m == WeightedMode::Out || m == WeightedMode::Both; }
bool WeightsIn(WeightedMode m) { return m == WeightedMode::In || m == WeightedMode::Both; }

// `s` is the position in the segment, 0 at `a` and 1 at `b`. Tangents are slopes in value per unit
// of time, hence the factor `dt`. With values 0.1 and 0.9, zero tangents and s = 0.25, the weights
// are 0.84375 and 0.15625, giving 0.225.
float Hermite(const Keyframe& a, const Keyframe& b, float s) {
  const float dt = b.time - a.time;
  const float s2 = s * s, s3 = s2 * s;
  return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * dt * a.outTangent +
         (-2 * s3 + 3 * s2) * b.value + (s3 - s2) * dt * b.inTangent;
}

// A weighted side moves the inner Bezier control point along the tangent; time then no longer
// runs linearly along the Bezier parameter, so the parameter is found by bisection.
float WeightedBezier(const Keyframe& a, const Keyframe& b, float s, float w0, float w1) {
  // Weights within 0..1 keep x(u) from running backwards, so the bisection has a single crossing
  // to find.
  w0 = std::clamp(w0, 0.0f, 1.0f);
  w1 = std::clamp(w1, 0.0f, 1.0f);
  auto x = [&](float u) {
    const float v = 1 - u;
    return 3 * v * v * u * w0 + 3 * v * u * u * (1 - w1) + u * u * u;
  };
  float lo = 0, hi = 1;
  for (int i = 0; i < 32; ++i) {
    const float mid = 0.5f * (lo + hi);
    (x(mid) < s ? lo : hi) = mid;
  }
  const float u = 0.5f * (lo + hi), v = 1 - u;
  const float dt = b.time - a.time;
  // The inner points sit at the fractions w0 and 1 - w1 of the segment's time. With both weights
  // at 1/3, x(u) equals u and the result matches Hermite.
  const float p1 = a.value + w0 * dt * a.outTangent;
  const float p2 = b.value - w1 * dt * b.inTangent;
  return v * v * v * a.value + 3 * v * v * u * p1 + 3 * v * u * u * p2 + u * u * u * b.value;
}

float EvaluateSegment(const Keyframe& a, const Keyframe& b, float time) {
  // An infinite tangent on either side makes a step: the value of `a` holds until the time of `b`.
  if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;
  const float s = (time - a.time) / (b.time - a.time);
  const bool weighted = WeightsOut(a.weightedMode) || WeightsIn(b.weightedMode);
  if (!weighted) return Hermite(a, b, s);
  // One weighted side is enough to take the Bezier path; the other side then uses the default
  // weight.
  const float w0 = WeightsOut(a.weightedMode) ? a.outWeight : Keyframe::kDefaultWeight;
  const float w1 = WeightsIn(b.weightedMode) ? b.inWeight : Keyframe::kDefaultWeight;
  return WeightedBezier(a, b, s, w0, w1);
}

}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) { SetKeys(std::move(keys)); }

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // Equal times would divide by zero in the slope, so only the first key is kept.
  if (t0 == t1) return AnimationCurve({Keyframe(t0, v0)});
  const float slope = (v1 - v0) / (t1 - t0);
  return AnimationCurve({Keyframe(t0, v0, 0, slope), Keyframe(t1, v1, slope, 0)});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float v) { return Linear(t0, v, t1, v); }

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  if (t0 == t1) return AnimationCurve({Keyframe(t0, v0)});
  return AnimationCurve({Keyframe(t0, v0), Keyframe(t1, v1)});
}

float AnimationCurve::Evaluate(float time) const {
  if (std::isnan(time)) return time;
  if (keys_.empty()) return 0;
  if (time <= keys_.front().time) return keys_.front().value;
  if (time >= keys_.back().time) return keys_.back().value;
  // The checks above ensure that `next` is neither the first key nor the end. Among keys of equal
  // time the last one starts the segment: with times 0, 1, 1, 2, evaluating at 1 uses the second
  // key at 1 and the key at 2.
  auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                               [](float t, const Keyframe& k) { return t < k.time; });
  return EvaluateSegment(*(next - 1), *next, time);
}

// Times are checked before `keys_` is replaced, so a throw leaves the curve as it was. Unlike
// AddKey, this accepts keys of equal time and keeps their given order.
void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
  for (const Keyframe& k : keys) CheckTime(k.time);
  std::stable_sort(keys.begin(), keys.end(),
                   [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
  keys_ = std::move(keys);
}

const Keyframe& AnimationCurve::operator[](int index) const {
  CheckIndex(index);
  return keys_[index];
}

// Returns the new key's index, or -1 with the curve unchanged if a key already has exactly that
// time.
int AnimationCurve::AddKey(const Keyframe& key) {
  CheckTime(key.time);
  for (const Keyframe& k : keys_)
    if (k.time == key.time) return -1;
  return InsertSorted(key);
}

int AnimationCurve::MoveKey(int index, Keyframe key) {
  CheckIndex(index);
  CheckTime(key.time);
  for (int i = 0; i < Length(); ++i)
    if (i != index && keys_[i].time == key.time) key.time = keys_[index].time;
  keys_.erase(keys_.begin() + index);
  return InsertSorted(key);
}

void AnimationCurve::RemoveKey(int index) {
  CheckIndex(index);
  keys_.erase(keys_.begin() + index);
}

void AnimationCurve::CheckIndex(int index) const {
  if (index < 0 || index >= Length()) throw ArgumentException("Key index out of range.", "index");
}

int AnimationCurve::InsertSorted(const Keyframe& key) {
  auto at = std::upper_bound(keys_.begin(), keys_.end(), key.time,
                             [](float t, const Keyframe& k) { return t < k.time; });
  // Taken before the insertion, which may reallocate and invalidate `at`.
  const auto index = at - keys_.begin();
  keys_.insert(at, key);
  return static_cast<int>(index);
}

}  // namespace Engine

namespace Engine::Json {
namespace {

// JSON has no infinity, and a stepped key must survive a round trip.
void WriteTangent(Value& out, float t) {
  if (std::isinf(t))
    out = t > 0 ? "Infinity" : "-Infinity";
  else
    Codec<float>::Write(out, t);
}

// Accepts the two strings WriteTangent produces, or a number; other strings end up in ShapeError.
void ReadTangent(const Value& in, float& t) {
  if (in.is_string()) {
    const auto& s = in.get_ref<const std::string&>();
    if (s == "Infinity" || s == "-Infinity") {
      t = (s[0] == '-' ? -1 : 1) * std::numeric_limits<float>::infinity();
      return;
    }
  }
  if (!in.is_number()) ShapeError("a number or \"Infinity\"", in);
  Codec<float>::Read(in, t);
}

// An absent member leaves the field at its Keyframe default.
template <class F>
void ReadMember(const Value& in, const char* name, F read) {
  if (auto it = in.find(name); it != in.end()) read(*it);
}

}  // namespace

void Codec<AnimationCurve>::Write(Value& out, const AnimationCurve& curve) {
  Value keys = Value::array();
  for (const Keyframe& k : curve.Keys()) {
    Value key = Value::object();
    Codec<float>::Write(key["time"], k.time);
    Codec<float>::Write(key["value"], k.value);
    WriteTangent(key["inTangent"], k.inTangent);
    WriteTangent(key["outTangent"], k.outTangent);
    Codec<WeightedMode>::Write(key["weightedMode"], k.weightedMode);
    Codec<float>::Write(key["inWeight"], k.inWeight);
    Codec<float>::Write(key["outWeight"], k.outWeight);
    keys.push_back(std::move(key));
  }
  out = Value::object();
  out["keys"] = std::move(keys);
}

// Without a "keys" member the curve stays as it was, whereas an empty array clears it. Keys gather
// in a local list, so the curve changes only once every item has been read.
void Codec<AnimationCurve>::Read(const Value& in, AnimationCurve& curve) {
  if (!in.is_object()) ShapeError("an object", in);
  auto it = in.find("keys");
  if (it == in.end()) return;
  if (!it->is_array()) ShapeError("an array", *it);
  std::vector<Keyframe> keys;
  for (const Value& item : *it) {
    if (!item.is_object()) ShapeError("an object", item);
    Keyframe k;
    ReadMember(item, "time", [&](const Value& v) { Codec<float>::Read(v, k.time); });
    ReadMember(item, "value", [&](const Value& v) { Codec<float>::Read(v, k.value); });
    ReadMember(item, "inTangent", [&](const Value& v) { ReadTangent(v, k.inTangent); });
    ReadMember(item, "outTangent", [&](const Value& v) { ReadTangent(v, k.outTangent); });
    ReadMember(item, "weightedMode", [&](const Value& v) { Codec<WeightedMode>::Read(v, k.weightedMode); });
    ReadMember(item, "inWeight", [&](const Value& v) { Codec<float>::Read(v, k.inWeight); });
    ReadMember(item, "outWeight", [&](const Value& v) { Codec<float>::Read(v, k.outWeight); });
    keys.push_back(k);
  }
  curve.SetKeys(std::move(keys));
}

}  // namespace Engine::Json
