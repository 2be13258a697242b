/*
 * Maps the built-in mesh types to their names and back through one table, and uses the same name
 * as the last part of the resource path that `Get` loads.
 */
#include "rendering/KPremitives.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "rendering/KMeshFiles.h"

namespace Quorvel::Kiln {

namespace {

// Indexed by the enum's number, so the order must match `KMeshType`: `Sphere` is 2 and the third
// entry.
constexpr std::array<std::string_view, 6> kNames{"Plane", "Cube", "Sphere", "Cylinder", "Torus", "Custom"};

}  // namespace

std::string_view KPremitives::Name(KMeshType t) {
  // A negative number becomes a huge `size_t` here, so the one upper bound check rejects it too.
  const auto i = static_cast<std::size_t>(t);
  return i < kNames.size() ? kNames[i] : std::string_view();
}

std::optional<KPremitives::KMeshType> KPremitives::FromName(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (std::ranges::equal(name, kNames[i], [](unsigned char a, unsigned char b) {
          return std::tolower(a) == std::tolower(b);
        }))
      return static_cast<KMeshType>(i);
  return std::nullopt;
}

std::shared_ptr<Engine::Mesh> KPremitives::Get(KMeshType t) {
  if (t == KMeshType::Custom || Name(t).empty()) return nullptr;
  return KMeshFiles::LoadResource("Kiln/Meshes/" + std::string(Name(t)));
}

}  // namespace Quorvel::Kiln
