#pragma once

// A node kind declares each stored parameter once, as a row of its parameter table:
//
//   #define KILN_POW_PARAMETERS(ROW)
//     ROW(KFloatParameter, power, Power, 1.0f,
//         .text = "The exponent each channel is raised to", .range = {0.0f, 10.0f},
//         .uniform = "_Power", .example = 2.2f)
//   KILN_PARAMETERS(KShaderNode, KILN_POW_PARAMETERS)
//
// (in the header every line of the table but the last ends in a backslash).
//
// Each row gives the stored field (`power`, stored as "power" in table order), its getter
// `Power()`, its setter `SetPower(...)`, which clamps to the range, the row `PowerRow` that the
// description, the docs and the editor read, and the material binding made before `Execute`.

#include <cmath>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Math.h"
#include "engine/gpu/Material.h"
#include "engine/gpu/Shader.h"
#include "graph/KParameters.h"

namespace Quorvel::Kiln {

class KAbstractTextureNode;

/// The value a parameter holds: a parameter class's `value`, or the field itself for a plain
/// stored number or a list of parameters.
template <class P>
struct KRowValue {
  using Type = P;
};
template <class P>
requires std::is_base_of_v<KGenericParameter<>, P>
struct KRowValue<P> {
  using Type = typename P::ValueType;
};

/// The number type a range bounds: the value itself, a vector's components, or nothing.
template <class T>
struct KRowBound {
  using Type = float;
  static constexpr bool kClamps = false;
};
template <class T>
requires(std::is_same_v<T, float> || std::is_same_v<T, int>) struct KRowBound<T> {
  using Type = T;
  static constexpr bool kClamps = true;
};
template <>
struct KRowBound<Engine::Vector2> {
  using Type = float;
  static constexpr bool kClamps = true;
};

/// One stored parameter of a node kind.
template <class P>
struct KRow {
  using Value = typename KRowValue<P>::Type;
  using Bound = typename KRowBound<Value>::Type;

  /// The stored key.
  std::string_view name;
  /// The value of a new node.
  Value initial{};
  /// What the parameter does, in one line for users.
  std::string_view text;
  /// The bounds the setter clamps to (a vector's components each); open where not given.
  KRange<Bound> range = {};
  /// The shader property the value is bound to before `Execute`, empty when the kind's own code
  /// uses the value. Numbers, enumeration members and booleans are bound as floats, times `scale`;
  /// colours as colours; vectors as (x, y, 0, 0).
  std::string_view uniform = {};
  float scale = 1.0f;
  /// A boolean bound as this shader keyword, enabled while true.
  std::string_view keyword = {};
  /// The bound number is clamped to the range (not a number: its lower bound), for a stored value
  /// the shader cannot take as it is.
  bool bindClamped = false;
  /// Called by the setter with the node and the value before it clamps and keeps it: may change
  /// the value (keep a pair in order, say) or throw to refuse it, leaving the field as it was.
  void (*adjust)(const KAbstractTextureNode& node, P& value) = nullptr;
  /// Called by the non-const getter before it hands the field out, to fill a value the kind
  /// stores as absent (an empty curve) with the one it stands for.
  void (*fill)(P& value) = nullptr;
  /// The value the node's documentation page shows it with, when not its default.
  std::optional<Value> example = {};

  /// `value` as the setter of `node` keeps it: adjusted, then clamped to the range.
  P Kept(const KAbstractTextureNode& node, P value) const {
    if (adjust) adjust(node, value);
    return Clamped(std::move(value));
  }
  /// `value` clamped to the range's bounds; an open side lets every value through, infinities too.
  P Clamped(P value) const {
    if constexpr (KRowBound<Value>::kClamps) {
      Value& v = ValueOf(value);
      if constexpr (std::is_same_v<Value, Engine::Vector2>)
        v = {ClampToBounds(v.x), ClampToBounds(v.y)};
      else
        v = ClampToBounds(v);
    }
    return value;
  }
  Bound ClampToBounds(Bound v) const {
    if (range.HasMin() && v < range.min) v = range.min;
    if (range.HasMax() && v > range.max) v = range.max;
    return v;
  }

