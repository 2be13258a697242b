#pragma once

// Inputs with known pixels for checks of what a node reads where: a Load Texture node given a
// float picture made from a function of the texel.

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
