/*
 * Keeps mesh arrays in CPU vectors and mirrors them in GL buffers tied together by one vertex
 * array object. Setters copy their input and mark that stream dirty; the upload creates the GL
 * objects if needed, validates, and sends only dirty streams. Drawing uploads first, so callers
 * need no explicit upload. The `Stream` value indexes the buffers, dirty flags, upload counts and
 * the tables below alike.
 */
#include "engine/gpu/Mesh.h"

#include <algorithm>
#include <iterator>

#include "engine/Exceptions.h"
#include "engine/gpu/GpuDevice.h"
#include "engine/gpu/GpuInternal.h"

namespace Engine {

namespace {

// Attribute locations of the engine's vertex layout: a_Position, a_Normal, a_TexCoord0, a_Tangent,
// a_TexCoord1.
constexpr GLuint kLocations[] = {0, 2, 1, 4, 5};
// Floats per vertex for each stream. Both tables follow the order of `Stream`, not of the
// locations: normals are stream 1 at location 2, uvs stream 2 at location 1.
constexpr GLint kComponents[] = {3, 3, 2, 4, 4};

template <class T>
void Assign(std::vector<T>& target, std::span<const T> source, bool& dirty) {
  target.assign(source.begin(), source.end());
  dirty = true;
}

}  // namespace

// Without a live vertex array this does nothing.
Mesh::~Mesh() { ReleaseGpu(); }

void Mesh::SetVertices(std::span<const Vector3> positions) {
  Assign(positions_, positions, dirty_[kPosition]);
}
void Mesh::SetNormals(std::span<const Vector3> normals) { Assign(normals_, normals, dirty_[kNormal]); }
void Mesh::SetUVs(std::span<const Vector2> uvs) { Assign(uvs_, uvs, dirty_[kUV]); }
void Mesh::SetTangents(std::span<const Vector4> tangents) { Assign(tangents_, tangents, dirty_[kTangent]); }
void Mesh::SetUV2(std::span<const Vector4> uv2) { Assign(uv2_, uv2, dirty_[kUV2]); }
void Mesh::SetTriangles(std::span<const std::uint32_t> indices) { Assign(indices_, indices, dirty_[kIndex]); }

// Runs at upload rather than in the setters, because arrays arrive one at a time and may disagree
// in between. Empty optional arrays pass. With 4 vertices, index 3 is accepted and index 4 throws.
void Mesh::Validate() const {
  if (!normals_.empty() && normals_.size() != positions_.size())
    throw InvalidOperationException("Mesh normals must match the vertices in number.");
  if (!uvs_.empty() && uvs_.size() != positions_.size())
    throw InvalidOperationException("Mesh uvs must match the vertices in number.");
  if (!tangents_.empty() && tangents_.size() != positions_.size())
    throw InvalidOperationException("Mesh tangents must match the vertices in number.");
  if (!uv2_.empty() && uv2_.size() != positions_.size())
    throw InvalidOperationException("Mesh uv2 must match the vertices in number.");
  if (indices_.size() % 3 != 0) throw InvalidOperationException("Mesh indices must come in threes.");
  for (std::uint32_t i : indices_)
    if (i >= positions_.size()) throw InvalidOperationException("Mesh index out of the vertices' range.");
}

void Mesh::UploadMeshData() {
  GpuDevice::EnsureContext();
  if (!vertexArray_.Live()) {
    // First upload, or the context that held the buffers is gone: everything goes again.
    GLuint names[kStreamCount + 1];
    // Slot 0 takes the vertex array and the slots after it the buffers, so stream s finds its name
    // at s + 1.
    glGenVertexArrays(1, &names[0]);
    glGenBuffers(kStreamCount, &names[1]);
    vertexArray_.Set(names[0]);
    for (int s = 0; s < kStreamCount; ++s) {
      buffers_[s].Set(names[s + 1]);
      dirty_[s] = true;
      uploads_[s] = 0;
    }
  }
  if (std::none_of(std::begin(dirty_), std::end(dirty_), [](bool d) { return d; })) return;
  // Validating before any binding or sending means a throw leaves the caller's vertex array bound
  // and the streams dirty, so the next upload checks again.
  Validate();
  GLint previous = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previous);
  glBindVertexArray(vertexArray_.Name());
  const void* data[] = {positions_.data(), normals_.data(), uvs_.data(), tangents_.data(), uv2_.data()};
  const std::size_t bytes[] = {positions_.size() * sizeof(Vector3), normals_.size() * sizeof(Vector3),
                               uvs_.size() * sizeof(Vector2), tangents_.size() * sizeof(Vector4),
                               uv2_.size() * sizeof(Vector4)};
  for (int s = kPosition; s <= kUV2; ++s) {
    if (!dirty_[s]) continue;
    // Must come before `glVertexAttribPointer`, which records the buffer bound at that moment as
    // the attribute's source.
    glBindBuffer(GL_ARRAY_BUFFER, buffers_[s].Name());
    // An array sent more than once is taken to change every frame.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes[s]), data[s],
                 ++uploads_[s] > 1 ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    if (bytes[s]) {
      glEnableVertexAttribArray(kLocations[s]);
      glVertexAttribPointer(kLocations[s], kComponents[s], GL_FLOAT, GL_FALSE, 0, nullptr);
    } else {
      // With the array disabled, the shader reads the attribute's constant current value instead
      // of an empty buffer.
      glDisableVertexAttribArray(kLocations[s]);
    }
    dirty_[s] = false;
  }
  if (dirty_[kIndex]) {
    // The vertex array object remembers this binding, so it is made while that object is bound
    // and, unlike the array buffer's, not cleared before the object is unbound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[kIndex].Name());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.size() * sizeof(std::uint32_t)),
                 indices_.data(), ++uploads_[kIndex] > 1 ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    dirty_[kIndex] = false;
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(static_cast<GLuint>(previous));
}

void Mesh::Draw() {
  // Comes before the empty check, so mismatched arrays throw even when there are no triangles.
  UploadMeshData();
  if (indices_.empty()) return;
  BindActiveTarget();
  GLint previous = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previous);
  glBindVertexArray(vertexArray_.Name());
  // The null pointer is a byte offset: indices are read from the start of the element buffer held
  // by the vertex array.
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_INT, nullptr);
  glBindVertexArray(static_cast<GLuint>(previous));
}

void Mesh::ReleaseGpu() {
  // A vertex array that is not live means the buffers were never made or went with their context,
  // so there is nothing to delete.
  if (!vertexArray_.Live()) return;
  GLuint names[kStreamCount];
  for (int s = 0; s < kStreamCount; ++s) names[s] = buffers_[s].Take();
  glDeleteBuffers(kStreamCount, names);
  const GLuint vertexArray = vertexArray_.Take();
  glDeleteVertexArrays(1, &vertexArray);
}

}  // namespace Engine
