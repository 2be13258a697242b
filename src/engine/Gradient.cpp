/*
 * Evaluates a colour gradient whose rgb and alpha come from two separate key lists. Evaluation
 * relies on both lists being sorted by time and free of NaN, which the default keys satisfy and
 * SetKeys ensures through SortKeys. JSON reading goes through SetKeys too, so loaded keys meet the
 * same limit and order.
 */
#include "engine/Gradient.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Engine {
namespace {

template <class Key>
void SortKeys(std::vector<Key>& keys, const char* paramName, const char* kind) {
  if (keys.size() > Gradient::kMaxKeys)
    throw ArgumentException("A gradient holds at most " + std::to_string(Gradient::kMaxKeys) + " " + kind +
                                " keys, " + std::to_string(keys.size()) + " were given.",
                            paramName);
  // NaN would break the strict weak ordering that the sort needs, so it is rejected first.
  for (const Key& k : keys)
    if (std::isnan(k.time)) throw ArgumentException("A key's time must be a number.", paramName);
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

/// Evaluates one sorted key list; `get` reads the channel values of a key.
template <class Key, class T, class Get>
T EvaluateKeys(const std::vector<Key>& keys, float time, bool fixed, T empty, Get get) {
  if (keys.empty() || std::isnan(time)) return empty;
  if (time <= keys.front().time) return get(keys.front());
  if (time >= keys.back().time) return get(keys.back());
  if (fixed) {
    // The first key at or after the time, which exists because later times have already returned.
    // With keys at 0, 0.5 and 1, both 0.3 and 0.5 take the key at 0.5.
    auto at =
        std::lower_bound(keys.begin(), keys.end(), time, [](const Key& k, float t) { return k.time < t; });
    return get(*at);
  }
  // The first key strictly later than the time, so a.time <= time < b.time and the divisor is
  // positive even among keys of equal time. Keys at 0 and 0.5 with time 0.125 give f = 0.25.
  auto next =
      std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
  const Key& a = *(next - 1);
  const Key& b = *next;
  const float f = (time - a.time) / (b.time - a.time);
  return get(a) + (get(b) - get(a)) * f;
}

}  // namespace

Gradient::Gradient() : colorKeys_{{Color::White(), 0}, {Color::White(), 1}}, alphaKeys_{{1, 0}, {1, 1}} {}

Color Gradient::Evaluate(float time) const {
  const bool fixed = mode_ == GradientMode::Fixed;
  const Vector3 rgb = EvaluateKeys(colorKeys_, time, fixed, Vector3(1), [](const GradientColorKey& k) {
    return Vector3(k.color.r, k.color.g, k.color.b);
  });
  const float a =
      EvaluateKeys(alphaKeys_, time, fixed, 1.0f, [](const GradientAlphaKey& k) { return k.alpha; });
  return {rgb.r, rgb.g, rgb.b, a};
}

void Gradient::SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys) {
  SortKeys(colorKeys, "colorKeys", "colour");
  SortKeys(alphaKeys, "alphaKeys", "alpha");
  // Stored once both lists have passed, so a throw leaves the old keys in place.
  colorKeys_ = std::move(colorKeys);
  alphaKeys_ = std::move(alphaKeys);
}

}  // namespace Engine

namespace Engine::Json {

void Codec<Gradient>::Write(Value& out, const Gradient& gradient) {
  out = Value::object();
  Codec<std::vector<GradientColorKey>>::Write(out["colorKeys"], gradient.ColorKeys());
  Codec<std::vector<GradientAlphaKey>>::Write(out["alphaKeys"], gradient.AlphaKeys());
  Codec<GradientMode>::Write(out["mode"], gradient.Mode());
}

void Codec<Gradient>::Read(const Value& in, Gradient& gradient) {
  if (!in.is_object()) ShapeError("an object", in);
  // Reading into copies keeps the gradient unchanged when a field or key list is rejected.
  auto colorKeys = gradient.ColorKeys();
  auto alphaKeys = gradient.AlphaKeys();
  auto mode = gradient.Mode();
  Reader reader(in);
  reader("colorKeys", colorKeys);
  reader("alphaKeys", alphaKeys);
  reader("mode", mode);
  try {
    gradient.SetKeys(std::move(colorKeys), std::move(alphaKeys));
  } catch (const ArgumentException& e) {
    throw FormatException(e.what());
  }
  gradient.SetMode(mode);
}

}  // namespace Engine::Json
