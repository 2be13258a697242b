#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/JsonFields.h"

namespace Engine {
class Mesh;
}  // namespace Engine

namespace Quorvel::Kiln {

/// Preview meshes read from glTF 2.0 (.gltf, .glb) and Wavefront OBJ (.obj) files.
///
/// A file gives one mesh of all its triangles: in glTF every triangle primitive of every mesh
/// instance of the default scene, placed by its node's transform; in OBJ every face, fanned into
/// triangles. Each vertex has a position, a normal, a tangent and a texture coordinate: normals
/// missing from the file are the area-weighted averages of the faces around a position, tangents
/// missing from the file follow increasing u with the handedness of increasing v; an OBJ without
/// any texture coordinates is mapped by a box projection (each face takes the side of the mesh's
/// bounding cube it faces most, the cube's side spanning 0..1), and other missing ones are (0, 0). Texture
/// coordinates are upright, (0, 0) at the bottom-left of a picture, as glTF's top-down coordinates are
/// turned. Materials, images and animations are not read, nor is any file other than the mesh and, for glTF,
/// the buffers beside it.
class KMeshFiles {
 public:
  KMeshFiles() = delete;

  /// Largest mesh file or glTF buffer read, so that a stray path cannot exhaust memory.
  static constexpr std::uintmax_t kMaxFileBytes = 256u << 20;

  /// The file extensions read, without the dot.
  static const std::vector<std::string>& Extensions();

  /// Reads the mesh of `file`, named after the file's path. Throws `Engine::Exception` "Cannot read
  /// the mesh file '<file>': <reason>." when the file is missing, not a regular file, too large,
  /// of another extension, malformed, or holds no triangles.
  static std::shared_ptr<Engine::Mesh> Read(const std::filesystem::path& file) { return Read(file, nullptr); }
  /// As above; what had to be made up for the file (an OBJ without texture coordinates or
  /// normals) is said in `warnings`, one line each, or on the engine's information log when
  /// `warnings` is null.
  static std::shared_ptr<Engine::Mesh> Read(const std::filesystem::path& file,
                                            std::vector<std::string>* warnings);
  /// `Read`, or absent with the reason as one line on the engine's error log.
  static std::shared_ptr<Engine::Mesh> Load(const std::filesystem::path& file);
  /// The mesh file that the resource path `path` names in the resource roots (with or without its
  /// extension), loaded as `Load` does; absent without a word when no such resource exists.
  /// Loading the same file again gives the same mesh while it is alive and the file unchanged.
  static std::shared_ptr<Engine::Mesh> LoadResource(std::string_view path);
};

}  // namespace Quorvel::Kiln

namespace Engine::Json {

/// A mesh reference is stored as the path of the file the mesh was read from, or null; reading
/// loads that file again (absent, with an error line, when it cannot be read).
template <>
struct Codec<std::shared_ptr<Engine::Mesh>> {
  static void Write(Value& out, const std::shared_ptr<Engine::Mesh>& mesh);
  static void Read(const Value& in, std::shared_ptr<Engine::Mesh>& mesh);
};

}  // namespace Engine::Json
