#pragma once

#include <vector>

#include "engine/Math.h"

namespace Engine {

/// A colour at a time of a `Gradient`; only the colour's r, g and b are evaluated.
struct GradientColorKey {
  Color color;
  float time = 0;

  constexpr GradientColorKey() = default;
  constexpr GradientColorKey(Color color_, float time_) : color(color_), time(time_) {}
  friend bool operator==(const GradientColorKey&, const GradientColorKey&) = default;

  template <class V>
  void VisitStored(V& v) {
    v("color", color);
    v("time", time);
  }
};

/// An alpha at a time of a `Gradient`.
struct GradientAlphaKey {
  float alpha = 0;
  float time = 0;

  constexpr GradientAlphaKey() = default;
  constexpr GradientAlphaKey(float alpha_, float time_) : alpha(alpha_), time(time_) {}
  friend bool operator==(const GradientAlphaKey&, const GradientAlphaKey&) = default;

  template <class V>
  void VisitStored(V& v) {
    v("alpha", alpha);
    v("time", time);
  }
};

/// Blend interpolates linearly between neighbouring keys; Fixed steps to the next key.
enum class GradientMode : int { Blend = 0, Fixed = 1 };

/// Colour keys and alpha keys evaluated separately and joined into one colour. Keys are kept
/// sorted by time; outside its keys a gradient holds its first or last key.
class Gradient {
 public:
  static constexpr int kMaxKeys = 8;

  /// White at both ends, opaque, Blend.
  Gradient();

  /// Colour keys give r, g, b and alpha keys give a. An empty key list evaluates as white or as
  /// opaque. A mode number that is not an enumerator blends.
  Color Evaluate(float time) const;

  const std::vector<GradientColorKey>& ColorKeys() const { return colorKeys_; }
  const std::vector<GradientAlphaKey>& AlphaKeys() const { return alphaKeys_; }
  /// Replaces both key lists, sorting each by time (keys of equal time keep their order). Throws
  /// `ArgumentException` for more than `kMaxKeys` keys in a list or a NaN time.
  void SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);

  GradientMode Mode() const { return mode_; }
  void SetMode(GradientMode mode) { mode_ = mode; }

  friend bool operator==(const Gradient&, const Gradient&) = default;

 private:
  std::vector<GradientColorKey> colorKeys_;
  std::vector<GradientAlphaKey> alphaKeys_;
  GradientMode mode_ = GradientMode::Blend;
};

}  // namespace Engine

namespace Engine::Json {

/// {"colorKeys":[{"color":{..},"time":..}..],"alphaKeys":[{"alpha":..,"time":..}..],"mode":0}.
template <>
struct Codec<Gradient> {
  static void Write(Value& out, const Gradient& gradient);
  /// Lists longer than `Gradient::kMaxKeys` are a `FormatException`.
  static void Read(const Value& in, Gradient& gradient);
};

}  // namespace Engine::Json
