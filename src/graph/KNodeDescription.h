#pragma once

// What a node kind offers its hosts, read from the kind itself: its descriptor, its slots and its
// stored parameters with their types, defaults, setter ranges and enumeration members. The command
// line, the documentation pages and the editor all read this one description.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/EnumMembers.h"
#include "engine/JsonFields.h"
#include "graph/KNodeDescriptor.h"
#include "graph/KParameterRow.h"
#include "graph/KParameters.h"
#include "graph/KSlot.h"

namespace Quorvel::Kiln {

struct KNodeKind;
class KAbstractTextureNode;

/// True for the parameter classes (`KGenericParameter<T>` and its subclasses).
template <class P>
inline constexpr bool kIsParameter = std::is_base_of_v<KGenericParameter<>, P>;
/// True for a number stored as itself in place of a parameter object (a few kinds have one).
template <class P>
inline constexpr bool kIsPlainNumber = std::is_same_v<P, float> || std::is_same_v<P, int>;
/// True for a list of parameters stored as one field (a quad's four points, say).
template <class P>
inline constexpr bool kIsParameterList = false;
template <class P>
inline constexpr bool kIsParameterList<std::vector<P>> = kIsParameter<P>;

/// One member of an enumeration parameter.
struct KEnumMemberDescription {
  std::string name;
  int value = 0;
};

/// One stored parameter of a node kind.
struct KParameterDescription {
  /// The stored key.
  std::string name;
  /// "bool", "int", "float", "string", "vector2", "color", "rect", "curve", "gradient", "enum" or
  /// "record" (an object of named fields); a list of parameters has the element's type followed by
  /// "[]".
  std::string type;
  /// True for a plain stored number, stored as itself rather than as {"value": ...}.
  bool plain = false;
  /// The stored form of the parameter's `value` in a new node.
  Engine::Json::Value defaultValue;
  /// The bounds the setter clamps to, where it clamps.
  std::optional<double> min, max;
  /// The members of an enumeration, in declaration order.
  std::vector<KEnumMemberDescription> members;
  /// What the parameter does, in one line.
  std::string text;
  /// The shader property the row binds the value to before the node draws, when it does.
  std::string uniform;
  /// The stored form of the value the documentation shows it with; null when it is the default.
  Engine::Json::Value example;

  /// A bound as JSON: a whole number for an int parameter, else as the stored form writes it.
  Engine::Json::Value BoundJson(double bound) const;
  /// The bounds in words: "0 to 100", "at least 0.001", "at most 1", or empty without bounds.
  std::string RangeText() const;
};

/// One slot of a node kind.
struct KSlotDescription {
  int id = 0;
  std::string name;
  KSlotType direction = KSlotType::Input;
  KSlotDataType dataType = KSlotDataType::RGBA;
};

/// Everything a host can know of a node kind without running it.
struct KNodeDescription {
  /// "Quorvel.Kiln.KBlendNode".
  std::string typeName;
  /// "KBlendNode".
  std::string className;
  KNodeDescriptor descriptor;
  std::vector<KSlotDescription> slots;
  std::vector<KParameterDescription> parameters;
};

/// The description of a kind, read from a new node of it.
KNodeDescription DescribeNodeKind(const KNodeKind& kind);
/// The description of the node's kind: the defaults are the kind's, whatever the node holds.
KNodeDescription DescribeNode(const KAbstractTextureNode& node);
/// The node's parameters as they are now, by stored key in stored order, each in the stored form
/// of its `value` (of the whole list for a list).
Engine::Json::Value CurrentValues(KAbstractTextureNode& node);

/// A slot as JSON: {id, name, direction "input"|"output", dataType "RGBA"|"Gray"}.
Engine::Json::Value ToJson(const KSlotDescription& slot);
/// A parameter as JSON: {name, type, default, min?, max?, members? [{name, value}], text?, example?}.
Engine::Json::Value ToJson(const KParameterDescription& parameter);
/// The description as JSON: typeName, class, title, creationMenu, icon, documentation, shader,
/// slots [{id, name, direction "input"|"output", dataType "RGBA"|"Gray"}] and parameters
/// [{name, type, default, min?, max?, members? [{name, value}]}].
Engine::Json::Value ToJson(const KNodeDescription& description);

/// Sets the parameter stored under `name` from `value`, in the stored form of its `value` (of the
/// whole list for a list), as the kind's setter does: through the setter the kind names beside the
/// field in `VisitStored`, else clamped to the range it names there, else replaced. Returns false
/// when the node has no parameter of that name; throws `FormatException` for a value of the wrong
/// shape, leaving the parameter as it was.
bool SetParameter(KAbstractTextureNode& node, std::string_view name, const Engine::Json::Value& value);

/// The stored-field visitor that lists a node's parameters: parameter objects, lists of them and
/// plain stored numbers. Other fields (the GUID text, the editor layout) are not parameters of the
/// kind and are left out.
class KParameterDescriber {
 public:
  explicit KParameterDescriber(std::vector<KParameterDescription>& out) : out_(out) {}

