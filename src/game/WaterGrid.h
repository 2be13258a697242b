#pragma once

#include <cstdint>
#include <vector>

#include "engine/Math.h"
#include "game/WaterSurface.h"

namespace Quorvel::Fenmark {

/// The triangles a water surface is drawn with: a square grid over the rest plane, fine at its
/// centre and coarse toward its edges, displaced by the surface on the CPU each frame so that
/// what is drawn is exactly what floating objects sample.
class WaterGrid {
 public:
  /// `cellsPerSide` cells across, reaching `halfExtent` units from the centre.
  WaterGrid(int cellsPerSide, float halfExtent);

  /// Fills positions and normals (local to the surface) for the grid centred at `centre` (x, z of
  /// the rest plane), at `time`. Short ripples are left to the shading: the grid cannot resolve them.
  void Displace(const WaterSurface& surface, Engine::Vector2 centre, double time);

  const std::vector<Engine::Vector3>& Positions() const { return positions_; }
  const std::vector<Engine::Vector3>& Normals() const { return normals_; }
  const std::vector<std::uint32_t>& Indices() const { return indices_; }
  /// Spacing of the coarsest cells; centres snapped to it keep the grid from crawling.
  float CoarsestSpacing() const { return coarsest_; }

 private:
  std::vector<float> offsets_;
  std::vector<Engine::Vector3> positions_, normals_;
  std::vector<std::uint32_t> indices_;
  float coarsest_ = 0;
};

}  // namespace Quorvel::Fenmark
