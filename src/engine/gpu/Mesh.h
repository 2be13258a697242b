#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/gpu/GpuHandle.h"

namespace Engine {

/// Triangles in GPU vertex and index buffers. Arrays set on the CPU side reach the GPU on the next
/// draw (or `UploadMeshData`); arrays that change every frame are streamed, the others uploaded once.
class Mesh : public Object {
 public:
  Mesh() = default;
  ~Mesh() override;

  void SetVertices(std::span<const Vector3> positions);
  void SetNormals(std::span<const Vector3> normals);
  void SetUVs(std::span<const Vector2> uvs);
  /// Tangents along increasing u; w is +1 or -1, the sign of the bitangent cross(normal, tangent)
  /// along increasing v.
  void SetTangents(std::span<const Vector4> tangents);
  /// A second set of four numbers a vertex (the shader's a_TexCoord1), for whatever a shader wants.
  void SetUV2(std::span<const Vector4> uv2);
  /// Three indices into the vertices per triangle.
  void SetTriangles(std::span<const std::uint32_t> indices);

  std::size_t VertexCount() const { return positions_.size(); }
  std::size_t IndexCount() const { return indices_.size(); }
  const std::vector<Vector3>& Vertices() const { return positions_; }
  const std::vector<Vector3>& Normals() const { return normals_; }
  const std::vector<Vector2>& UVs() const { return uvs_; }
  const std::vector<Vector4>& Tangents() const { return tangents_; }
  const std::vector<Vector4>& UV2() const { return uv2_; }
  const std::vector<std::uint32_t>& Triangles() const { return indices_; }

  /// Sends what changed since the last upload. Throws `InvalidOperationException` when normals,
  /// uvs or tangents are set but their count differs from the vertices', or an index names no
  /// vertex.
  void UploadMeshData();
  /// Draws every triangle into the active target with the program and render state (depth test
  /// included) that the last `Material::SetPass` bound.
  void Draw();

 protected:
  void OnDestroy() override { ReleaseGpu(); }

 private:
  enum Stream { kPosition, kNormal, kUV, kTangent, kUV2, kIndex, kStreamCount };
  void ReleaseGpu();
  void Validate() const;

  std::vector<Vector3> positions_, normals_;
  std::vector<Vector2> uvs_;
  std::vector<Vector4> tangents_, uv2_;
  std::vector<std::uint32_t> indices_;
  GpuHandle vertexArray_;
  GpuHandle buffers_[kStreamCount];
  bool dirty_[kStreamCount] = {};
  int uploads_[kStreamCount] = {};
};

}  // namespace Engine
