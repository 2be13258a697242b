#pragma once

// Each stored enumeration lists its members once, beside its declaration, as a function found by
// argument-dependent lookup:
//
//   constexpr auto EnumMembers(KAxis) {
//     return std::to_array<Engine::EnumMember<KAxis>>({{KAxis::Horizontal, "Horizontal"}, ...});
//   }
//
// (a `friend` inside the class for an enumeration nested in one). Everything that shows or reads
// members by name (the node descriptions, the command line, the editor) goes through this list.
//
// An enumeration numbered 0, 1, 2... in its members' order is declared with its list in one go,
// each member named once:
//
//   #define KILN_AXIS_MEMBERS(M) M(Horizontal), M(Vertical)
//   KILN_ENUM(KAxis, KILN_AXIS_MEMBERS)
//
// (`KILN_NESTED_ENUM` inside a class). The numbers are what graphs store: members are added at the
// end only.

#include <array>
#include <optional>
#include <string_view>
#include <type_traits>

#define KILN_ENUM_DECLARED_MEMBER(name) name
#define KILN_ENUM_LISTED_MEMBER(name) \
  { E::name, #name }
#define KILN_ENUM_WITH(Name, LIST, ...)                                                \
  enum class Name : int { LIST(KILN_ENUM_DECLARED_MEMBER) };                           \
  __VA_ARGS__ constexpr auto EnumMembers(Name) {                                       \
    using E = Name;                                                                    \
    return std::to_array<::Engine::EnumMember<Name>>({LIST(KILN_ENUM_LISTED_MEMBER)}); \
  }
#define KILN_ENUM(Name, LIST) KILN_ENUM_WITH(Name, LIST)
#define KILN_NESTED_ENUM(Name, LIST) KILN_ENUM_WITH(Name, LIST, friend)

namespace Engine {

template <class E>
struct EnumMember {
  E value;
  std::string_view name;
};

/// True for enumerations that list their members.
template <class E>
concept HasEnumMembers = std::is_enum_v<E> && requires {
  EnumMembers(E{});
};

/// The member's name, or empty for a number that is not a member.
template <HasEnumMembers E>
constexpr std::string_view EnumName(E value) {
  for (const auto& member : EnumMembers(E{}))
    if (member.value == value) return member.name;
  return {};
}

/// The member of that name (letter case counts), or none.
template <HasEnumMembers E>
constexpr std::optional<E> EnumFromName(std::string_view name) {
  for (const auto& member : EnumMembers(E{}))
    if (member.name == name) return member.value;
  return std::nullopt;
}

}  // namespace Engine
