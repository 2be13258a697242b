/*
 * Provides the shaders and helpers the GPU tests use to draw a quad, fill a target, read it back
 * and compare colours. Drawing goes through the GL class, which works on the active render target.
 * DrawQuad and ReadBack therefore set their target first and clear it afterwards, which means a
 * caller's own active target is not restored.
 */
#pragma once

#include <memory>
#include <string_view>

#include "engine/gpu/GL.h"
#include "engine/gpu/Material.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Shader.h"
#include "engine/gpu/Texture2D.h"

namespace Engine::Testing {

/// Writes the texture coordinate as red and green, blue 0, alpha 1.
inline constexpr std::string_view kUvShader = R"(
out vec4 fragColor;
#fragment
void main() { fragColor = vec4(v_uv, 0.0, 1.0); }
)";

/// Writes the constant "_Color".
inline constexpr std::string_view kColorShader = R"(
uniform vec4 _Color;
out vec4 fragColor;
#fragment
void main() { fragColor = _Color; }
)";

inline std::shared_ptr<Material> MaterialFrom(std::string_view name, std::string_view source) {
  return std::make_shared<Material>(Shader::FromSource(std::string(name), source));
}

/// Draws the full-target quad of `DrawQuad` into `target` and leaves no target active.
inline void DrawQuad(const std::shared_ptr<RenderTexture>& target, Material& material, int pass = 0,
                     Rect corners = {0, 0, 1, 1}) {
  RenderTexture::SetActive(target);
  // The push saves the caller's matrices, because LoadOrtho replaces them; the pop below brings
  // them back.
  GL::PushMatrix();
  material.SetPass(pass);
  GL::LoadOrtho();
  GL::Begin(GL::QUADS);
  // Corners are fractions of the target: {0.25, 0.25, 0.5, 0.5} reaches from 0.25 to 0.75. The
  // texture coordinates run from 0 to 1 whatever the corners are.
  const float x0 = corners.x, y0 = corners.y, x1 = corners.x + corners.width, y1 = corners.y + corners.height;
  GL::TexCoord2(0, 0);
  GL::Vertex3(x0, y0, 0);
  GL::TexCoord2(0, 1);
  GL::Vertex3(x0, y1, 0);
  GL::TexCoord2(1, 1);
  GL::Vertex3(x1, y1, 0);
  GL::TexCoord2(1, 0);
  GL::Vertex3(x1, y0, 0);
  GL::End();
  GL::PopMatrix();
  RenderTexture::SetActive(nullptr);
}

/// Fills `target` with one colour.
inline void Fill(const std::shared_ptr<RenderTexture>& target, Color color) {
  // The material is kept between calls so the shader source is not processed for every fill. Its
  // colour therefore has to be set anew each time.
  static auto material = MaterialFrom("Test/Color", kColorShader);
  material->SetColor("_Color", color);
  DrawQuad(target, *material);
}

/// The whole of `target` read back as floats.
inline std::shared_ptr<Texture2D> ReadBack(const std::shared_ptr<RenderTexture>& target) {
  auto texture =
      std::make_shared<Texture2D>(target->Width(), target->Height(), TextureFormat::RGBAFloat, false, true);
  // ReadPixels takes no source argument; it reads from the active target, so this must come first.
  RenderTexture::SetActive(target);
  texture->ReadPixels({0, 0, static_cast<float>(target->Width()), static_cast<float>(target->Height())}, 0,
                      0);
  RenderTexture::SetActive(nullptr);
  return texture;
}

// Each channel is compared by itself and the tolerance is inclusive. A NaN in any channel makes
// the result false.
inline bool Near(const Color& a, const Color& b, float tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

}  // namespace Engine::Testing

namespace Engine {
// Lets gtest print colours in failure messages. It is found through the namespace of its argument,
// so it stands in Engine and not in Engine::Testing.
inline std::ostream& operator<<(std::ostream& out, const Color& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
}  // namespace Engine
