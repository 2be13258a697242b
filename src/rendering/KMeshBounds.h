#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tinygltf {
class Model;
}  // namespace tinygltf

namespace Quorvel::Kiln {

/// How large a mesh file's mesh would be, counted before anything is expanded: glTF nodes may
/// list one child many times and OBJ faces cost little text each, so a small file can stand for a
/// mesh beyond any memory.
struct KMeshSize {
  std::uint64_t triangles = 0;
  std::uint64_t vertices = 0;

  /// Most triangles a mesh file may give: the cap the preview's subdivision keeps to, so that a
  /// file cannot ask for more than subdividing any mesh could make.
  static const std::uint64_t kMaxTriangles;
  /// Most vertices: three for every triangle, as a mesh without shared corners has.
  static const std::uint64_t kMaxVertices;

  /// The triangles and vertices of every mesh instance under `roots`, each node's subtree counted
  /// once however often it is listed. Counts saturate instead of overflowing; malformed indices,
  /// cycles and nesting deeper than `maxDepth` count nothing, as reading refuses them itself.
  static KMeshSize OfGltf(const tinygltf::Model& model, const std::vector<int>& roots, std::size_t maxDepth);
  /// The triangles and face corners of the OBJ text's `f` lines, fanned as reading fans them.
  static KMeshSize OfObj(std::string_view text);

  /// Why a mesh of this size is refused, or empty when it is within the caps.
  std::string Refusal() const;
};

}  // namespace Quorvel::Kiln
