/*
 * Provides immediate-mode drawing on top of buffered OpenGL. Begin opens a batch, each vertex is
 * stored on the CPU with the texture coordinate and colour current at that moment, and End uploads
 * the list and issues one draw. Matrices, attributes and vertices live in one static state that
 * outlasts the batch. Matrices are read only at End, so a change between Begin and End affects the
 * whole batch. The program comes from the shared device state, so a material pass must be bound
 * before End.
 */
#include "engine/gpu/GL.h"

#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "engine/Exceptions.h"
#include "engine/Log.h"
#include "engine/gpu/GpuDevice.h"
#include "engine/gpu/GpuInternal.h"
#include "engine/gpu/ShaderInternal.h"
#include "engine/gpu/VertexLayout.h"

namespace Engine {

namespace {

// Uploaded byte for byte, so a change to these fields needs a matching change to the attribute
// pointers in PrepareBuffers.
struct ImmediateVertex {
  Vector3 position;
  Vector4 texCoord;
  Vector4 color;
};

struct ImmediateState {
  Matrix4x4 modelview{1.0f};
  Matrix4x4 projection{1.0f};
  std::vector<std::pair<Matrix4x4, Matrix4x4>> stack;
  // -1 means that no batch is open.
  int mode = -1;
  Vector4 texCoord{0, 0, 0, 1};
  Vector4 color{1, 1, 1, 1};
  std::vector<ImmediateVertex> vertices;
  // Holds quads rewritten as triangles; kept between draws so that its storage is reused.
  std::vector<ImmediateVertex> expanded;
  GpuHandle vertexArray;
  GpuHandle buffer;
};

ImmediateState& State() {
  // Never deleted, so the GPU handles inside are not destroyed during static destruction at exit.
  static ImmediateState* state = new ImmediateState();
  return *state;
}

std::function<void(GL::Call, int)>& CallObserver() {
  static auto* observer = new std::function<void(GL::Call, int)>();
  return *observer;
}

void PrepareBuffers(ImmediateState& s) {
  // The vertex array remembers the attribute setup, so reuse needs only the binds. The
  // array-buffer binding is not part of that memory and must be made again for the upload in End.
  if (s.vertexArray.Live()) {
    glBindVertexArray(s.vertexArray.Name());
    glBindBuffer(GL_ARRAY_BUFFER, s.buffer.Name());
    return;
  }
  GLuint vertexArray = 0, buffer = 0;
  glGenVertexArrays(1, &vertexArray);
  glGenBuffers(1, &buffer);
  s.vertexArray.Set(vertexArray);
  s.buffer.Set(buffer);
  glBindVertexArray(vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  const auto stride = static_cast<GLsizei>(sizeof(ImmediateVertex));
  glEnableVertexAttribArray(VertexLayout::kPosition);
  glVertexAttribPointer(VertexLayout::kPosition, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(ImmediateVertex, position)));
  glEnableVertexAttribArray(VertexLayout::kTexCoord0);
  glVertexAttribPointer(VertexLayout::kTexCoord0, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(ImmediateVertex, texCoord)));
  glEnableVertexAttribArray(VertexLayout::kColor);
  glVertexAttribPointer(VertexLayout::kColor, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(ImmediateVertex, color)));
}

GLenum Primitive(int mode) {
  switch (mode) {
    case GL::LINES:
      return GL_LINES;
    case GL::LINE_STRIP:
      return GL_LINE_STRIP;
    case GL::TRIANGLE_STRIP:
      return GL_TRIANGLE_STRIP;
    default:
      return GL_TRIANGLES;
  }
}

/// Quads become two triangles each: (0, 1, 2) and (0, 2, 3).
const std::vector<ImmediateVertex>& Triangulated(ImmediateState& s, int mode) {
  if (mode != GL::QUADS) return s.vertices;
  s.expanded.clear();
  // An incomplete last quad is dropped: 10 vertices give two quads, hence 12 expanded vertices,
  // and the last two are ignored.
  for (std::size_t q = 0; q + 3 < s.vertices.size(); q += 4) {
    for (std::size_t i : {0, 1, 2, 0, 2, 3}) s.expanded.push_back(s.vertices[q + i]);
  }
  return s.expanded;
}

// The target is bound first because the check reads the framebuffer that results. Framebuffer 0 is
// the window's own, so it is of use only when a window exists.
void RequireTarget() {
  BindActiveTarget();
  if (Gpu().boundFramebuffer == 0 && !GpuDevice::HasWindow())
    throw InvalidOperationException(
        "Nothing to draw into: no render texture is active and there is no window.");
}

}  // namespace

void GL::PushMatrix() { State().stack.emplace_back(State().modelview, State().projection); }

void GL::PopMatrix() {
  auto& s = State();
  if (s.stack.empty()) throw InvalidOperationException("GL::PopMatrix without a matching PushMatrix.");
  std::tie(s.modelview, s.projection) = s.stack.back();
  s.stack.pop_back();
}

// Replaces both matrices; callers that need the old ones must call PushMatrix first.
void GL::LoadOrtho() {
  State().projection = glm::ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
  State().modelview = Matrix4x4(1.0f);
}

