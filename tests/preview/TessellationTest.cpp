#include <gtest/gtest.h>

#include <map>

#include "engine/gpu/Mesh.h"
#include "rendering/KMeshTessellation.h"
#include "rendering/KPremitives.h"

namespace {

using namespace Quorvel::Kiln;
using Engine::Vector3;

TEST(Tessellation, LevelsSplitEveryTriangleAndStayWithinTheBudget) {
  const auto sphere = KPremitives::Get(KPremitives::KMeshType::Sphere);
  ASSERT_NE(sphere, nullptr);
  EXPECT_EQ(KMeshTessellation::Tessellate(sphere, 1), sphere);
  EXPECT_EQ(KMeshTessellation::Tessellate(sphere, 0), sphere);
  const auto cube = KPremitives::Get(KPremitives::KMeshType::Cube);
  const auto four = KMeshTessellation::Tessellate(cube, 4);
  EXPECT_EQ(four->IndexCount(), cube->IndexCount() * 16);
  EXPECT_EQ(four->Tangents().size(), four->VertexCount());
  EXPECT_EQ(KMeshTessellation::Tessellate(sphere, 4)->IndexCount(), sphere->IndexCount() * 16);

  EXPECT_EQ(KMeshTessellation::EffectiveLevel(48, 64), 64);
  EXPECT_EQ(KMeshTessellation::EffectiveLevel(48, 100), 64);
  // A big custom mesh is subdivided less, so that it stays within the triangle budget.
  EXPECT_EQ(KMeshTessellation::EffectiveLevel(100000, 64), 4);
  EXPECT_EQ(KMeshTessellation::EffectiveLevel(5000000, 64), 1);
}

TEST(Tessellation, CurvedSurfacesRoundOutAndFlatOnesStayFlat) {
  const auto sphere = KMeshTessellation::Tessellate(KPremitives::Get(KPremitives::KMeshType::Sphere), 16);
  for (const Vector3& p : sphere->Vertices()) EXPECT_NEAR(glm::length(p), 0.5f, 0.5f * 0.006f);
  const auto plane = KMeshTessellation::Tessellate(KPremitives::Get(KPremitives::KMeshType::Plane), 8);
  for (const Vector3& p : plane->Vertices()) EXPECT_EQ(p.y, 0.0f);
}

TEST(Tessellation, SharedEdgesGetBitIdenticalPointsAlsoAcrossTextureSeams) {
  // Every point of a subdivided closed surface must coincide exactly with the points of the
  // neighbouring triangles, or displacement would open cracks: then every edge of its subdivided
  // triangles is used twice, counted by position. The torus has seams in both directions, the
  // sphere one seam and a vertex per meridian at each pole.
  for (auto type : {KPremitives::KMeshType::Torus, KPremitives::KMeshType::Sphere}) {
    SCOPED_TRACE(std::string(KPremitives::Name(type)));
    const auto mesh = KMeshTessellation::Tessellate(KPremitives::Get(type), 5);
    const auto& p = mesh->Vertices();
    const auto& idx = mesh->Triangles();
    auto key = [&](std::uint32_t i) { return std::make_tuple(p[i].x, p[i].y, p[i].z); };
    std::map<std::pair<std::tuple<float, float, float>, std::tuple<float, float, float>>, int> edges;
    for (std::size_t t = 0; t < idx.size(); t += 3) {
      // Triangles of no area (at the sphere's poles) join texture coordinates, not surface.
      if (p[idx[t]] == p[idx[t + 1]] || p[idx[t + 1]] == p[idx[t + 2]] || p[idx[t]] == p[idx[t + 2]])
        continue;
      for (int e = 0; e < 3; ++e) {
        auto a = key(idx[t + e]), b = key(idx[t + (e + 1) % 3]);
        if (b < a) std::swap(a, b);
        ++edges[{a, b}];
      }
    }
    int open = 0;
    for (const auto& [edge, uses] : edges) open += uses != 2;
    EXPECT_EQ(open, 0);
  }
}

TEST(Tessellation, CacheMakesEachMeshAndLevelOnce) {
  KTessellationCache cache(2);
  const auto sphere = KPremitives::Get(KPremitives::KMeshType::Sphere);
  const auto cube = KPremitives::Get(KPremitives::KMeshType::Cube);
  const auto first = cache.Get(sphere, 8).mesh;
  EXPECT_EQ(cache.Get(sphere, 8).mesh, first);
  EXPECT_EQ(cache.MadeCount(), 1u);
  EXPECT_NEAR(cache.Get(sphere, 8).radius, 0.5f, 1e-5f);
  cache.Get(sphere, 9);
  cache.Get(cube, 8);  // pushes out the least recently used: the sphere at 8
  EXPECT_EQ(cache.MadeCount(), 3u);
  EXPECT_NE(cache.Get(sphere, 8).mesh, first);
  EXPECT_EQ(cache.MadeCount(), 4u);
}

}  // namespace
