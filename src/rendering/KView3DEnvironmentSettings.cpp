/*
 * Keeps the preview's lights, camera and mesh choice and writes the lights, maps and surface
 * settings into a material. Setters normalise or clamp what they store, so Setup binds those
 * values without checking them again. Drags only change stored angles; rotations and the camera's
 * position are worked out from them when asked for, so a drag shows once the next picture is set
 * up.
 */
#include "rendering/KView3DEnvironmentSettings.h"

#include <algorithm>

#include "engine/gpu/Material.h"
#include "engine/gpu/Texture.h"

namespace Quorvel::Kiln {

using Engine::Vector3;

namespace {

// (1, 1, 0) becomes about (0.707, 0.707, 0). The threshold avoids dividing by a length near zero,
// and a NaN length fails the comparison and also gives zero.
Vector3 Normalised(Vector3 v) {
  const float length = glm::length(v);
  return length > 0.00001f ? v / length : Vector3(0);
}

// Turns a copy of the direction, so the stored one never accumulates the light angle. The w of 0
// marks a direction, not a point.
void BindLight(Engine::Material& mat, const KView3DEnvironmentSettings::KLightData& light,
               const Engine::Quaternion& rotation, int color, int intensity, int direction) {
  mat.SetColor(color, light.LightColor());
  mat.SetFloat(intensity, light.Intensity());
  mat.SetVector(direction, Engine::Vector4(rotation * light.Direction(), 0));
}

}  // namespace

void KPreviewMaps::Set(KTextureUsage usage, std::shared_ptr<Engine::Texture> texture) {
  const auto index = static_cast<std::size_t>(usage);
  // The bounds check also drops negative usage numbers, which become huge once cast to an unsigned
  // index.
  if (usage != KTextureUsage::None && index < maps.size()) maps[index] = std::move(texture);
}

std::shared_ptr<Engine::Texture> KPreviewMaps::Get(KTextureUsage usage) const {
  const auto index = static_cast<std::size_t>(usage);
  return index < maps.size() ? maps[index] : nullptr;
}

KView3DEnvironmentSettings::KLightData::KLightData() : direction(Normalised({1, 1, 0})) {}

void KView3DEnvironmentSettings::KLightData::SetIntensity(float value) { intensity = value <= 0 ? 0 : value; }

void KView3DEnvironmentSettings::KLightData::SetDirection(Vector3 value) { direction = Normalised(value); }

KView3DEnvironmentSettings::KView3DEnvironmentSettings() {
  light0.SetLightColor({1, 1, 1, 1});
  light0.SetIntensity(0.85f);
  light0.SetDirection({-1, -1, 0});
  light1.SetLightColor({120 / 255.0f, 90 / 255.0f, 70 / 255.0f, 1});
  light1.SetIntensity(0.15f);
  light1.SetDirection({1, 1, 0});
}

void KView3DEnvironmentSettings::SetTessellationLevel(int value) {
  tessellationLevel = std::clamp(value, 1, 64);
}

void KView3DEnvironmentSettings::SetDisplacementStrength(float value) {
  displacementStrength = std::clamp(value, 0.0f, 1.0f);
}

void KView3DEnvironmentSettings::Setup(Engine::Material& mat, const std::optional<KPreviewMaps>& maps) const {
  const Engine::Quaternion lightRotation = Engine::EulerRotation({0, lightAngle, 0});
  BindLight(mat, light0, lightRotation, KConst::LIGHT_COLOR_0, KConst::LIGHT_INTENSITY_0,
            KConst::LIGHT_DIRECTION_0);
  BindLight(mat, light1, lightRotation, KConst::LIGHT_COLOR_1, KConst::LIGHT_INTENSITY_1,
            KConst::LIGHT_DIRECTION_1);
  // Without maps the material keeps the level, strength and textures it already had; only the
  // lights are refreshed.
  if (!maps) return;

  mat.SetInt(KConst::TESSELLATION_LEVEL, tessellationLevel);
  mat.SetFloat(KConst::DISPLACEMENT_STRENGTH, displacementStrength);
  mat.SetTexture(KConst::ALBEDO_MAP, maps->Get(KTextureUsage::Albedo));
  mat.SetTexture(KConst::HEIGHT_MAP, maps->Get(KTextureUsage::Height));
  mat.SetTexture(KConst::NORMAL_MAP, maps->Get(KTextureUsage::Normal));
  mat.SetTexture(KConst::ROUGHNESS_MAP, maps->Get(KTextureUsage::Roughness));
  mat.SetTexture(KConst::METALLIC_MAP, maps->Get(KTextureUsage::Metallic));
  mat.SetTexture(KConst::OCCLUSION_MAP, maps->Get(KTextureUsage::AmbientOcclusion));
  mat.SetTexture(KConst::EMISSION_MAP, maps->Get(KTextureUsage::Emission));
}

void KView3DEnvironmentSettings::RotateCamera(Engine::Vector2 dragOffset) {
  cameraAngle.z = 0;
  // Dragging by 100 from a pitch of 30 stops at 90, straight above; going further would carry the
  // camera over the top and turn the view upside down.
  cameraAngle.x = std::clamp(cameraAngle.x + dragOffset.y, -90.0f, 90.0f);
  cameraAngle.y = cameraAngle.y - dragOffset.x;
}

void KView3DEnvironmentSettings::RotateLight(Engine::Vector2 dragOffset) {
  lightAngle = lightAngle - dragOffset.x;
}

std::shared_ptr<Engine::Mesh> KView3DEnvironmentSettings::GetMesh() const {
  // The custom mesh may be null, and it stays stored while a built-in type is selected.
  return meshType == KPremitives::KMeshType::Custom ? customMesh : KPremitives::Get(meshType);
}

Engine::Quaternion KView3DEnvironmentSettings::GetCameraRotation() const {
  return Engine::EulerRotation(cameraAngle);
}

Engine::Vector3 KView3DEnvironmentSettings::GetCameraPosition() const {
  // At the default pitch of 30, yaw 0 and distance 1 this is about (0, 0.5, -0.866). Roll does not
  // move the camera, since it is applied first and turns about the very axis this vector lies on.
  return GetCameraRotation() * Vector3(0, 0, -1) * cameraDistance;
}

}  // namespace Quorvel::Kiln