  /// Sets the row's shader property or keyword on `material` from `field`.
  void Bind(Engine::Material& material, const P& field) const {
    const Value& value = ValueOf(field);
    if (!keyword.empty()) {
      if constexpr (std::is_same_v<Value, bool>) {
        if (value)
          material.EnableKeyword(keyword);
        else
          material.DisableKeyword(keyword);
      }
    }
    if (uniform.empty()) return;
    if (uniformId < 0) uniformId = Engine::Shader::PropertyToID(uniform);
    if constexpr (std::is_same_v<Value, Engine::Color>) {
      material.SetColor(uniformId, value);
    } else if constexpr (std::is_same_v<Value, Engine::Vector2>) {
      material.SetVector(uniformId, {value.x, value.y, 0.0f, 0.0f});
    } else if constexpr (std::is_arithmetic_v<Value> || std::is_enum_v<Value>) {
      float number = static_cast<float>(value);
      if constexpr (KRowBound<Value>::kClamps) {
        if (bindClamped) number = std::isnan(number) ? range.min : range.Clamp(number);
      }
      material.SetFloat(uniformId, number * scale);
    }
    // Other types (curves, gradients, lists, records) are bound by their kind's own code; a
    // uniform given to such a row is never set, which the kinds' shader test reports.
  }

  static Value& ValueOf(P& field) {
    if constexpr (std::is_base_of_v<KGenericParameter<>, P>)
      return field.value;
    else
      return field;
  }
  static const Value& ValueOf(const P& field) {
    if constexpr (std::is_base_of_v<KGenericParameter<>, P>)
      return field.value;
    else
      return field;
  }

  /// The property's identifier, looked up on first binding.
  mutable int uniformId = -1;
};

}  // namespace Quorvel::Kiln

// The parts of a row, for `KILN_PARAMETERS`. `init` is the new node's value.
#define KILN_PARAMETER_MEMBERS(Type, field, Name, init, ...)                                               \
 public:                                                                                                   \
  static inline const ::Quorvel::Kiln::KRow<Type> Name##Row{.name = #field, .initial = init, __VA_ARGS__}; \
  const Type& Name() const { return field; }                                                               \
  Type& Name() {                                                                                           \
    if (Name##Row.fill) Name##Row.fill(field);                                                             \
    return field;                                                                                          \
  }                                                                                                        \
  void Set##Name(const Type& value) { field = Name##Row.Kept(*this, value); }                              \
                                                                                                           \
 private:                                                                                                  \
  Type field{Name##Row.initial};                                                                           \
                                                                                                           \
 public:
#define KILN_PARAMETER_VISIT(Type, field, Name, ...) v(#field, field, Name##Row, &KilnSelf::Set##Name);
#define KILN_PARAMETER_BIND(Type, field, Name, ...) Name##Row.Bind(material, field);

/// Declares a kind's parameters from its table `ROWS` (a macro taking the row macro): the fields,
/// getters, setters and rows, `VisitStored` (the base's fields first, then the rows in table
/// order) and the material binding.
#define KILN_PARAMETERS(Base, ROWS)                                  \
  ROWS(KILN_PARAMETER_MEMBERS)                                       \
 public:                                                             \
  template <class V>                                                 \
  void VisitStored(V& v) {                                           \
    Base::VisitStored(v);                                            \
    ROWS(KILN_PARAMETER_VISIT)                                       \
  }                                                                  \
                                                                     \
 protected:                                                          \
  void BindParameters(::Engine::Material& material) const override { \
    Base::BindParameters(material);                                  \
    ROWS(KILN_PARAMETER_BIND)                                        \
  }                                                                  \
                                                                     \
 public:
