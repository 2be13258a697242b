#pragma once

#include <cstddef>
#include <list>
#include <memory>

#include "engine/Math.h"

namespace Engine {
class Mesh;
}  // namespace Engine

namespace Quorvel::Kiln {

/// Subdivides preview meshes on the CPU, for GPUs and GL versions without a tessellation stage.
///
/// Each triangle becomes level x level triangles: its edges are cut into `level` equal parts and
/// the new points are placed by Phong tessellation (the flat point pulled toward the corners'
/// tangent planes), so curved surfaces round out while flat ones stay flat. Normals, tangents and
/// texture coordinates are interpolated. A point on an edge is computed from that edge's two
/// corners alone, in an order fixed by their positions and normals, so triangles that share an edge
/// (also across a texture seam) get bit-identical points there and a displaced surface stays closed.
/// A triangle of no area whose two corners at one point join two texture coordinates (as at a
/// sphere's pole) becomes a strip of 2 x level triangles along its edges, all that displacement
/// needs of it to close the surface between its neighbours. In a triangle with a corner at a pole
/// of the texture mapping (a UV sphere's, whose vertices there carry one u per segment) u and the
/// tangent are interpolated by longitude, from the other corners alone, so the texture runs
/// evenly round the pole and across the edges between its segments.
class KMeshTessellation {
 public:
  /// Most triangles a subdivided mesh gets; higher levels are lowered to stay within it.
  static constexpr std::size_t kMaxTriangles = std::size_t{1} << 21;
  /// How far the corners' tangent planes pull the flat point (0 flat, 1 all the way): 9/16 puts the
  /// middle of an edge on the circle through corners 45 degrees apart, and within 0.25 % of it for
  /// corners 30 degrees apart.
  static constexpr float kPhongShape = 0.5625f;

  /// The level `Tessellate` uses for `level` on a mesh of `triangles` triangles: `level` within
  /// 1..64, lowered until the result has at most `kMaxTriangles` triangles (never below 1).
  static int EffectiveLevel(std::size_t triangles, int level);

  /// A new mesh of `mesh` subdivided at `EffectiveLevel`; `mesh` itself at level 1.
  static std::shared_ptr<Engine::Mesh> Tessellate(const std::shared_ptr<Engine::Mesh>& mesh, int level);

  /// Gives every vertex of `mesh` how the preview displaces it, in its second texture coordinates:
  /// xy the texture coordinate its height is read at, zw the direction it moves along (unit,
  /// octahedron-encoded). The seam rule: vertices at one position (within 1e-5 of the mesh's size)
  /// move together, along the mean of their normals, by the height at the least of their texture
  /// coordinates, so a hard edge (a cube's, a cylinder's rim), a texture seam and a pole stay
  /// closed whatever the height map holds.
  static void AddSharedDisplacement(Engine::Mesh& mesh);
  /// The octahedral encoding `AddSharedDisplacement` stores a unit direction in.
  static Engine::Vector2 EncodeDirection(Engine::Vector3 direction);
};

/// Subdivided meshes by source mesh and level, the few most recently used kept.
class KTessellationCache {
 public:
  /// A subdivided mesh and the sphere around its source mesh's box.
  struct Tessellated {
    std::shared_ptr<Engine::Mesh> mesh;
    Engine::Vector3 centre{0};
    float radius = 0;
  };

  explicit KTessellationCache(std::size_t capacity = 4) : capacity_(capacity) {}

  /// `KMeshTessellation::Tessellate(mesh, level)` with its bounds, made once per mesh and level
  /// while cached. `mesh` must be present.
  const Tessellated& Get(const std::shared_ptr<Engine::Mesh>& mesh, int level);
  /// Meshes subdivided so far, for checks that a cached level is not made again.
  std::size_t MadeCount() const { return made_; }

 private:
  struct Entry {
    std::weak_ptr<Engine::Mesh> source;
    int level;
    Tessellated result;
  };

  std::size_t capacity_;
  std::size_t made_ = 0;
  std::list<Entry> entries_;
};

}  // namespace Quorvel::Kiln
