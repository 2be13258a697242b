#pragma once

// Every stored node setting is a parameter object with one stored member, "value", so an editor
// binds one kind of thing and every setting is stored as {"value": ...}.

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "engine/AnimationCurve.h"
#include "engine/EnumMembers.h"
#include "engine/Gradient.h"
#include "engine/Math.h"
#include "engine/gpu/RenderStateEnums.h"

namespace Quorvel::Kiln {

/// Direction of a one-dimensional operation.
#define KILN_AXIS_MEMBERS(M) M(Horizontal), M(Vertical)
KILN_ENUM(KAxis, KILN_AXIS_MEMBERS)

/// Which directions a transformed image repeats in.
#define KILN_TILING_MODE_MEMBERS(M) M(None), M(TileX), M(TileY), M(TileXY)
KILN_ENUM(KTilingMode, KILN_TILING_MODE_MEMBERS)

/// Which map of a material an output is: what the 3D preview binds it to and where an export puts
/// it. Albedo and Emission are colours; the others are data.
#define KILN_TEXTURE_USAGE_MEMBERS(M)                                                                    \
  M(None), M(Albedo), M(Height), M(Normal), M(Roughness), M(Metallic), M(AmbientOcclusion), M(Emission), \
      M(Opacity)
KILN_ENUM(KTextureUsage, KILN_TEXTURE_USAGE_MEMBERS)

/// A usage as file names and the command line name it: the member's name in lower case, words
/// joined by hyphens ("albedo", "ambient-occlusion"); "none" for a number that names no member.
inline std::string UsageName(KTextureUsage usage) {
  std::string name;
  for (const char c : Engine::EnumName(usage)) {
    const bool upper = c >= 'A' && c <= 'Z';
    if (upper && !name.empty()) name += '-';
    name += upper ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return name.empty() ? "none" : name;
}

/// The bounds a setter clamps a number to, declared once in the parameter's row
/// (`.range = {0.0f, 1.0f}`), so that the setter and every reader of the node's description agree.
/// Either bound may be open. Values read from a stored graph are not clamped.
template <class T>
struct KRange {
  T min = std::numeric_limits<T>::lowest();
  T max = std::numeric_limits<T>::max();

  constexpr bool HasMin() const { return min != std::numeric_limits<T>::lowest(); }
  constexpr bool HasMax() const { return max != std::numeric_limits<T>::max(); }
  /// `value` within the bounds.
  constexpr T Clamp(T value) const { return std::clamp(value, min, max); }
  /// A range with only a lower bound.
  static constexpr KRange AtLeast(T lower) { return {lower, std::numeric_limits<T>::max()}; }
  /// A range with only an upper bound.
  static constexpr KRange AtMost(T upper) { return {std::numeric_limits<T>::lowest(), upper}; }
};

/// A range with only a lower bound, for a parameter row (`.range = KAtLeast(1)`).
template <class T>
constexpr KRange<T> KAtLeast(T lower) {
  return KRange<T>::AtLeast(lower);
}

template <class T = void>
class KGenericParameter;

/// Common base of every parameter class (`KGenericParameter<>`); it has no members.
template <>
class KGenericParameter<void> {
 public:
  virtual ~KGenericParameter() = 0;

 protected:
  KGenericParameter() = default;
  KGenericParameter(const KGenericParameter&) = default;
  KGenericParameter(KGenericParameter&&) = default;
  KGenericParameter& operator=(const KGenericParameter&) = default;
  KGenericParameter& operator=(KGenericParameter&&) = default;
};

inline KGenericParameter<void>::~KGenericParameter() = default;

/// A parameter holding one `T`. Constructed empty, `value` is T's default (zero, false, absent);
/// the owning node sets its real default.
template <class T>
class KGenericParameter : public KGenericParameter<> {
 public:
  using ValueType = T;

  T value{};

  KGenericParameter() = default;
  explicit KGenericParameter(T v) : value(std::move(v)) {}

  template <class V>
  void VisitStored(V& v) {
    v("value", value);
  }

  /// Equal when the values are equal.
  friend bool operator==(const KGenericParameter& a, const KGenericParameter& b) {
    return a.value == b.value;
  }
};

/// Holds a boolean.
class KBoolParameter final : public KGenericParameter<bool> {
 public:
  using KGenericParameter::KGenericParameter;
};

/// Holds a 32-bit signed integer.
class KIntParameter final : public KGenericParameter<int> {
 public:
  using KGenericParameter::KGenericParameter;
};

/// Holds a float.
class KFloatParameter final : public KGenericParameter<float> {
 public:
  using KGenericParameter::KGenericParameter;
};

/// Holds a text, absent by default (stored as null).
class KStringParameter final : public KGenericParameter<std::optional<std::string>> {
 public:
  using KGenericParameter::KGenericParameter;
};

/// Holds a 2D vector.
class KVector2Parameter final : public KGenericParameter<Engine::Vector2> {
 public:
  using KGenericParameter::KGenericParameter;
};

/// Holds a colour.
class KColorParameter final : public KGenericParameter<Engine::Color> {
 public:
  using KGenericParameter::KGenericParameter;
};

/// Holds a rectangle.
class KRectParameter final : public KGenericParameter<Engine::Rect> {
 public:
  using KGenericParameter::KGenericParameter;
};

/// Holds an animation curve, absent by default (stored as null).
class KCurveParameter final : public KGenericParameter<std::optional<Engine::AnimationCurve>> {
 public:
  using KGenericParameter::KGenericParameter;
};

/// Holds a colour gradient, absent by default (stored as null).
class KGradientParameter final : public KGenericParameter<std::optional<Engine::Gradient>> {
 public:
  using KGenericParameter::KGenericParameter;
};

/// Holds a `KAxis`.
class KAxisParameter final : public KGenericParameter<KAxis> {
 public:
  using KGenericParameter::KGenericParameter;
};

/// Holds a `KTilingMode`.
class KTilingModeParameter final : public KGenericParameter<KTilingMode> {
 public:
  using KGenericParameter::KGenericParameter;
};

/// Holds a `KTextureUsage`.
class KTextureUsageParameter final : public KGenericParameter<KTextureUsage> {
 public:
  using KGenericParameter::KGenericParameter;
};

/// Holds a texture wrap mode.
class KTextureWrapModeParameter final : public KGenericParameter<Engine::TextureWrapMode> {
 public:
  using KGenericParameter::KGenericParameter;
};

/// Holds a face culling mode.
class KCullModeParameter final : public KGenericParameter<Engine::CullMode> {
 public:
  using KGenericParameter::KGenericParameter;
};

/// Holds a GPU blend factor.
class KBlendModeParameter final : public KGenericParameter<Engine::BlendMode> {
 public:
  using KGenericParameter::KGenericParameter;
};

/// Holds a GPU blend operation.
class KBlendOpParameter final : public KGenericParameter<Engine::BlendOp> {
 public:
  using KGenericParameter::KGenericParameter;
};

}  // namespace Quorvel::Kiln
