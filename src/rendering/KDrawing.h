#pragma once

#include <array>
#include <memory>
#include <span>

#include "engine/Math.h"

namespace Engine {
class Material;
class RenderTexture;
class Texture;
class Texture2D;
}  // namespace Engine

namespace Quorvel::Kiln {

/// The drawing primitives through which every node reaches the GPU: quads drawn with a material
/// pass, copies into and out of render textures, fills.
///
/// Quad corners are points of the target's unit square, (0, 0) its bottom-left and (1, 1) its
/// top-right. Every operation that draws or copies leaves no render target active when it returns
/// (also when it fails), whatever was active before. Targets are never cleared: a quad that does
/// not cover the target leaves the other pixels as they were. Main thread only.
class KDrawing {
 public:
  using RenderTexturePtr = std::shared_ptr<Engine::RenderTexture>;
  using TexturePtr = std::shared_ptr<Engine::Texture>;
  using Texture2DPtr = std::shared_ptr<Engine::Texture2D>;

  KDrawing() = delete;

  /// Bottom-left, top-left, top-right and bottom-right of the unit square: the corners of a quad
  /// that covers the whole target, and the texture coordinates quads get.
  static const std::array<Engine::Vector2, 4> fullRectUvPoints;
  /// (0, 0, 1, 1).
  static constexpr Engine::Rect unitRect{0, 0, 1, 1};

  /// Copies `t` over the whole of `rt`, stretched to its size and sampled as `t`'s filter mode says.
  static void CopyToRT(const TexturePtr& t, const RenderTexturePtr& rt);
  /// Reads all of `rt` into `t` from its pixel (0, 0) and uploads `t`. Throws `ArgumentException`
  /// when `t` is smaller than `rt`.
  static void CopyFromRT(Engine::Texture2D& t, const RenderTexturePtr& rt);
  /// `CopyFromRT` without the upload, for a copy that is only read on the CPU (encoded, compared).
  static void ReadFromRT(Engine::Texture2D& t, const RenderTexturePtr& rt);
  /// Copies `src` into `des` at `des`'s size, through a four-channel float intermediate.
  static void CopyTexture(const TexturePtr& src, Engine::Texture2D& des);
  /// A linear ARGB 8-bit copy of `t` with its filter and wrap modes.
  static Texture2DPtr CloneTexture(const Texture2DPtr& t);
  /// Gives every pixel of `t` the colour `c` and uploads it.
  static void FillTexture(Engine::Texture2D& t, const Engine::Color& c);
  /// Gives every pixel of `rt` the colour `c` as an 8-bit texel holds it.
  static void FillTexture(const RenderTexturePtr& rt, const Engine::Color& c);
  /// An ARGB 8-bit copy of `t` stretched to `width` x `height`, with its filter and wrap modes.
  static Texture2DPtr CloneAndResizeTexture(const Texture2DPtr& t, int width, int height);

  /// Draws the quad `quadCorners` (four points, in the corner order of `fullRectUvPoints`) with
  /// pass `pass` of `mat`. The corners get the texture coordinates of `fullRectUvPoints` in turn,
  /// so any four corners show the whole input. A pass the shader lacks logs an error and draws
  /// nothing. Throws `ArgumentException` for fewer than four corners.
  static void DrawQuad(const RenderTexturePtr& rt, std::span<const Engine::Vector2> quadCorners,
                       Engine::Material& mat, int pass);
  /// Draws the whole target with pass `pass` of `mat`; texture coordinates equal positions.
  static void DrawFullQuad(const RenderTexturePtr& rt, Engine::Material& mat, int pass);
  /// As `DrawQuad`, corner i taking the texture coordinate `uvs[i]`.
  static void DrawQuad(const RenderTexturePtr& rt, std::span<const Engine::Vector2> quadCorners,
                       std::span<const Engine::Vector2> uvs, Engine::Material& mat, int pass);
  /// Draws the two triangles (0, 1, 2) and (3, 4, 5) of six points, point i taking the texture
  /// coordinate `uvs[i]`. Throws `ArgumentException` for fewer than six points or uvs.
  static void DrawDoubleTris(const RenderTexturePtr& rt, std::span<const Engine::Vector2> quadCorners,
                             std::span<const Engine::Vector2> uvs, Engine::Material& mat, int pass);
};

}  // namespace Quorvel::Kiln
