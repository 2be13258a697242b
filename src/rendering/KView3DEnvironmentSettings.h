#pragma once

#include <array>
#include <memory>
#include <optional>

#include "engine/Math.h"
#include "engine/gpu/Shader.h"
#include "engine/scene/Transform.h"
#include "graph/KParameters.h"
#include "rendering/KMeshFiles.h"  // how the custom mesh is stored
#include "rendering/KPremitives.h"

namespace Engine {
class Material;
class Mesh;
class Texture;
}  // namespace Engine

namespace Quorvel::Kiln {

/// The textures the 3D preview shows, one per usage: albedo, height, normal, roughness, metallic,
/// ambient occlusion, emission and opacity.
class KPreviewMaps {
 public:
  /// Makes `texture` the map of `usage`, replacing the one it had; a texture of usage None is no
  /// map and is dropped.
  void Set(KTextureUsage usage, std::shared_ptr<Engine::Texture> texture);
  /// The map of `usage`; null for None and for a usage given no texture.
  std::shared_ptr<Engine::Texture> Get(KTextureUsage usage) const;

 private:
  /// By the usage's number; None's stays empty.
  std::array<std::shared_ptr<Engine::Texture>, 9> maps;
};

/// The settings of the 3D preview that shows a graph's results on a lit, tessellated and
/// displaced mesh: two directional lights turned together about the vertical axis, a camera
/// orbiting the origin, the mesh, and the tessellation and displacement. `Setup` hands all of it,
/// with the maps by usage, to the preview material.
///
/// Angles are in degrees. Euler angles (x pitch, y yaw, z roll) compose as the engine's
/// `EulerRotation` does: about z first, then x, then y (q = yaw * pitch * roll).
class KView3DEnvironmentSettings {
 public:
  /// One directional light: its colour, its intensity (never negative) and the direction it
  /// shines along (unit length, or zero).
  class KLightData {
   public:
    KLightData();

    Engine::Color LightColor() const { return lightColor; }
    void SetLightColor(Engine::Color value) { lightColor = value; }
    float Intensity() const { return intensity; }
    /// Stores 0 for 0 or less.
    void SetIntensity(float value);
    Engine::Vector3 Direction() const { return direction; }
    /// Stores `value` normalised: the zero vector when its length is 0.00001 or less.
    void SetDirection(Engine::Vector3 value);

    template <class V>
    void VisitStored(V& v) {
      v("lightColor", lightColor);
      v("intensity", intensity);
      v("direction", direction);
    }

   private:
    Engine::Color lightColor{1, 1, 1, 1};
    float intensity = 1.0f;
    Engine::Vector3 direction;
  };

  /// Shader property identifiers of the preview material.
  struct KConst {
    static inline const int LIGHT_COLOR_0 = Engine::Shader::PropertyToID("_Light0_Color");
    static inline const int LIGHT_INTENSITY_0 = Engine::Shader::PropertyToID("_Light0_Intensity");
    static inline const int LIGHT_DIRECTION_0 = Engine::Shader::PropertyToID("_Light0_Direction");
    static inline const int LIGHT_COLOR_1 = Engine::Shader::PropertyToID("_Light1_Color");
    static inline const int LIGHT_INTENSITY_1 = Engine::Shader::PropertyToID("_Light1_Intensity");
    static inline const int LIGHT_DIRECTION_1 = Engine::Shader::PropertyToID("_Light1_Direction");
    static inline const int TESSELLATION_LEVEL = Engine::Shader::PropertyToID("_TessellationLevel");
    static inline const int DISPLACEMENT_STRENGTH = Engine::Shader::PropertyToID("_DisplacementStrength");
    static inline const int ALBEDO_MAP = Engine::Shader::PropertyToID("_AlbedoMap");
    static inline const int HEIGHT_MAP = Engine::Shader::PropertyToID("_HeightMap");
    static inline const int NORMAL_MAP = Engine::Shader::PropertyToID("_NormalMap");
    static inline const int ROUGHNESS_MAP = Engine::Shader::PropertyToID("_RoughnessMap");
    static inline const int METALLIC_MAP = Engine::Shader::PropertyToID("_MetallicMap");
    static inline const int OCCLUSION_MAP = Engine::Shader::PropertyToID("_OcclusionMap");
    static inline const int EMISSION_MAP = Engine::Shader::PropertyToID("_EmissionMap");
  };

