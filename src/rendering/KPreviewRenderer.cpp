/*
 * Draws one lit mesh into an offscreen multisampled target and copies the picture to where the
 * caller wants it. One material lives as long as the renderer and carries state from step to step:
 * the settings write lights and maps into it, the tessellation level is read back from it to pick
 * a subdivided mesh, and matrices, environment and keywords follow before its pass is set. The
 * offscreen target is kept between calls and remade when the size changes.
 */
#include "rendering/KPreviewRenderer.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/Exceptions.h"
#include "engine/gpu/GL.h"
#include "engine/gpu/Graphics.h"
#include "engine/gpu/Material.h"
#include "engine/gpu/Mesh.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Shader.h"
#include "engine/gpu/Texture2D.h"
#include "rendering/KView3DEnvironmentSettings.h"

namespace Quorvel::Kiln {

namespace {

// Throws rather than build a material without a shader, so a constructed renderer has a material
// that Render can dereference unchecked.
std::shared_ptr<Engine::Material> MaterialOf(std::string_view shaderName) {
  auto shader = Engine::Shader::Find(shaderName);
  if (!shader) throw Engine::Exception("The shader \"" + std::string(shaderName) + "\" is missing.");
  return std::make_shared<Engine::Material>(std::move(shader));
}

/// World to camera space as the engine's cameras have it: the camera looks along its forward
/// axis (+z), which GL's clip space wants as -z.
Engine::Matrix4x4 WorldToCamera(const KView3DEnvironmentSettings& settings) {
  const Engine::Matrix4x4 cameraToWorld = glm::translate(Engine::Matrix4x4(1), settings.GetCameraPosition()) *
                                          glm::mat4_cast(settings.GetCameraRotation());
  // The flip is leftmost and so applies last, after the world has moved into camera space. With
  // the camera at distance 1, the origin lands at (0, 0, 1) and the flip makes it (0, 0, -1).
  return glm::scale(Engine::Matrix4x4(1), Engine::Vector3(1, 1, -1)) * glm::inverse(cameraToWorld);
}

/// The built-in meshes that are closed surfaces, whose far side never shows.
bool IsClosed(KPremitives::KMeshType type) {
  // A custom mesh can have any shape, and dragging can pitch the camera from -90 to 90 degrees, so
  // a plane may be seen from either side.
  return type != KPremitives::KMeshType::Plane && type != KPremitives::KMeshType::Custom;
}

}  // namespace

KPreviewRenderer::KPreviewRenderer() : material_(MaterialOf("Hidden/Kiln/Preview3D")) {}

KPreviewRenderer::~KPreviewRenderer() {
  if (scene_) Engine::Object::DestroyImmediate(scene_);
}

void KPreviewRenderer::Render(const KView3DEnvironmentSettings& settings,
                              const std::optional<KPreviewMaps>& maps,
                              const std::shared_ptr<Engine::Mesh>& mesh,
                              const std::shared_ptr<Engine::RenderTexture>& destination,
                              Engine::Vector2Int size) {
  if (size.x <= 0 || size.y <= 0) return;  // a minimised window
  if (!Engine::Object::IsAlive(scene_) || scene_->Width() != size.x || scene_->Height() != size.y) {
    if (scene_) Engine::Object::DestroyImmediate(scene_);
    scene_ = std::make_shared<Engine::RenderTexture>(size.x, size.y, 24, Engine::RenderTextureFormat::ARGB32,
                                                     Engine::RenderTextureReadWrite::sRGB);
    scene_->SetAntiAliasing(kSamples);
    scene_->SetName("Kiln 3D preview");
  }

  settings.Setup(*material_, maps);
  Engine::RenderTexture::SetActive(scene_);
  Engine::GL::Clear(true, true, kBackground);
  if (mesh && mesh->IndexCount() > 0) {
    // Must follow Setup, which writes the level. When maps is absent Setup leaves it alone, and
    // the material's earlier value is used.
    const auto level = material_->GetInt(KView3DEnvironmentSettings::KConst::TESSELLATION_LEVEL);
    const auto& tessellated = tessellations_.Get(mesh, level);
    // A radius of 0.7 gives a scale of 0.5; a radius of 0 keeps the size instead of dividing by
    // zero.
    const float scale = tessellated.radius > 0 ? kFitRadius / tessellated.radius : 1.0f;
    // The translation applies first, so the centre reaches the origin and stays there when scaled.
    const Engine::Matrix4x4 objectToWorld = glm::scale(Engine::Matrix4x4(1), Engine::Vector3(scale)) *
                                            glm::translate(Engine::Matrix4x4(1), -tessellated.centre);
    const Engine::Matrix4x4 projection = glm::perspective(
        glm::radians(kFieldOfView), static_cast<float>(size.x) / static_cast<float>(size.y), 0.01f, 100.0f);
    material_->SetMatrix("_ObjectToWorld", objectToWorld);
    material_->SetMatrix("_WorldToClip", projection * WorldToCamera(settings));
    material_->SetVector("_CameraPos", Engine::Vector4(settings.GetCameraPosition(), 1));
    material_->SetFloat("_DisplacementScale", kDisplacementScale);
    // Goes by the type in settings, not by mesh, so callers should pass the mesh that
    // settings.GetMesh() returns.
    material_->SetFloat("_Cull", IsClosed(settings.MeshType()) ? 2.0f : 0.0f);
    const auto environment = KPreviewLighting::EnvironmentColors(lighting_.environment);
    material_->SetVector("_EnvZenith", Engine::Vector4(environment.zenith, 0));
    material_->SetVector("_EnvHorizon", Engine::Vector4(environment.horizon, 0));
    // The key patch's strength travels in w, so Studio sends (0.08, 0.08, 0.08, 4).
    material_->SetVector("_EnvGround", Engine::Vector4(environment.ground, environment.key));
    // An exposure of 1 doubles the light, 0 leaves it and -1 halves it.
    material_->SetFloat("_Exposure", std::exp2(lighting_.exposure));
    material_->SetFloat("_ToneMap", lighting_.toneMapper == KToneMapper::PbrNeutral ? 1.0f : 0.0f);
    const bool displaced = maps && maps->Get(KTextureUsage::Height) && settings.DisplacementStrength() > 0;
    const auto bound = [&](KTextureUsage usage) { return maps && maps->Get(usage) != nullptr; };
    const bool surface = bound(KTextureUsage::Roughness) || bound(KTextureUsage::Metallic) ||
                         bound(KTextureUsage::AmbientOcclusion) || bound(KTextureUsage::Emission);
    // The material outlives the call, so each keyword is also switched off when not wanted;
    // otherwise one from an earlier picture would stay on.
    for (const auto& [keyword, on] : {std::pair{"HEIGHT_SLOPES", displaced},
                                      {"NORMAL_MAP", bound(KTextureUsage::Normal)},
                                      {"SURFACE_MAPS", surface}})
      on ? material_->EnableKeyword(keyword) : material_->DisableKeyword(keyword);
    if (material_->SetPass(0)) tessellated.mesh->Draw();
  }
  // Outside the mesh branch, so that without a mesh the cleared background still reaches the
  // destination.
  Engine::Graphics::Blit(scene_, destination);
  Engine::RenderTexture::SetActive(nullptr);
}

std::vector<std::uint8_t> ReadPixels8(const std::shared_ptr<Engine::RenderTexture>& target) {
  Engine::Texture2D readback(target->Width(), target->Height(), Engine::TextureFormat::RGBA32, false, true);
  Engine::RenderTexture::SetActive(target);
  readback.ReadPixels({0, 0, static_cast<float>(target->Width()), static_cast<float>(target->Height())}, 0,
                      0);
  Engine::RenderTexture::SetActive(nullptr);
  // The vector gets its own copy because readback is destroyed on return.
  const auto pixels = readback.Pixels8();
  return {pixels.begin(), pixels.end()};
}

}  // namespace Quorvel::Kiln
