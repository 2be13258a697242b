/*
 * Evaluates a sum of Gerstner waves. SamplerAt does the work that depends only on time and wave
 * settings, once per wave; Sampler::At then sums the prepared terms for each rest point, and the
 * other entry points go through these two.
 */
#include "game/WaterSurface.h"

#include <cmath>

#include "engine/scene/Time.h"

namespace Quorvel::Fenmark {

namespace {

constexpr double kGravity = 9.81;
constexpr double kTwoPi = 6.283185307179586;

}  // namespace

WaterSurface::Sampler WaterSurface::SamplerAt(double time, bool includeRipples) const {
  Sampler sampler;
  auto add = [&](const std::vector<GerstnerWave>& list) {
    const float count = static_cast<float>(list.size());
    for (const GerstnerWave& w : list) {
      // The negated comparison also rejects a NaN wavelength. A zero direction must be skipped
      // because normalising it would divide by zero.
      if (!(w.wavelength > 0) || w.amplitude == 0 || glm::dot(w.direction, w.direction) == 0) continue;
      const double k = kTwoPi / w.wavelength;
      // The time term is reduced in double precision so that the animation stays smooth after
      // hours; the rest is single precision, fast enough to displace a mesh every frame.
      const double timePhase = std::fmod(std::sqrt(kGravity * k) * w.speed * time, kTwoPi);
      // A wavelength of 10 gives k of about 0.628 and, at speed 1, about 2.48 radians per second,
      // a period near 2.5 seconds. Steepness is divided by the size of its own list, skipped waves
      // included, so a list whose steepnesses stay within 0 to 1 adds at most 1 to slope.y.
      sampler.terms_.push_back({glm::normalize(w.direction), static_cast<float>(k),
                                static_cast<float>(timePhase), w.amplitude,
                                w.steepness / (static_cast<float>(k) * count), w.steepness / count});
    }
  };
  add(waves);
  if (includeRipples) add(ripples);
  return sampler;
}

WaterSurface::Sample WaterSurface::Sampler::At(Engine::Vector3 restPoint) const {
  const Engine::Vector2 rest(restPoint.x, restPoint.z);
  Engine::Vector3 position(rest.x, 0, rest.y);
  Engine::Vector3 slope(0);
  for (const Term& t : terms_) {
    const float phase = t.k * glm::dot(t.direction, rest) - t.timePhase;
    const float s = std::sin(phase), c = std::cos(phase);
    const float ka = t.k * t.amplitude;
    position +=
        Engine::Vector3(t.direction.x * t.horizontal * c, t.amplitude * s, t.direction.y * t.horizontal * c);
    slope += Engine::Vector3(t.direction.x * ka * c, t.slopeY * s, t.direction.y * ka * c);
  }
  // With no terms this is the rest point at y = 0 and a normal straight up.
  return {position, glm::normalize(Engine::Vector3(-slope.x, 1 - slope.y, -slope.z))};
}

WaterSurface::Sample WaterSurface::SampleAt(Engine::Vector3 restPoint, bool includeRipples,
                                            double time) const {
  return SamplerAt(time, includeRipples).At(restPoint);
}

Engine::Vector3 WaterSurface::GetDisplacedLocalPosition(Engine::Vector3 restPoint,
                                                        bool includeRipples) const {
  return SampleAt(restPoint, includeRipples, Engine::Time::CurrentTime()).position;
}

}  // namespace Quorvel::Fenmark