  template <class P, class... Extras>
  void operator()(const char* name, P& field, const Extras&... extras) {
    if constexpr (kIsParameter<P>) {
      KParameterDescription& d = Add(name, TypeName<typename P::ValueType>(), field);
      (TakeExtra(d, extras), ...);
      if constexpr (std::is_enum_v<typename P::ValueType>)
        for (const auto& member : EnumMembers(typename P::ValueType{}))
          d.members.push_back({std::string(member.name), static_cast<int>(member.value)});
    } else if constexpr (kIsParameterList<P>) {
      using Element = typename P::value_type;
      KParameterDescription& d =
          Add(name, std::string(TypeName<typename Element::ValueType>()) + "[]", field);
      (TakeExtra(d, extras), ...);
    } else if constexpr (kIsPlainNumber<P>) {
      KParameterDescription& d = Add(name, TypeName<P>(), field);
      d.plain = true;
      (TakeExtra(d, extras), ...);
    }
  }

 private:
  template <class P>
  KParameterDescription& Add(const char* name, std::string type, P& field) {
    KParameterDescription& d = out_.emplace_back();
    d.name = name;
    d.type = std::move(type);
    Engine::Json::Value stored;
    Engine::Json::Codec<P>::Write(stored, field);
    d.defaultValue = kIsParameter<P> ? stored["value"] : stored;
    return d;
  }

  template <class T>
  static void TakeExtra(KParameterDescription& d, const KRange<T>& range) {
    if (range.HasMin()) d.min = Bound(range.min);
    if (range.HasMax()) d.max = Bound(range.max);
  }
  // A row gives the default (whatever the field holds now), the range, the text and the example.
  template <class P>
  static void TakeExtra(KParameterDescription& d, const KRow<P>& row) {
    if constexpr (KRowBound<typename KRow<P>::Value>::kClamps) TakeExtra(d, row.range);
    d.text = std::string(row.text);
    d.uniform = std::string(row.uniform);
    d.defaultValue = StoredValue(row.initial);
    if (row.example) d.example = StoredValue(*row.example);
  }
  template <class T>
  static Engine::Json::Value StoredValue(const T& value) {
    Engine::Json::Value stored;
    Engine::Json::Codec<T>::Write(stored, value);
    return stored;
  }
  // A bound as the stored form writes it: a float by its own shortest digits (0.001f as 0.001).
  template <class T>
  static double Bound(T value) {
    Engine::Json::Value stored;
    Engine::Json::Codec<T>::Write(stored, value);
    return stored.get<double>();
  }
  // A setter named beside the field describes nothing of its own.
  template <class Setter>
  static void TakeExtra(KParameterDescription&, const Setter&) {}

