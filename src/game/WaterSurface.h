#pragma once

#include <vector>

#include "engine/Math.h"
#include "engine/scene/Component.h"

namespace Quorvel::Fenmark {

/// One travelling wave of a water surface. Crests move along `direction` (x, z of the water's
/// local space) at the deep-water speed of their `wavelength`, times `speed`.
struct GerstnerWave {
  Engine::Vector2 direction{1, 0};
  /// Height of a crest above the rest plane.
  float amplitude = 0.2f;
  float wavelength = 10;
  /// How far the water gathers toward the crests: 0 gives a sine wave, 1 the sharpest crests that
  /// do not fold over when all waves of the list meet.
  float steepness = 0.5f;
  float speed = 1;

  template <class V>
  void VisitStored(V& v) {
    v("direction", direction);
    v("amplitude", amplitude);
    v("wavelength", wavelength);
    v("steepness", steepness);
    v("speed", speed);
  }
};

/// An animated water surface in its object's local space: a rest plane at y = 0 displaced by a
/// sum of Gerstner waves, plus short ripples when asked for. Time is the engine's game time.
class WaterSurface : public Engine::Component {
 public:
  /// A point of the surface and its unit normal, both in local space.
  struct Sample {
    Engine::Vector3 position;
    Engine::Vector3 normal;
  };

  std::vector<GerstnerWave> waves;
  std::vector<GerstnerWave> ripples;
  /// Colours the renderer lights the surface with.
  Engine::Color deepColor{0.02f, 0.11f, 0.16f, 1};
  Engine::Color shallowColor{0.07f, 0.32f, 0.36f, 1};

  /// The displaced surface point that corresponds to `restPoint` (local space; its y is ignored)
  /// at the current game time, ripples included when `includeRipples`.
  Engine::Vector3 GetDisplacedLocalPosition(Engine::Vector3 restPoint, bool includeRipples) const;
  /// The displaced point and normal for `restPoint` at `time` seconds.
  Sample SampleAt(Engine::Vector3 restPoint, bool includeRipples, double time) const;

  /// The surface frozen at one time, for sampling many points.
  class Sampler {
   public:
    Sample At(Engine::Vector3 restPoint) const;

   private:
    friend class WaterSurface;
    struct Term {
      Engine::Vector2 direction;
      float k, timePhase, amplitude, horizontal, slopeY;
    };
    std::vector<Term> terms_;
  };
  Sampler SamplerAt(double time, bool includeRipples) const;

  template <class V>
  void VisitStored(V& v) {
    v("waves", waves);
    v("ripples", ripples);
    v("deepColor", deepColor);
    v("shallowColor", shallowColor);
  }
};

}  // namespace Quorvel::Fenmark
