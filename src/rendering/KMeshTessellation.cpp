#include "rendering/KMeshTessellation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include "engine/gpu/Mesh.h"

namespace Quorvel::Kiln {

using Engine::Vector2;
using Engine::Vector3;
using Engine::Vector4;

namespace {

struct Corner {
  Vector3 p, n;
  Vector2 uv;
  Vector4 t;
};

bool Before(const Corner& a, const Corner& b) {
  return std::tie(a.p.x, a.p.y, a.p.z, a.n.x, a.n.y, a.n.z) <
         std::tie(b.p.x, b.p.y, b.p.z, b.n.x, b.n.y, b.n.z);
}

bool SamePoint(const Corner& a, const Corner& b) { return a.p == b.p && a.n == b.n; }

/// The point with weights k[i] / level on the corners. Only corners of nonzero weight take part,
/// in the order of `Before`, so the result depends only on the edge or face the point lies in.
/// Corners at one point with one normal (a pole's vertices, one per meridian) count as one corner
/// for the position, so that a triangle of no area joining them yields exactly the points of the
/// edges beside it.
Corner Blend(const std::array<const Corner*, 3>& corners, const std::array<int, 3>& k, int level) {
  std::array<std::pair<const Corner*, int>, 3> used;
  int count = 0;
  for (int i = 0; i < 3; ++i)
    if (k[i] > 0) used[count++] = {corners[i], k[i]};
  auto order = [&](int i, int j) {
    if (Before(*used[j].first, *used[i].first)) std::swap(used[i], used[j]);
  };
  if (count >= 2) order(0, 1);
  if (count == 3) {
    order(1, 2);
    order(0, 1);
  }
  std::array<std::pair<const Corner*, int>, 3> points;
  int pointCount = 0;
  for (int i = 0; i < count; ++i) {
    if (pointCount > 0 && SamePoint(*points[pointCount - 1].first, *used[i].first))
      points[pointCount - 1].second += used[i].second;
    else
      points[pointCount++] = used[i];
  }
  auto weight = [level](int k) { return static_cast<float>(k) / static_cast<float>(level); };

  Corner out{Vector3(0), Vector3(0), Vector2(0), Vector4(0)};
  for (int i = 0; i < count; ++i) {
    const float w = weight(used[i].second);
    out.uv += w * used[i].first->uv;
    out.t += w * Vector4(Vector3(used[i].first->t), 0);
  }
  out.t.w = used[0].first->t.w;
  if (pointCount == 1) {
    out.p = points[0].first->p;
    out.n = points[0].first->n;
    return out;
  }
  for (int i = 0; i < pointCount; ++i) {
    const float w = weight(points[i].second);
    out.p += w * points[i].first->p;
    out.n += w * points[i].first->n;
  }
  Vector3 projected(0);
  for (int i = 0; i < pointCount; ++i) {
    const Corner& c = *points[i].first;
    projected += weight(points[i].second) * (out.p - glm::dot(out.p - c.p, c.n) * c.n);
  }
  out.p = (1 - KMeshTessellation::kPhongShape) * out.p + KMeshTessellation::kPhongShape * projected;
  if (glm::dot(out.n, out.n) > 0) out.n = glm::normalize(out.n);
  return out;
}

}  // namespace

int KMeshTessellation::EffectiveLevel(std::size_t triangles, int level) {
  level = std::clamp(level, 1, 64);
  while (level > 1 &&
         triangles * static_cast<std::size_t>(level) * static_cast<std::size_t>(level) > kMaxTriangles)
    --level;
  return level;
}

std::shared_ptr<Engine::Mesh> KMeshTessellation::Tessellate(const std::shared_ptr<Engine::Mesh>& mesh,
                                                            int level) {
  const auto& indices = mesh->Triangles();
  const std::size_t triangles = indices.size() / 3;
  const int n = EffectiveLevel(triangles, level);
  if (n == 1) return mesh;

  const auto& positions = mesh->Vertices();
  const auto& normals = mesh->Normals();
  const auto& uvs = mesh->UVs();
  const auto& tangents = mesh->Tangents();
  auto corner = [&](std::uint32_t i) {
    return Corner{positions[i], normals.empty() ? Vector3(0, 1, 0) : normals[i],
                  uvs.empty() ? Vector2(0) : uvs[i], tangents.empty() ? Vector4(1, 0, 0, 1) : tangents[i]};
  };

  const std::size_t perTriangle = static_cast<std::size_t>(n + 1) * (n + 2) / 2;
  std::vector<Vector3> p, nrm;
  std::vector<Vector2> uv;
  std::vector<Vector4> tan;
  std::vector<std::uint32_t> out;
  p.reserve(triangles * perTriangle);
  nrm.reserve(triangles * perTriangle);
  uv.reserve(triangles * perTriangle);
  tan.reserve(triangles * perTriangle);
  out.reserve(triangles * static_cast<std::size_t>(n) * n * 3);
  // Row j of a triangle's grid holds n + 1 - j points; (i, j) has weights (n - i - j, i, j).
  std::vector<std::uint32_t> rowStart(static_cast<std::size_t>(n) + 2);
  auto add = [&](const Corner& v) {
    p.push_back(v.p);
    nrm.push_back(v.n);
    uv.push_back(v.uv);
    tan.push_back(v.t);
    return static_cast<std::uint32_t>(p.size() - 1);
  };
  for (std::size_t t = 0; t < triangles; ++t) {
    Corner a = corner(indices[3 * t]), b = corner(indices[3 * t + 1]), c = corner(indices[3 * t + 2]);
    // Turned (keeping the winding) so that two corners at one point, if any, come first.
    if (SamePoint(b, c)) {
      std::swap(a, b);
      std::swap(b, c);
    } else if (SamePoint(c, a)) {
      std::swap(a, c);
      std::swap(b, c);
    }
    const std::array<const Corner*, 3> corners{&a, &b, &c};
    if (SamePoint(a, b)) {
      // A triangle of no area joining two texture coordinates at one point only needs its two
      // edges to c and a strip between them: the edges' points are those of the triangles beside.
      std::uint32_t previousA = add(a), previousB = add(b);
      for (int j = 1; j <= n; ++j) {
        const std::uint32_t nextA = add(Blend(corners, {n - j, 0, j}, n));
        const std::uint32_t nextB = add(Blend(corners, {0, n - j, j}, n));
        out.insert(out.end(), {previousA, previousB, nextA, previousB, nextB, nextA});
        previousA = nextA;
        previousB = nextB;
      }
      continue;
    }
    for (int j = 0; j <= n; ++j) {
      rowStart[j] = static_cast<std::uint32_t>(p.size());
      for (int i = 0; i + j <= n; ++i) add(Blend(corners, {n - i - j, i, j}, n));
    }
    auto at = [&](int i, int j) { return rowStart[j] + static_cast<std::uint32_t>(i); };
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i + j < n; ++i) {
        out.insert(out.end(), {at(i, j), at(i + 1, j), at(i, j + 1)});
        if (i + j + 1 < n) out.insert(out.end(), {at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
      }
    }
  }
  auto result = std::make_shared<Engine::Mesh>();
  result->SetVertices(p);
  result->SetNormals(nrm);
  result->SetUVs(uv);
  result->SetTangents(tan);
  result->SetTriangles(out);
  result->SetName(mesh->Name());
  return result;
}

const KTessellationCache::Tessellated& KTessellationCache::Get(const std::shared_ptr<Engine::Mesh>& mesh,
                                                               int level) {
  std::erase_if(entries_, [](const Entry& e) { return e.source.expired(); });
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->level == level && it->source.lock() == mesh) {
      entries_.splice(entries_.begin(), entries_, it);
      return entries_.front().result;
    }
  }
  Tessellated result;
  const auto& positions = mesh->Vertices();
  if (!positions.empty()) {
    Vector3 lo = positions.front(), hi = positions.front();
    for (const Vector3& v : positions) {
      lo = glm::min(lo, v);
      hi = glm::max(hi, v);
    }
    result.centre = (lo + hi) * 0.5f;
    for (const Vector3& v : positions)
      result.radius = std::max(result.radius, glm::distance(v, result.centre));
  }
  result.mesh = KMeshTessellation::Tessellate(mesh, level);
  ++made_;
  entries_.push_front({mesh, level, std::move(result)});
  while (entries_.size() > capacity_) entries_.pop_back();
  return entries_.front().result;
}

}  // namespace Quorvel::Kiln