  /// White key light from the upper right, a weak warm light from the opposite side, the camera
  /// 30 degrees above the mesh at distance 1, the plane, tessellation 16, full displacement.
  KView3DEnvironmentSettings();

  const KLightData& Light0() const { return light0; }
  void SetLight0(const KLightData& value) { light0 = value; }
  const KLightData& Light1() const { return light1; }
  void SetLight1(const KLightData& value) { light1 = value; }
  float LightAngle() const { return lightAngle; }
  void SetLightAngle(float value) { lightAngle = value; }
  /// Plain read and write, not clamped.
  float CameraDistance() const { return cameraDistance; }
  float GetCameraDistance() const { return cameraDistance; }
  void SetCameraDistance(float d) { cameraDistance = d; }
  Engine::Vector3 CameraAngle() const { return cameraAngle; }
  void SetCameraAngle(Engine::Vector3 value) { cameraAngle = value; }
  KPremitives::KMeshType MeshType() const { return meshType; }
  void SetMeshType(KPremitives::KMeshType value) { meshType = value; }
  const std::shared_ptr<Engine::Mesh>& CustomMesh() const { return customMesh; }
  void SetCustomMesh(std::shared_ptr<Engine::Mesh> value) { customMesh = std::move(value); }
  int TessellationLevel() const { return tessellationLevel; }
  /// Stores the value clamped to 1..64.
  void SetTessellationLevel(int value);
  float DisplacementStrength() const { return displacementStrength; }
  /// Stores the value clamped to 0..1.
  void SetDisplacementStrength(float value);

  /// Binds the lights (directions turned by the light angle) to `mat`; when `maps` are present also
  /// the tessellation level, the displacement strength and the maps (those without a texture are
  /// unbound).
  void Setup(Engine::Material& mat, const std::optional<KPreviewMaps>& maps) const;

  /// Turns the camera by a drag of (x, y) degrees: the pitch follows y within -90..90, the yaw
  /// follows -x without wrapping, the roll is reset.
  void RotateCamera(Engine::Vector2 dragOffset);
  /// Turns the lights by -x degrees about the vertical axis; y is ignored.
  void RotateLight(Engine::Vector2 dragOffset);

  /// The custom mesh when the mesh type is `Custom`, else the built-in mesh of the type (absent
  /// when its resource is missing or broken).
  std::shared_ptr<Engine::Mesh> GetMesh() const;
  /// The camera's place: the backward axis (0, 0, -1) turned by the camera rotation, at the camera
  /// distance from the origin.
  Engine::Vector3 GetCameraPosition() const;
  /// The rotation of the camera angles; with it the camera at `GetCameraPosition` faces the origin.
  Engine::Quaternion GetCameraRotation() const;

  template <class V>
  void VisitStored(V& v) {
    v("light0", light0);
    v("light1", light1);
    v("lightAngle", lightAngle);
    v("cameraDistance", cameraDistance);
    v("cameraAngle", cameraAngle);
    v("meshType", meshType);
    v("customMesh", customMesh);
    v("tessellationLevel", tessellationLevel);
    v("displacementStrength", displacementStrength);
  }

 private:
  KLightData light0;
  KLightData light1;
  float lightAngle = 0;
  float cameraDistance = 1.0f;
  Engine::Vector3 cameraAngle{30, 0, 0};
  KPremitives::KMeshType meshType = KPremitives::KMeshType::Plane;
  std::shared_ptr<Engine::Mesh> customMesh;
  int tessellationLevel = 16;
  float displacementStrength = 1.0f;
};

}  // namespace Quorvel::Kiln
