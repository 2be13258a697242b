/*
 * Builds a square mesh once, then moves its vertices for each sampled moment. The constructor
 * settles the shared axis offsets, the buffer sizes and the triangle indices; Displace overwrites
 * positions and normals in place, so the indices keep matching.
 */
#include "game/WaterGrid.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::Fenmark {

WaterGrid::WaterGrid(int cellsPerSide, float halfExtent) {
  const int n = std::max(cellsPerSide, 1);
  // A cubic spacing: cells near the centre are a tenth of the even spacing, and grow outward.
  constexpr float kLinear = 0.1f;
  for (int i = 0; i <= n; ++i) {
    const float u = 2.0f * i / n - 1;
    offsets_.push_back(halfExtent * (kLinear * u + (1 - kLinear) * u * u * u));
  }
  // The cubic is steepest at the ends, so the first interval is the widest: with n = 4 and
  // halfExtent 100 the offsets start -100, -16.25, which gives 83.75.
  coarsest_ = offsets_[1] - offsets_[0];
  const auto side = static_cast<std::uint32_t>(n + 1);
  positions_.resize(side * side);
  normals_.resize(side * side);
  indices_.reserve(static_cast<std::size_t>(n) * n * 6);
  for (std::uint32_t z = 0; z < side - 1; ++z)
    for (std::uint32_t x = 0; x < side - 1; ++x) {
      const std::uint32_t a = z * side + x, b = a + 1, c = a + side, d = c + 1;
      // Both triangles share the edge b-c and wind the same way.
      indices_.insert(indices_.end(), {a, c, b, b, c, d});
    }
}

void WaterGrid::Displace(const WaterSurface& surface, Engine::Vector2 centre, double time) {
  const std::size_t side = offsets_.size();
  const WaterSurface::Sampler sampler = surface.SamplerAt(time, false);
  for (std::size_t z = 0; z < side; ++z)
    for (std::size_t x = 0; x < side; ++x) {
      const WaterSurface::Sample s = sampler.At({centre.x + offsets_[x], 0, centre.y + offsets_[z]});
      positions_[z * side + x] = s.position;
      normals_[z * side + x] = s.normal;
    }
}

}  // namespace Quorvel::Fenmark
