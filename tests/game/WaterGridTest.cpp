/*
 * Checks the water grid's vertex layout and displacement against WaterSurface, and the checks a
 * Mesh makes on upload. The grid is displaced once with waves, to compare it with a direct sample,
 * and once with flat water, which leaves the bare spacing visible. The mesh test gives each case
 * one inconsistent array and compares the exception text.
 */
#include <gtest/gtest.h>

#include "engine/Exceptions.h"
#include "engine/gpu/Mesh.h"
#include "game/WaterGrid.h"

using Engine::Vector3;
using Quorvel::Fenmark::WaterGrid;
using Quorvel::Fenmark::WaterSurface;

namespace {

TEST(WaterGrid, IsFineAtTheCentreCoarseAtTheEdgeAndDrawsWhatIsSampled) {
  WaterSurface water;
  water.waves = {{{1, 0.4f}, 0.3f, 7, 0.6f, 1}};
  water.ripples = {{{0, 1}, 0.05f, 1, 0.3f, 1}};
  // Eight cells a side need 9 x 9 = 81 vertices, and 8 x 8 cells of two triangles need 384
  // indices.
  WaterGrid grid(8, 100);
  grid.Displace(water, {20, -4}, 3.5);
  ASSERT_EQ(grid.Positions().size(), 81u);
  ASSERT_EQ(grid.Indices().size(), 8u * 8 * 6);

  // The centre vertex is the rest point (20, -4), displaced as floating objects see it (without
  // the ripples, which the grid cannot carry).
  const Vector3 centre = water.SampleAt({20, 0, -4}, false, 3.5).position;
  // Row 4, column 4 of nine is index 40, the middle vertex.
  EXPECT_EQ(grid.Positions()[4 * 9 + 4], centre);

  WaterSurface flat;
  grid.Displace(flat, {0, 0}, 0);
  const auto& p = grid.Positions();
  EXPECT_FLOAT_EQ(p[0].x, -100);
  EXPECT_FLOAT_EQ(p[8].x, 100);
  // Vertices 4 and 5 span the cell beside the centre column and 0 and 1 the outermost cell, which
  // must be over four times as wide.
  EXPECT_GT(p[1].x - p[0].x, 4 * (p[5].x - p[4].x));
  EXPECT_FLOAT_EQ(grid.CoarsestSpacing(), p[1].x - p[0].x);
  for (const Vector3& n : grid.Normals()) EXPECT_EQ(n, Vector3(0, 1, 0));
}

TEST(Mesh, InconsistentArraysAreRefusedOnUpload) {
  const Vector3 v[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const Vector3 n[] = {{0, 0, 1}};
  const std::uint32_t out[] = {0, 1, 3};
  const std::uint32_t partial[] = {0, 1};
  struct Case {
    bool normals;
    std::span<const std::uint32_t> indices;
    const char* message;
  };
  for (const Case& c : {Case{true, {}, "Mesh normals must match the vertices in number."},
                        Case{false, out, "Mesh index out of the vertices' range."},
                        Case{false, partial, "Mesh indices must come in threes."}}) {
    Engine::Mesh mesh;
    mesh.SetVertices(v);
    if (c.normals) mesh.SetNormals(n);
    // The setters accept the inconsistent data; the exception is expected from UploadMeshData
    // alone.
    mesh.SetTriangles(c.indices);
    try {
      mesh.UploadMeshData();
      ADD_FAILURE() << c.message;
    } catch (const Engine::InvalidOperationException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
