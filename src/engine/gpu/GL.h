#pragma once

#include <functional>

#include "engine/Math.h"

namespace Engine {

/// Immediate-mode drawing into the active render target with the pass that the last
/// `Material::SetPass` bound. Vertices collect between `Begin` and `End` and are drawn at `End`
/// through one streaming vertex buffer. The matrices reach the program as the uniforms named in
/// VertexLayout.h. Main thread only.
class GL {
 public:
  /// Primitive kinds for `Begin`, numbered as the engine numbers them.
  static constexpr int LINES = 1;
  static constexpr int LINE_STRIP = 2;
  static constexpr int TRIANGLES = 4;
  static constexpr int TRIANGLE_STRIP = 5;
  static constexpr int QUADS = 7;

  /// Saves the model-view and projection matrices; `PopMatrix` restores them.
  static void PushMatrix();
  static void PopMatrix();
  /// The unit orthographic projection: (0, 0) is the bottom-left of the target and (1, 1) its
  /// top-right, depth from -1 to 100; the model-view becomes the identity.
  static void LoadOrtho();
  static void LoadProjectionMatrix(const Matrix4x4& projection);
  /// Sets the model-view matrix to the identity.
  static void LoadIdentity();
  /// Multiplies the model-view matrix by `matrix` (applied to vertices first).
  static void MultMatrix(const Matrix4x4& matrix);
  static const Matrix4x4& Modelview();
  static void SetModelview(const Matrix4x4& modelview);
  static const Matrix4x4& Projection();

  /// Starts a batch of `mode` primitives. Throws `InvalidOperationException` inside a batch or for
  /// an unknown mode.
  static void Begin(int mode);
  /// Texture coordinate of the following vertices: (x, y, 0, 1), (x, y, z, 1) or all four.
  static void TexCoord2(float x, float y);
  static void TexCoord3(float x, float y, float z);
  static void TexCoord(const Vector4& coordinate);
  /// Colour of the following vertices (white until set).
  static void Color(const Engine::Color& color);
  /// Emits a vertex with the current texture coordinate and colour.
  static void Vertex3(float x, float y, float z);
  static void Vertex(const Vector3& position);
  /// Draws the batch. Throws `InvalidOperationException` when no render texture is active and
  /// there is no window to draw into.
  static void End();

  /// Clears the whole active target.
  static void Clear(bool clearDepth, bool clearColor, const Engine::Color& backgroundColor,
                    float depth = 1.0f);
  /// Limits drawing to a rectangle of the active target, in pixels from its bottom-left; setting
  /// an active target resets it to the whole target.
  static void Viewport(const Rect& pixelRect);
  /// Waits until the GPU has finished every command issued so far.
  static void Finish();

  /// What `End` and `Clear` are about to issue.
  enum class Call { Draw, Clear };
  /// Called just before each draw of `End` (with its vertex count) and each clear of `Clear` (with
  /// 0), when everything the call uses is bound: for tools that record what the engine draws, as
  /// the benchmarks do to replay a node's draws with bare GL. The observer must leave the GPU's
  /// state as it found it. One at a time; an empty function removes it.
  static void SetCallObserver(std::function<void(Call call, int vertexCount)> observer);
};

}  // namespace Engine