  template <class T>
  static std::string TypeName() {
    using Engine::AnimationCurve, Engine::Color, Engine::Gradient, Engine::Rect, Engine::Vector2;
    if constexpr (std::is_same_v<T, bool>)
      return "bool";
    else if constexpr (std::is_same_v<T, int>)
      return "int";
    else if constexpr (std::is_same_v<T, float>)
      return "float";
    else if constexpr (std::is_same_v<T, std::optional<std::string>>)
      return "string";
    else if constexpr (std::is_same_v<T, Vector2>)
      return "vector2";
    else if constexpr (std::is_same_v<T, Color>)
      return "color";
    else if constexpr (std::is_same_v<T, Rect>)
      return "rect";
    else if constexpr (std::is_same_v<T, std::optional<AnimationCurve>>)
      return "curve";
    else if constexpr (std::is_same_v<T, std::optional<Gradient>>)
      return "gradient";
    else if constexpr (Engine::HasEnumMembers<T>)
      return "enum";
    else if constexpr (Engine::Json::HasStoredFields<T>)
      return "record";
    else
      static_assert(sizeof(T) == 0,
                    "a stored parameter type the description does not know; an enumeration lists its members "
                    "with EnumMembers");
  }

  std::vector<KParameterDescription>& out_;
};

/// The stored-field visitor behind `CurrentValues`.
class KParameterValueReader {
 public:
  explicit KParameterValueReader(Engine::Json::Value& out) : out_(out) {}

  template <class P, class... Extras>
  void operator()(const char* name, P& field, const Extras&...) {
    if constexpr (kIsParameter<P> || kIsParameterList<P> || kIsPlainNumber<P>) {
      Engine::Json::Value stored;
      Engine::Json::Codec<P>::Write(stored, field);
      if constexpr (kIsParameter<P>)
        out_[name] = std::move(stored["value"]);
      else
        out_[name] = std::move(stored);
    }
  }

 private:
  Engine::Json::Value& out_;
};

/// The stored-field visitor behind `SetParameter`.
class KParameterSetter {
 public:
  KParameterSetter(KAbstractTextureNode& node, std::string_view name, const Engine::Json::Value& value)
      : node_(node), name_(name), value_(value) {}
  bool Found() const { return found_; }

  template <class P, class... Extras>
  void operator()(const char* name, P& field, const Extras&... extras) {
    if constexpr (kIsParameter<P> || kIsParameterList<P> || kIsPlainNumber<P>) {
      if (found_ || name_ != name) return;
      found_ = true;
      P copy = field;
      try {
        if constexpr (kIsParameter<P>)
          Engine::Json::Codec<typename P::ValueType>::Read(value_, copy.value);
        else
          Engine::Json::Codec<P>::Read(value_, copy);
      } catch (const Engine::FormatException& e) {
        throw Engine::FormatException(std::string("Field '") + name + "': " + e.what());
      }
      if constexpr ((IsSetter<Extras>::value || ...))
        (CallSetter(copy, extras), ...);
      else
        field = Clamped(std::move(copy), extras...);
    }
  }

 private:
  template <class E>
  struct IsSetter : std::false_type {};
  template <class C, class P>
  struct IsSetter<void (C::*)(const P&)> : std::true_type {};

  template <class P, class C>
  void CallSetter(const P& value, void (C::*setter)(const P&)) {
    (static_cast<C&>(node_).*setter)(value);
  }
  template <class P, class Other>
  void CallSetter(const P&, const Other&) {}

  template <class P>
  static P Clamped(P value) {
    return value;
  }
  template <class P, class T>
  static P Clamped(P p, const KRange<T>& range) {
    if constexpr (kIsPlainNumber<P>)
      return range.Clamp(p);
    else if constexpr (std::is_same_v<typename P::ValueType, Engine::Vector2>)
      p.value = {range.Clamp(p.value.x), range.Clamp(p.value.y)};
    else
      p.value = range.Clamp(p.value);
    return p;
  }

  KAbstractTextureNode& node_;
  std::string_view name_;
  const Engine::Json::Value& value_;
  bool found_ = false;
};

}  // namespace Quorvel::Kiln
