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
#include "graph/KParameters.h"
#include "graph/KSlot.h"

namespace Quorvel::Kiln {

struct KNodeKind;

/// One member of an enumeration parameter.
struct KEnumMemberDescription {
  std::string name;
  int value = 0;
};

/// One stored parameter of a node kind.
struct KParameterDescription {
  /// The stored key.
  std::string name;
  /// "bool", "int", "float", "string", "vector2", "color", "rect", "curve", "gradient" or "enum";
  /// a list of parameters has the element's type followed by "[]".
  std::string type;
  /// The stored form of the parameter's `value` in a new node.
  Engine::Json::Value defaultValue;
  /// The bounds the setter clamps to, where it clamps.
  std::optional<double> min, max;
  /// The members of an enumeration, in declaration order.
  std::vector<KEnumMemberDescription> members;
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

/// The description as JSON: typeName, class, title, creationMenu, icon, documentation, shader,
/// slots [{id, name, direction "input"|"output", dataType "RGBA"|"Gray"}] and parameters
/// [{name, type, default, min?, max?, members? [{name, value}]}].
Engine::Json::Value ToJson(const KNodeDescription& description);

/// The stored-field visitor that lists a node's parameters. Fields that are not parameters (the
/// GUID text, the editor layout) are not parameters of the kind and are left out.
class KParameterDescriber {
 public:
  explicit KParameterDescriber(std::vector<KParameterDescription>& out) : out_(out) {}

  template <class P, class... Range>
  void operator()(const char* name, P& field, const Range&... range) {
    if constexpr (IsParameter<P>::value) {
      KParameterDescription& d = Add(name, TypeName<typename P::ValueType>(), field);
      (SetRange(d, range), ...);
      if constexpr (std::is_enum_v<typename P::ValueType>)
        for (const auto& member : EnumMembers(typename P::ValueType{}))
          d.members.push_back({std::string(member.name), static_cast<int>(member.value)});
    } else if constexpr (IsParameterList<P>::value) {
      using Element = typename P::value_type;
      KParameterDescription& d =
          Add(name, std::string(TypeName<typename Element::ValueType>()) + "[]", field);
      (SetRange(d, range), ...);
    }
  }

 private:
  template <class P>
  using IsParameter = std::is_base_of<KGenericParameter<>, P>;
  template <class P>
  struct IsParameterList : std::false_type {};
  template <class P>
  struct IsParameterList<std::vector<P>> : IsParameter<P> {};

  template <class P>
  KParameterDescription& Add(const char* name, std::string type, P& field) {
    KParameterDescription& d = out_.emplace_back();
    d.name = name;
    d.type = std::move(type);
    Engine::Json::Value stored;
    Engine::Json::Codec<P>::Write(stored, field);
    d.defaultValue = IsParameter<P>::value ? stored["value"] : stored;
    return d;
  }

  template <class T>
  static void SetRange(KParameterDescription& d, const KRange<T>& range) {
    if (range.HasMin()) d.min = static_cast<double>(range.min);
    if (range.HasMax()) d.max = static_cast<double>(range.max);
  }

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
    else
      static_assert(sizeof(T) == 0,
                    "a stored parameter type the description does not know; an enumeration lists its members "
                    "with EnumMembers");
  }

  std::vector<KParameterDescription>& out_;
};

}  // namespace Quorvel::Kiln
