#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Gradient.h"
#include "engine/Math.h"

namespace Engine {
class GameObject;
class Object;
}  // namespace Engine

namespace Quorvel::Kiln {

/// Small general utilities of the texture engine.
class KUtilities {
 public:
  KUtilities() = delete;

  /// Hands an engine object (texture, render texture, material, ...) to the engine's deferred
  /// destruction: it dies at the end of the current frame, not during the call. Absent objects
  /// are ignored.
  static void DestroyObject(const std::shared_ptr<Engine::Object>& o);
  /// The same for a scene object: its scene removes it, and the objects below it, at the end of
  /// the current frame.
  static void DestroyGameobject(Engine::GameObject& g);

  /// Sets every element of `array` to `value`.
  template <class Range, class T>
  static void Fill(Range& array, const T& value) {
    std::ranges::fill(array, value);
  }

  /// `baseColor` with its alpha replaced by `alpha`.
  static Engine::Color GetColor(const Engine::Color& baseColor, float alpha) {
    return {baseColor.r, baseColor.g, baseColor.b, alpha};
  }

  /// Opaque black at time 0 to opaque white at time 1.
  static Engine::Gradient CreateLinearBWGradient();

  /// 0, 1, ..., length - 1. Throws `ArgumentException` for a negative length.
  static std::vector<std::int32_t> GetIndicesArray(std::int32_t length);
  /// `from` to `to` inclusive, ascending; empty when `to` is `from` - 1. Throws `ArgumentException`
  /// when `to` is below `from` - 1.
  static std::vector<std::int32_t> GetIndicesArray(std::int32_t from, std::int32_t to);

  /// True for the single-channel general graphics formats 5 (8-bit), 21 (16-bit) and 49 (32-bit
  /// float).
  static bool IsGrayscaleFormat(int format);

  /// The text forms of the elements in order, joined by `separator`.
  template <class Range>
  static std::string ListElementsToString(const Range& list, std::string_view separator) {
    std::ostringstream out;
    bool first = true;
    for (const auto& element : list) {
      if (!first) out << separator;
      out << element;
      first = false;
    }
    return out.str();
  }

  /// 1 when `value` is above `threshold`, else `value` unchanged.
  static float ApplyThreshold(float value, float threshold) { return value > threshold ? 1.0f : value; }
};

}  // namespace Quorvel::Kiln
