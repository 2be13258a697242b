#pragma once

#include "engine/EnumMembers.h"
#include "engine/Math.h"

namespace Quorvel::Kiln {

/// The built-in environments that light the 3D preview besides its two lights: Studio, a neutral
/// gray room brighter above; Sky, a blue sky over brown ground; None, darkness.
#define KILN_PREVIEW_ENVIRONMENT_MEMBERS(M) M(Studio), M(Sky), M(None)
KILN_ENUM(KPreviewEnvironment, KILN_PREVIEW_ENVIRONMENT_MEMBERS)

/// How the preview turns linear light into a picture: Khronos PBR Neutral, which keeps base
/// colours as authored and compresses only highlights, or None, which clips.
#define KILN_TONE_MAPPER_MEMBERS(M) M(PbrNeutral), M(None)
KILN_ENUM(KToneMapper, KILN_TONE_MAPPER_MEMBERS)

/// How the preview is lit and exposed beyond `KView3DEnvironmentSettings`, which keeps the stored
/// scene of two lights, camera and mesh.
struct KPreviewLighting {
  KPreviewEnvironment environment = KPreviewEnvironment::Studio;
  /// Stops of exposure: light is scaled by 2^exposure before tone mapping.
  float exposure = 0;
  KToneMapper toneMapper = KToneMapper::PbrNeutral;

  /// The environment's zenith, horizon and ground radiance, linear, and that of a small bright
  /// patch (a softbox, the sun) where the key light comes from, which metals and glossy surfaces
  /// reflect.
  struct Colors {
    Engine::Vector3 zenith{0}, horizon{0}, ground{0};
    float key = 0;
  };
  static Colors EnvironmentColors(KPreviewEnvironment environment) {
    switch (environment) {
      case KPreviewEnvironment::Studio:
        return {{0.42f, 0.42f, 0.42f}, {0.26f, 0.26f, 0.26f}, {0.08f, 0.08f, 0.08f}, 4.0f};
      case KPreviewEnvironment::Sky:
        return {{0.2f, 0.32f, 0.6f}, {0.45f, 0.5f, 0.55f}, {0.12f, 0.09f, 0.06f}, 6.0f};
      case KPreviewEnvironment::None:
        break;
    }
    return {};
  }
};

}  // namespace Quorvel::Kiln
