/*
 * Both noises take the wrapped cell around a texture coordinate from LatticeAt, hash its four
 * corners together with the seed in Pcg3dX, and blend the corner results with Fade and Mix.
 * PerlinPass then maps signed gradient noise to a drawn value. The results are compared with
 * pixels at tight tolerances, so reordering or widening the float arithmetic can break the match.
 */
#pragma once

// The noises of shaders/include/KilnNoise.glsl computed on the CPU in the same float steps, for
// point checks of what the noise kinds draw.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace KilnTest {

struct NoiseLattice {
  std::uint32_t x0, y0, x1, y1;
  float fx, fy;
};

// Unsigned overflow wraps and is part of the hash. Each step reads the results of the ones before
// it, so their order matters.
inline std::uint32_t Pcg3dX(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  x = x * 1664525u + 1013904223u;
  y = y * 1664525u + 1013904223u;
  z = z * 1664525u + 1013904223u;
  x += y * z;
  y += z * x;
  z += x * y;
  x ^= x >> 16u;
  y ^= y >> 16u;
  z ^= z >> 16u;
  x += y * z;
  return x;
}

// u and v must not be negative, because they are converted to unsigned. The modulo makes the noise
// tile: at scale 5, u = 0.9 lies in cell 4, whose right corner wraps to 0.
inline NoiseLattice LatticeAt(float u, float v, int scale) {
  const auto period = static_cast<std::uint32_t>(std::clamp(scale, 1, 1 << 24));
  const float px = u * static_cast<float>(period), py = v * static_cast<float>(period);
  const float cx = std::floor(px), cy = std::floor(py);
  const std::uint32_t x0 = static_cast<std::uint32_t>(cx) % period,
                      y0 = static_cast<std::uint32_t>(cy) % period;
  return {x0, y0, (x0 + 1) % period, (y0 + 1) % period, px - cx, py - cy};
}

inline float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }
inline float Mix(float a, float b, float t) { return a * (1.0f - t) + b * t; }

/// Gradient noise in [-1, 1] at the texture coordinate (u, v).
inline float GradientNoise(float u, float v, int scale, int seed, float variantTurns) {
  const NoiseLattice l = LatticeAt(u, v, scale);
  // The hash takes the bits of the seed as a float, not the integer itself.
  const std::uint32_t s = std::bit_cast<std::uint32_t>(static_cast<float>(seed));
  const float theta = variantTurns * 360.0f * 0.017453292f;
  const float c = std::cos(theta), sn = std::sin(theta);
  auto corner = [&](std::uint32_t x, std::uint32_t y, float dx, float dy) {
    // The top 24 bits fit a float exactly and choose the gradient's angle as a fraction of a full
    // turn.
    const float angle = static_cast<float>(Pcg3dX(x, y, s) >> 8u) * (6.28318530718f / 16777216.0f);
    const float gx = std::cos(angle), gy = std::sin(angle);
    return (c * gx - sn * gy) * dx + (sn * gx + c * gy) * dy;
  };
  const float n00 = corner(l.x0, l.y0, l.fx, l.fy);
  const float n10 = corner(l.x1, l.y0, l.fx - 1, l.fy);
  const float n01 = corner(l.x0, l.y1, l.fx, l.fy - 1);
  const float n11 = corner(l.x1, l.y1, l.fx - 1, l.fy - 1);
  const float ux = Fade(l.fx), uy = Fade(l.fy);
  // With unit gradients the blend peaks at about 0.707, so the square root of 2 stretches it to 1.
  return std::clamp(Mix(Mix(n00, n10, ux), Mix(n01, n11, ux), uy) * 1.41421356237f, -1.0f, 1.0f);
}

/// Value noise in [0, 1] at the texture coordinate (u, v).
inline float ValueNoise(float u, float v, int scale, int seed) {
  const NoiseLattice l = LatticeAt(u, v, scale);
  const std::uint32_t s = std::bit_cast<std::uint32_t>(static_cast<float>(seed));
  auto value = [&](std::uint32_t x, std::uint32_t y) {
    return static_cast<float>(Pcg3dX(x, y, s) >> 8u) * (1.0f / 16777215.0f);
  };
  const float ux = Fade(l.fx), uy = Fade(l.fy);
  return std::clamp(
      Mix(Mix(value(l.x0, l.y0), value(l.x1, l.y0), ux), Mix(value(l.x0, l.y1), value(l.x1, l.y1), ux), uy),
      0.0f, 1.0f);
}

/// What pass 0 (Perlin), 1 (Billow) or 2 (Ridged) of the Perlin shader draws.
inline float PerlinPass(int pass, float n) {
  // For n = -0.2 the passes give 0.4, 0.2 and 0.8.
  return pass == 0 ? 0.5f + 0.5f * n : pass == 1 ? std::abs(n) : 1.0f - std::abs(n);
}

}  // namespace KilnTest
