#pragma once

// CPU forms of what the gradient and pattern shaders compute, for point checks of their pixels.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Math.h"

namespace KilnTest::Formula {

inline float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }
inline float Fract(float x) { return x - std::floor(x); }

/// Gradient Linear at ramp coordinate x (the first coordinate of the mapped point).
inline float LinearRamp(float x, float midPoint) {
  const float f = Fract(x), m = Clamp01(midPoint);
  return Clamp01(f < m ? f / m : (m < 1 ? (1 - f) / (1 - m) : 1));
}

inline float AxialRamp(float x, bool reflected) { return Clamp01(reflected ? std::abs(x) : x); }

inline float RadialRamp(Engine::Vector2 uv, Engine::Vector2 center, Engine::Vector2 end) {
  return Clamp01(glm::distance(uv, center) / std::max(glm::distance(end, center), 0.00001f));
}

/// Gradient Angular at the mapped point p.
inline float AngularRamp(Engine::Vector2 p) {
  if (p.x == 0 && p.y == 0) return 0;
  return Fract(std::atan2(p.y, p.x) / (2 * std::numbers::pi_v<float>)+1);
}

/// Brick at texture coordinate (u, v).
inline float Brick(float u, float v, int tiling, float gapSize, float innerSize) {
  const float cx = tiling * u, cy = 2.0f * tiling * v;
  const float row = std::floor(cy);
  const float lx = Fract(cx + 0.5f * (row - 2 * std::floor(row / 2))), ly = Fract(cy);
  const float edge = std::min(2 * std::min(lx, 1 - lx), std::min(ly, 1 - ly));
  const float halfGap = 0.5f * Clamp01(gapSize);
  const float inside = edge - halfGap;
  const float bevel = (1 - Clamp01(innerSize)) * (0.5f - halfGap);
  if (inside <= 0) return 0;
  return bevel > 0 ? Clamp01(inside / bevel) : 1;
}

/// Checkerboard: true where Color 0 lies.
inline bool CheckerIsColor0(float u, float v, int scale) {
  const int i = static_cast<int>(std::floor(u * 2 * scale)), j = static_cast<int>(std::floor(v * 2 * scale));
  return (i + j) % 2 == 0;
}

/// Shape `pass` at shape coordinate p.
inline float Shape(int pass, Engine::Vector2 p, float innerSize) {
  const float r = 2 * glm::length(p), q = 2 * std::max(std::abs(p.x), std::abs(p.y));
  const float inner = Clamp01(innerSize), rIn = std::min(r, 1.0f);
  switch (pass) {
    case 0:
      return q <= 1 ? 1 : 0;
    case 1:
      return r <= 1 ? 1 : 0;
    case 2:
      return std::sqrt(std::max(1 - r * r, 0.0f));
    case 3:
      return 1 - rIn;
    case 4:
      return 1 - rIn * rIn;
    case 5:
      return 0.5f + 0.5f * std::cos(std::numbers::pi_v<float> * rIn);
    case 6:
      return (1 - rIn) * (1 - rIn);
    case 7:
      return 1 - std::min(q, 1.0f);
    case 8:
      return inner < 1 ? Clamp01((1 - q) / (1 - inner)) : (q <= 1 ? 1 : 0);
    default: {
      const float tube = 0.5f * (1 - inner);
      if (tube <= 0) return 0;
      const float across = (r - 0.5f * (1 + inner)) / tube;
      return std::sqrt(std::max(1 - across * across, 0.0f));
    }
  }
}

}  // namespace KilnTest::Formula
