#pragma once

#include <vector>

#include "engine/JsonFields.h"

namespace Engine {

/// Which sides of a key use their stored weight; an unweighted side behaves as weight 1/3.
enum class WeightedMode : int { None = 0, In = 1, Out = 2, Both = 3 };

/// One key of an `AnimationCurve`. Tangents are slopes (value per time); an infinite tangent on
/// either side of a segment makes that segment hold the left key's value as a step.
struct Keyframe {
  static constexpr float kDefaultWeight = 1.0f / 3.0f;

  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
  WeightedMode weightedMode = WeightedMode::None;
  float inWeight = kDefaultWeight;
  float outWeight = kDefaultWeight;

  constexpr Keyframe() = default;
  constexpr Keyframe(float time_, float value_) : time(time_), value(value_) {}
  constexpr Keyframe(float time_, float value_, float inTangent_, float outTangent_)
      : time(time_), value(value_), inTangent(inTangent_), outTangent(outTangent_) {}
  friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

/// A function of time given by keys, cubic between neighbouring keys and clamped to the first and
/// last key's value outside them. Keys are kept sorted by time.
class AnimationCurve {
 public:
  AnimationCurve() = default;
  /// Keys in any order; they are sorted by time, keys of equal time keeping their given order.
  explicit AnimationCurve(std::vector<Keyframe> keys);

  /// The straight line through (t0, v0) and (t1, v1); a single key when t0 == t1.
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  /// The value v from t0 to t1.
  static AnimationCurve Constant(float t0, float t1, float v);
  /// From (t0, v0) to (t1, v1) with flat ends; a single key when t0 == t1.
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

  /// 0 without keys, the key's value with one; NaN for a NaN time.
  float Evaluate(float time) const;

  const std::vector<Keyframe>& Keys() const { return keys_; }
  /// Replaces all keys, sorting them as the constructor does.
  void SetKeys(std::vector<Keyframe> keys);
  int Length() const { return static_cast<int>(keys_.size()); }
  const Keyframe& operator[](int index) const;

  /// Inserts `key` in time order and returns its index, or -1 when a key already has its time.
  int AddKey(const Keyframe& key);
  int AddKey(float time, float value) { return AddKey(Keyframe(time, value)); }
  /// Replaces the key at `index` and returns its new index. When another key already has the new
  /// time, the replaced key keeps the old time.
  int MoveKey(int index, Keyframe key);
  void RemoveKey(int index);

  friend bool operator==(const AnimationCurve&, const AnimationCurve&) = default;

 private:
  void CheckIndex(int index) const;
  int InsertSorted(const Keyframe& key);

  std::vector<Keyframe> keys_;
};

}  // namespace Engine

namespace Engine::Json {

/// {"keys":[{"time","value","inTangent","outTangent","weightedMode","inWeight","outWeight"}...]};
/// infinite tangents are written as the strings "Infinity" and "-Infinity".
template <>
struct Codec<AnimationCurve> {
  static void Write(Value& out, const AnimationCurve& curve);
  static void Read(const Value& in, AnimationCurve& curve);
};

}  // namespace Engine::Json
