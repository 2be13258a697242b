#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/EnumMembers.h"
#include "engine/Exceptions.h"

namespace Quorvel::Kiln {

/// `value` when it is a member of its enumeration. A stored graph may hold any number for an
/// enumeration, and a draw must not pick a pass or a branch that does not exist from it, so a
/// number outside the members is refused before anything is drawn: `ArgumentException`
/// "<title>: the stored <field> 11 is not one of 0 to 10." (the members' lowest and highest numbers).
template <Engine::HasEnumMembers E>
E RequireEnumMember(std::string_view title, std::string_view field, E value) {
  if (!Engine::EnumName(value).empty()) return value;
  const auto members = EnumMembers(E{});
  const auto [lowest, highest] = std::ranges::minmax(members, {}, [](const auto& m) { return int(m.value); });
  throw Engine::ArgumentException(std::string(title) + ": the stored " + std::string(field) + " " +
                                      std::to_string(static_cast<int>(value)) + " is not one of " +
                                      std::to_string(int(lowest.value)) + " to " +
                                      std::to_string(int(highest.value)) + ".",
                                  std::string(field));
}

}  // namespace Quorvel::Kiln
