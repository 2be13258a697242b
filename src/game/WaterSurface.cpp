#include "game/WaterSurface.h"

#include <cmath>

#include "engine/scene/Time.h"

namespace Quorvel::Fenmark {

namespace {

constexpr double kGravity = 9.81;
constexpr double kTwoPi = 6.283185307179586;

void AddWaves(const std::vector<GerstnerWave>& waves, Engine::Vector2 rest, double time,
              Engine::Vector3& position, Engine::Vector3& slope) {
  const float count = static_cast<float>(waves.size());
  for (const GerstnerWave& w : waves) {
    if (!(w.wavelength > 0) || w.amplitude == 0 || glm::dot(w.direction, w.direction) == 0) continue;
    const Engine::Vector2 d = glm::normalize(w.direction);
    const double k = kTwoPi / w.wavelength;
    const double omega = std::sqrt(kGravity * k) * w.speed;
    // The phase is reduced in double precision so that the animation stays smooth after hours.
    const double phase = std::fmod(k * glm::dot(d, rest) - omega * time, kTwoPi);
    const float s = static_cast<float>(std::sin(phase));
    const float c = static_cast<float>(std::cos(phase));
    const float ka = static_cast<float>(k) * w.amplitude;
    const float qa = w.steepness / (static_cast<float>(k) * count);
    position += Engine::Vector3(d.x * qa * c, w.amplitude * s, d.y * qa * c);
    slope += Engine::Vector3(d.x * ka * c, w.steepness / count * s, d.y * ka * c);
  }
}

}  // namespace

WaterSurface::Sample WaterSurface::SampleAt(Engine::Vector3 restPoint, bool includeRipples,
                                            double time) const {
  const Engine::Vector2 rest(restPoint.x, restPoint.z);
  Engine::Vector3 position(rest.x, 0, rest.y);
  Engine::Vector3 slope(0);
  AddWaves(waves, rest, time, position, slope);
  if (includeRipples) AddWaves(ripples, rest, time, position, slope);
  return {position, glm::normalize(Engine::Vector3(-slope.x, 1 - slope.y, -slope.z))};
}

Engine::Vector3 WaterSurface::GetDisplacedLocalPosition(Engine::Vector3 restPoint,
                                                        bool includeRipples) const {
  return SampleAt(restPoint, includeRipples, Engine::Time::CurrentTime()).position;
}

}  // namespace Quorvel::Fenmark