void GL::LoadProjectionMatrix(const Matrix4x4& projection) { State().projection = projection; }
void GL::LoadIdentity() { State().modelview = Matrix4x4(1.0f); }
void GL::MultMatrix(const Matrix4x4& matrix) { State().modelview = State().modelview * matrix; }
const Matrix4x4& GL::Modelview() { return State().modelview; }
void GL::SetModelview(const Matrix4x4& modelview) { State().modelview = modelview; }
const Matrix4x4& GL::Projection() { return State().projection; }

void GL::Begin(int mode) {
  auto& s = State();
  // Thrown before any state changes, so the open batch keeps its mode and vertices.
  if (s.mode != -1) throw InvalidOperationException("GL::Begin inside a batch; call GL::End first.");
  if (mode != LINES && mode != LINE_STRIP && mode != TRIANGLES && mode != TRIANGLE_STRIP && mode != QUADS)
    throw InvalidOperationException("GL::Begin with unknown primitive mode " + std::to_string(mode) + ".");
  s.mode = mode;
  // Vertex does not check for an open batch, so this also discards vertices given since the last
  // End.
  s.vertices.clear();
}

void GL::TexCoord2(float x, float y) { State().texCoord = {x, y, 0, 1}; }
void GL::TexCoord3(float x, float y, float z) { State().texCoord = {x, y, z, 1}; }
void GL::TexCoord(const Vector4& coordinate) { State().texCoord = coordinate; }
void GL::Color(const Engine::Color& color) { State().color = color.ToVector4(); }
void GL::Vertex3(float x, float y, float z) { Vertex({x, y, z}); }

void GL::Vertex(const Vector3& position) {
  auto& s = State();
  s.vertices.push_back({position, s.texCoord, s.color});
}

void GL::End() {
  auto& s = State();
  if (s.mode == -1) return;
  const int mode = s.mode;
  // Closed before the calls below that can throw, so a failed End does not make the next Begin
  // fail as nested.
  s.mode = -1;
  GpuDevice::EnsureContext();
  RequireTarget();
  GpuProgram* program = Gpu().currentProgram;
  if (!program) {
    if (!Gpu().passFailed) Debug::LogError("GL::End without a bound material pass; nothing drawn.");
    return;
  }
  const auto& vertices = Triangulated(s, mode);
  // Tested after expansion, so a quad batch of three vertices also ends here.
  if (vertices.empty()) return;
  const Matrix4x4 mvp = s.projection * s.modelview;
  // These calls act on the program in use, so the pass's program must still be current. GLM stores
  // matrices by column as OpenGL expects, hence no transpose.
  if (program->matrixMVP >= 0) glUniformMatrix4fv(program->matrixMVP, 1, GL_FALSE, glm::value_ptr(mvp));
  if (program->matrixMV >= 0) glUniformMatrix4fv(program->matrixMV, 1, GL_FALSE, glm::value_ptr(s.modelview));
  if (program->matrixP >= 0) glUniformMatrix4fv(program->matrixP, 1, GL_FALSE, glm::value_ptr(s.projection));
  // Must precede the upload, which writes to whichever array buffer is bound.
  PrepareBuffers(s);
  // Orphaning the buffer lets the driver hand out fresh storage instead of waiting on the last draw.
  const auto bytes = static_cast<GLsizeiptr>(vertices.size() * sizeof(ImmediateVertex));
  glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices.data());
  if (CallObserver()) CallObserver()(Call::Draw, static_cast<int>(vertices.size()));
  // Quads were expanded above, so they are drawn as triangles with the expanded count: one quad
  // draws six vertices.
  glDrawArrays(mode == QUADS ? GL_TRIANGLES : Primitive(mode), 0, static_cast<GLsizei>(vertices.size()));
}

void GL::Clear(bool clearDepth, bool clearColor, const Engine::Color& backgroundColor, float depth) {
  GpuDevice::EnsureContext();
  RequireTarget();
  GLbitfield mask = 0;
  if (clearColor) {
    // glClear obeys the write masks, so a pass that turned colour writes off would otherwise block
    // the clear; the depth mask below is set for the same reason.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(backgroundColor.r, backgroundColor.g, backgroundColor.b, backgroundColor.a);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (clearDepth) {
    glDepthMask(GL_TRUE);
    glClearDepth(depth);
    mask |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  }
  if (!mask) return;
  if (CallObserver()) CallObserver()(Call::Clear, 0);
  glClear(mask);
}

void GL::Viewport(const Rect& pixelRect) {
  GpuDevice::EnsureContext();
  // Binding comes before glViewport, so a viewport set by the bind cannot replace this one. The
  // casts drop fractions: a width of 10.9 becomes 10.
  BindActiveTarget();
  Gpu().viewportIsWholeTarget = false;
  glViewport(static_cast<GLint>(pixelRect.x), static_cast<GLint>(pixelRect.y),
             static_cast<GLsizei>(pixelRect.width), static_cast<GLsizei>(pixelRect.height));
}

void GL::SetCallObserver(std::function<void(Call call, int vertexCount)> observer) {
  CallObserver() = std::move(observer);
}

void GL::Finish() {
  // Without a context there are no commands to wait for, and none is created just for this.
  if (GpuDevice::HasContext()) glFinish();
}

}  // namespace Engine
