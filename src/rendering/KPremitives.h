#pragma once

#include <memory>
#include <optional>
#include <string_view>

namespace Engine {
class Mesh;
}  // namespace Engine

namespace Quorvel::Kiln {

/// The built-in preview meshes, read from the packaged resources "Kiln/Meshes/<type name>".
class KPremitives {
 public:
  KPremitives() = delete;

  /// Stored as its number.
  enum class KMeshType : int { Plane = 0, Cube = 1, Sphere = 2, Cylinder = 3, Torus = 4, Custom = 5 };

  /// The member name of `t` ("Sphere"); empty for a number that names no member.
  static std::string_view Name(KMeshType t);
  /// The type named `name`, letter case ignored ("sphere" gives `Sphere`).
  static std::optional<KMeshType> FromName(std::string_view name);

  /// The built-in mesh of type `t`, asked of the resource loader at every call; absent for
  /// `Custom`, for numbers that name no type, and when the resource is missing or cannot be read
  /// (which logs one error line).
  static std::shared_ptr<Engine::Mesh> Get(KMeshType t);
};

}  // namespace Quorvel::Kiln
