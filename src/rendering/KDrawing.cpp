/*
 * Draws quads and triangle pairs in immediate mode with a material pass, and copies, clones and
 * fills textures by way of render targets. The draw calls all end in one helper that checks the
 * points, sets the target and emits the vertices. Copies go to a target by a blit and come back by
 * a pixel read, and clones chain the two through a temporary target. The active target is state
 * shared by all of this, so scope guards reset it to none on success and on exceptions alike.
 */
#include "rendering/KDrawing.h"

#include <string>
#include <vector>

#include "engine/Exceptions.h"
#include "engine/gpu/GL.h"
#include "engine/gpu/Graphics.h"
#include "engine/gpu/Material.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Texture2D.h"
#include "rendering/KUtilities.h"

namespace Quorvel::Kiln {

using Engine::RenderTexture;
using Engine::RenderTextureFormat;
using Engine::RenderTextureReadWrite;
using Engine::Texture2D;
using Engine::TextureFormat;

// The order runs around the edge, as a QUADS batch needs; swapping two neighbours would make the
// quad cross itself.
const std::array<Engine::Vector2, 4> KDrawing::fullRectUvPoints = {
    Engine::Vector2(0, 0), Engine::Vector2(0, 1), Engine::Vector2(1, 1), Engine::Vector2(1, 0)};

namespace {

/// Leaves no render target active when the operation that holds it ends, however it ends.
class NoTargetAfter {
 public:
  NoTargetAfter() = default;
  ~NoTargetAfter() { RenderTexture::SetActive(nullptr); }
  // Not copyable, because a copy's destructor would clear the active target early.
  NoTargetAfter(const NoTargetAfter&) = delete;
  NoTargetAfter& operator=(const NoTargetAfter&) = delete;
};

/// Makes `rt` the active target for its lifetime and none afterwards.
class ActiveTargetScope : NoTargetAfter {
 public:
  // The base class is already built when this body runs, so its destructor clears the target even
  // if activating `rt` throws.
  explicit ActiveTargetScope(const std::shared_ptr<RenderTexture>& rt) { RenderTexture::SetActive(rt); }
};

// Pairs each push with a pop, so the projection loaded for one draw does not leak into later ones,
// even when the draw throws.
class MatrixScope {
 public:
  MatrixScope() { Engine::GL::PushMatrix(); }
  ~MatrixScope() { Engine::GL::PopMatrix(); }
  MatrixScope(const MatrixScope&) = delete;
  MatrixScope& operator=(const MatrixScope&) = delete;
};

// Extra points are accepted and ignored: six points pass a check for four. `what` serves both as
// message text and as the name of the offending argument.
void RequirePoints(std::span<const Engine::Vector2> points, std::size_t count, const char* what) {
  if (points.size() < count)
    throw Engine::ArgumentException(
        "A draw needs " + std::to_string(count) + " " + what + ", got " + std::to_string(points.size()) + ".",
        what);
}

/// Draws `count` vertices of `mode` under the unit orthographic projection, vertex i at
/// `corners[i]` with texture coordinate `uvs[i]`.
void DrawImmediate(const std::shared_ptr<RenderTexture>& rt, int mode,
                   std::span<const Engine::Vector2> corners, std::span<const Engine::Vector2> uvs,
                   std::size_t count, Engine::Material& mat, int pass) {
  // Declared ahead of the checks so that a draw refused for too few points also leaves no target
  // active.
  NoTargetAfter done;
  RequirePoints(corners, count, "quadCorners");
  RequirePoints(uvs, count, "uvs");
  ActiveTargetScope target(rt);
  MatrixScope matrices;
  // A pass the shader lacks is logged by the material and leaves the batch without a program,
  // so the batch draws nothing.
  mat.SetPass(pass);
  // Comes after the push in MatrixScope, which restores the caller's matrices at the end.
  Engine::GL::LoadOrtho();
  Engine::GL::Begin(mode);
  for (std::size_t i = 0; i < count; ++i) {
    // The coordinate goes first because a vertex takes the texture coordinate current at the
    // moment it is emitted.
    Engine::GL::TexCoord2(uvs[i].x, uvs[i].y);
    Engine::GL::Vertex3(corners[i].x, corners[i].y, 0);
  }
  Engine::GL::End();
}

/// The 8-bit copy of `t` at `width` x `height` that `CloneTexture` and `CloneAndResizeTexture`
/// share: drawn into a temporary target, then read back into a new CPU texture.
std::shared_ptr<Texture2D> Clone(const std::shared_ptr<Texture2D>& t, int width, int height, bool linear) {
  // Covers the creation of the temporary too, which happens before any copy has reset the target.
  NoTargetAfter done;
  auto temporary = std::make_shared<RenderTexture>(
      width, height, 0, RenderTextureFormat::ARGB32,
      linear ? RenderTextureReadWrite::Linear : RenderTextureReadWrite::Default);
  try {
    KDrawing::CopyToRT(t, temporary);
    auto clone = std::make_shared<Texture2D>(width, height, TextureFormat::ARGB32, false, linear);
    clone->SetFilterMode(t->FilterMode());
    clone->SetWrapMode(t->WrapMode());
    KDrawing::CopyFromRT(*clone, temporary);
    temporary->Release();
    Engine::Object::DestroyImmediate(temporary);
    return clone;
  } catch (...) {
    // The temporary is destroyed on the failing path as well, before the exception goes on to the
    // caller.
    Engine::Object::DestroyImmediate(temporary);
    throw;
  }
}

}  // namespace

// The blit is given `rt` itself; the scope around it guarantees that no target stays active
// afterwards.
void KDrawing::CopyToRT(const TexturePtr& t, const RenderTexturePtr& rt) {
  ActiveTargetScope target(rt);
  Engine::Graphics::Blit(t, rt);
}

void KDrawing::CopyFromRT(Texture2D& t, const RenderTexturePtr& rt) {
  ReadFromRT(t, rt);
  t.Apply();
}

// ReadPixels reads from the active target, hence the scope. The rectangle is the size of `rt`, not
// of `t`, so a larger `t` keeps its remaining pixels.
void KDrawing::ReadFromRT(Texture2D& t, const RenderTexturePtr& rt) {
  ActiveTargetScope target(rt);
  t.ReadPixels({0, 0, static_cast<float>(rt->Width()), static_cast<float>(rt->Height())}, 0, 0);
}

// The float intermediate holds values outside 0 to 1 and steps finer than 8 bits, so that
// precision is limited by `des` and not by the trip.
void KDrawing::CopyTexture(const TexturePtr& src, Texture2D& des) {
  NoTargetAfter done;
  auto temporary = std::make_shared<RenderTexture>(
      des.Width(), des.Height(), 0, RenderTextureFormat::ARGBFloat, RenderTextureReadWrite::Linear);
  try {
    CopyToRT(src, temporary);
    CopyFromRT(des, temporary);
  } catch (...) {
    temporary->Release();
    KUtilities::DestroyObject(temporary);
    throw;
  }
  temporary->Release();
  KUtilities::DestroyObject(temporary);
}

// Passes linear as true for both the target and the clone, where the resizing variant passes false
// and gets the default read-write mode.
KDrawing::Texture2DPtr KDrawing::CloneTexture(const Texture2DPtr& t) {
  return Clone(t, t->Width(), t->Height(), true);
}

KDrawing::Texture2DPtr KDrawing::CloneAndResizeTexture(const Texture2DPtr& t, int width, int height) {
  return Clone(t, width, height, false);
}

void KDrawing::FillTexture(Texture2D& t, const Engine::Color& c) {
  // Both factors are widened before multiplying, so the count is not computed in int.
  std::vector<Engine::Color> colors(static_cast<std::size_t>(t.Width()) *
                                    static_cast<std::size_t>(t.Height()));
  KUtilities::Fill(colors, c);
  t.SetPixels(colors);
  t.Apply();
}

// Blits a single texel stretched over the whole target, so the cost on the CPU does not grow with
// the size of `rt`.
void KDrawing::FillTexture(const RenderTexturePtr& rt, const Engine::Color& c) {
  NoTargetAfter done;
  auto texel = std::make_shared<Texture2D>(1, 1, TextureFormat::ARGB32, false);
  texel->SetPixel(0, 0, c);
  texel->Apply();
  try {
    CopyToRT(texel, rt);
  } catch (...) {
    KUtilities::DestroyObject(texel);
    throw;
  }
  KUtilities::DestroyObject(texel);
}

void KDrawing::DrawQuad(const RenderTexturePtr& rt, std::span<const Engine::Vector2> quadCorners,
                        Engine::Material& mat, int pass) {
  DrawQuad(rt, quadCorners, fullRectUvPoints, mat, pass);
}

// Corners and coordinates are the same array, so the point (0.25, 0.5) of the target gets
// coordinate (0.25, 0.5).
void KDrawing::DrawFullQuad(const RenderTexturePtr& rt, Engine::Material& mat, int pass) {
  DrawQuad(rt, fullRectUvPoints, fullRectUvPoints, mat, pass);
}

void KDrawing::DrawQuad(const RenderTexturePtr& rt, std::span<const Engine::Vector2> quadCorners,
                        std::span<const Engine::Vector2> uvs, Engine::Material& mat, int pass) {
  DrawImmediate(rt, Engine::GL::QUADS, quadCorners, uvs, 4, mat, pass);
}

// Despite its name, `quadCorners` holds six points here, as the two triangles share no vertices; a
// quad's two common corners must be given twice.
void KDrawing::DrawDoubleTris(const RenderTexturePtr& rt, std::span<const Engine::Vector2> quadCorners,
                              std::span<const Engine::Vector2> uvs, Engine::Material& mat, int pass) {
  DrawImmediate(rt, Engine::GL::TRIANGLES, quadCorners, uvs, 6, mat, pass);
}

}  // namespace Quorvel::Kiln
