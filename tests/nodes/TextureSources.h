#pragma once

// Inputs with known pixels for checks of what a node reads where (a Load Texture node given a
// float picture made from a function of the texel), and the reference formulas of what the
// neighbourhood effects make of them.

#include <epoxy/gl.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "NodeTestSupport.h"
#include "engine/gpu/Texture2D.h"
#include "nodes/sources/KLoadTextureNode.h"

namespace KilnTest {

/// The colour of texel (x, y) of a source picture.
using TexelFunction = std::function<Engine::Color(int x, int y)>;

/// A Load Texture node whose output holds `texel` of each pixel of a `width` x `height` picture;
/// the picture is the graph's size in the tests, so the copy is one to one.
inline std::shared_ptr<KLoadTextureNode> PictureSource(KGraph& graph, int width, int height,
                                                       const TexelFunction& texel) {
  auto texture =
      std::make_shared<Engine::Texture2D>(width, height, Engine::TextureFormat::RGBAFloat, false, true);
  std::vector<Engine::Color> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(texel(x, y));
  texture->SetPixels(pixels);
  texture->SetFilterMode(Engine::FilterMode::Point);
  texture->Apply();
  auto node = Add<KLoadTextureNode>(graph);
  node->SetCustomTexture(texture);
  return node;
}

/// Whole steps of 1/255 in every channel, so 8-bit targets hold them exactly, and affine in x and
/// y, so a bilinear lookup anywhere between texel centres gives the same formula at the
/// fractional texel position.
inline Engine::Color PatternColor(float x, float y) {
  return {20 * x / 255, 40 * y / 255, (10 * (x + y) + 5) / 255, 1};
}

/// The pattern of `PatternColor` at whole texels.
inline Engine::Color PatternTexel(int x, int y) {
  return PatternColor(static_cast<float>(x), static_cast<float>(y));
}

inline std::shared_ptr<KLoadTextureNode> PatternSource(KGraph& graph, int width, int height) {
  return PictureSource(graph, width, height, PatternTexel);
}

/// `p` wrapped into 0..size-1.
inline int Wrap(int p, int size) { return ((p % size) + size) % size; }

/// The texel of a `width` x `height` picture under texture coordinate (u, v), wrapped.
inline std::pair<int, int> TexelUnder(float u, float v, int width, int height) {
  return {Wrap(static_cast<int>(std::floor(u * width)), width),
          Wrap(static_cast<int>(std::floor(v * height)), height)};
}

/// A 16 x 16 picture whose red and green count the texel's column and row in steps of 17/255,
/// exact at 8 bits, so a readback tells which texel was read.
inline Engine::Color CoordTexel(int x, int y) { return {17.0f * x / 255, 17.0f * y / 255, 0.6f, 1}; }

/// Whole steps of 1/255 that look random, for pictures without structure.
inline float Scrambled(int x, int y, int salt) {
  unsigned h = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u ^
               static_cast<unsigned>(salt) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<float>(h % 256) / 255;
}

/// `texel` of a `width` x `height` picture sampled at (u, v) bilinearly between texel centres,
/// repeating across the edges, as the neighbourhood effects and Skew read their inputs.
inline Engine::Color RepeatBilinear(const TexelFunction& texel, int width, int height, float u, float v) {
  const float px = u * width - 0.5f, py = v * height - 0.5f;
  const int x0 = static_cast<int>(std::floor(px)), y0 = static_cast<int>(std::floor(py));
  const float fx = px - x0, fy = py - y0;
  auto at = [&](int x, int y) { return texel(Wrap(x, width), Wrap(y, height)); };
  auto mix = [](const Engine::Color& a, const Engine::Color& b, float t) {
    return Engine::Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                         a.a + (b.a - a.a) * t);
  };
  return mix(mix(at(x0, y0), at(x0 + 1, y0), fx), mix(at(x0, y0 + 1), at(x0 + 1, y0 + 1), fx), fy);
}

/// The slope of a height picture (its red) at texel (x, y): central differences of the wrapped
/// neighbours, in height per texture width, as Emboss and Normal measure it.
inline Engine::Vector2 HeightSlope(const TexelFunction& height, int width, int heightInTexels, int x, int y) {
  auto h = [&](int px, int py) { return height(Wrap(px, width), Wrap(py, heightInTexels)).r; };
  return 0.5f * static_cast<float>(width) *
         Engine::Vector2(h(x + 1, y) - h(x - 1, y), h(x, y + 1) - h(x, y - 1));
}

/// What Emboss makes of `main` where the height has `slope`: the highlight where the slope faces
/// the light at `degrees`, the shadow where it faces away, by intensity times the slope along the
/// light, weighted by the colour's alpha.
inline Engine::Color EmbossReference(const Engine::Color& main, Engine::Vector2 slope, float degrees,
                                     float intensity, const Engine::Color& highlight,
                                     const Engine::Color& shadow) {
  const float a = degrees * 0.017453292f;
  const float light = -intensity * (slope.x * std::cos(a) + slope.y * std::sin(a));
  const Engine::Color tint = light >= 0 ? highlight : shadow;
  const float t = std::min(std::abs(light), 1.0f) * tint.a;
  return {main.r + (tint.r - main.r) * t, main.g + (tint.g - main.g) * t, main.b + (tint.b - main.b) * t,
          main.a};
}

/// The normal map's texel where the height has `slope`: normalize(-s slope, 1) as 0.5 n + 0.5.
inline Engine::Color NormalReference(Engine::Vector2 slope, float strength) {
  const Engine::Vector3 n = glm::normalize(Engine::Vector3(-strength * slope, 1));
  return {0.5f * n.x + 0.5f, 0.5f * n.y + 0.5f, 0.5f * n.z + 0.5f, 1};
}

/// Clears GL's error flags, so that a later `glGetError` speaks of what came after.
inline void ClearGlErrors() {
  while (glGetError() != GL_NO_ERROR) {
  }
}

/// Runs the graph and reads the node's main output back as floats.
inline std::shared_ptr<Engine::Texture2D> ExecuteAndRead(KGraph& graph, const KAbstractTextureNode& node) {
  graph.Execute();
  auto pixels = ReadBack(graph.GetMainRT(node.GUID()));
  Engine::EndOfFrame();
  return pixels;
}

}  // namespace KilnTest
