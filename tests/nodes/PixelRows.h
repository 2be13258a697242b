#pragma once

// Per-pixel checks of a node kind against a CPU formula: each pixel of a one-row input is one case,
// and the row the kind draws is read back as floats and compared pixel by pixel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "NodeTestSupport.h"
#include "nodes/sources/KLoadTextureNode.h"

namespace KilnTest {

/// A Load Texture node showing `pixels` as one row, point-sampled, so that in a graph as wide as
/// the row pixel i lands on pixel i of the target.
inline std::shared_ptr<KLoadTextureNode> PixelRow(KGraph& graph, const std::vector<Engine::Color>& pixels) {
  auto texture = std::make_shared<Engine::Texture2D>(static_cast<int>(pixels.size()), 1,
                                                     Engine::TextureFormat::RGBAFloat, false, true);
  texture->SetPixels(pixels);
  texture->SetFilterMode(Engine::FilterMode::Point);
  texture->Apply();
  auto node = Add<KLoadTextureNode>(graph);
  node->SetCustomTexture(texture);
  return node;
}

/// What a target holds of `c`: `c` itself at high precision, else clamped and rounded to 8 bits.
inline Engine::Color Stored(const Engine::Color& c, bool high) {
  if (high) return c;
  const auto byte = [](float v) { return std::round(std::clamp(v, 0.0f, 1.0f) * 255) / 255; };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

/// The row of `target` against `expected`: at 8 bits within `steps` 8-bit steps of the clamped
/// value (half a step: the rounding of the target), in float within 1e-5 relative to the value's
/// size (at least 1e-5).
inline ::testing::AssertionResult RowNear(const std::shared_ptr<Engine::RenderTexture>& target,
                                          const std::vector<Engine::Color>& expected, bool high,
                                          float steps = 0.5f) {
  const auto pixels = ReadBack(target);
  for (std::size_t x = 0; x < expected.size(); ++x) {
    Engine::Color e = expected[x];
    float tolerance = high ? Tolerance(true) : steps / 255 + 1e-5f;
    if (!high) {
      e = {std::clamp(e.r, 0.0f, 1.0f), std::clamp(e.g, 0.0f, 1.0f), std::clamp(e.b, 0.0f, 1.0f),
           std::clamp(e.a, 0.0f, 1.0f)};
    } else {
      tolerance *= std::max({1.0f, std::abs(e.r), std::abs(e.g), std::abs(e.b), std::abs(e.a)});
    }
    if (auto near = PixelNear(*pixels, static_cast<int>(x), 0, e, tolerance); !near) return near;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace KilnTest
