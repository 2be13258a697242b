/*
 * Draws a source texture over a whole target as one quad in an orthographic projection. The plain
 * Blit first tries to resolve a multisampled source directly and otherwise hands a shared copy
 * material to the material Blit, which runs one pass or all of them. Both leave the destination as
 * the active target.
 */
#include "engine/gpu/Graphics.h"

#include "engine/Exceptions.h"
#include "engine/gpu/GL.h"
#include "engine/gpu/TextureAccess.h"

namespace Engine {

namespace {

Material& CopyMaterial() {
  static std::shared_ptr<Material> material = std::make_shared<Material>(Shader::Find("Hidden/BlitCopy"));
  return *material;
}

void DrawFullTarget() {
  GL::Begin(GL::QUADS);
  GL::TexCoord2(0, 0);
  GL::Vertex3(0, 0, 0);
  GL::TexCoord2(0, 1);
  GL::Vertex3(0, 1, 0);
  GL::TexCoord2(1, 1);
  GL::Vertex3(1, 1, 0);
  GL::TexCoord2(1, 0);
  GL::Vertex3(1, 0, 0);
  GL::End();
}

}  // namespace

void Graphics::Blit(const std::shared_ptr<Texture>& source, const std::shared_ptr<RenderTexture>& dest) {
  if (!source) throw ArgumentNullException("source", "Blit needs a source texture.");
  if (source == dest) throw ArgumentException("Blit cannot read the render texture it draws into.", "dest");
  // A multisampled texture of the target's size and format is resolved into it, one pass fewer.
  if (auto multisampled = std::dynamic_pointer_cast<RenderTexture>(source);
      multisampled && RenderTextureAccess::ResolveInto(*multisampled, dest.get())) {
    RenderTexture::SetActive(dest);
    return;
  }
  Blit(source, dest, CopyMaterial(), 0);
  // The copy material is static, so a source left in it would be kept alive until the next copy.
  CopyMaterial().SetTexture("_MainTex", nullptr);
}

void Graphics::Blit(const std::shared_ptr<Texture>& source, const std::shared_ptr<RenderTexture>& dest,
                    Material& material, int pass) {
  if (source && source == dest)
    throw ArgumentException("Blit cannot read the render texture it draws into.", "dest");
  if (source) material.SetTexture("_MainTex", source);
  RenderTexture::SetActive(dest);
  GL::PushMatrix();
  GL::LoadOrtho();
  // With three passes, -1 runs 0 to 2, while pass 1 runs from 1 to 1.
  const int first = pass < 0 ? 0 : pass;
  const int last = pass < 0 ? material.PassCount() - 1 : pass;
  try {
    for (int p = first; p <= last; ++p) {
      if (material.SetPass(p)) DrawFullTarget();
    }
  } catch (...) {
    // Keeps the matrix stack balanced when a pass fails to compile.
    GL::PopMatrix();
    throw;
  }
  GL::PopMatrix();
}

}  // namespace Engine
