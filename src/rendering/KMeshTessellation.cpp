#include "rendering/KMeshTessellation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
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
  /// The corner's normal is not the one of every vertex at its position (a cube's corner, a
  /// cylinder's rim): edges through it stay straight, so the faces that meet there meet on one line.
  bool hard = false;
  /// The corner is one of a pole's vertices (see `PoleVertices`).
  bool pole = false;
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
  // Off a pole, u and the tangent follow the longitude, which is the other corners' share of the
  // weight; interpolated with the pole's own u they would fan out from the pole in wedges.
  int offPole = 0, poles = 0;
  for (int i = 0; i < count; ++i)
    if (used[i].first->pole)
      ++poles;
    else
      offPole += used[i].second;
  for (int i = 0; i < count; ++i) {
    const Corner& c = *used[i].first;
    const float w = weight(used[i].second);
    const float around =
        poles == 1 && offPole > 0
            ? (c.pole ? 0.0f : static_cast<float>(used[i].second) / static_cast<float>(offPole))
            : w;
    out.uv += Vector2(around * c.uv.x, w * c.uv.y);
    out.t += around * Vector4(Vector3(c.t), 0);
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
    projected += weight(points[i].second) * (c.hard ? out.p : out.p - glm::dot(out.p - c.p, c.n) * c.n);
  }
  out.p = (1 - KMeshTessellation::kPhongShape) * out.p + KMeshTessellation::kPhongShape * projected;
  if (glm::dot(out.n, out.n) > 0) out.n = glm::normalize(out.n);
  return out;
}

/// Vertices at one position (within 1e-5 of the mesh's size) by a key of that position.
std::vector<std::tuple<long long, long long, long long>> PositionKeys(const std::vector<Vector3>& positions) {
  std::vector<std::tuple<long long, long long, long long>> keys(positions.size());
  if (positions.empty()) return keys;
  Vector3 lo = positions.front(), hi = positions.front();
  for (const Vector3& v : positions) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  const float cell = std::max(glm::length(hi - lo), 1e-12f) * 1e-5f;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const Vector3 q = glm::round((positions[i] - lo) / cell);
    keys[i] = {static_cast<long long>(q.x), static_cast<long long>(q.y), static_cast<long long>(q.z)};
  }
  return keys;
}

/// Which vertices share their position with a vertex of another normal.
std::vector<bool> HardVertices(const Engine::Mesh& mesh) {
  const auto keys = PositionKeys(mesh.Vertices());
  const auto& normals = mesh.Normals();
  std::vector<bool> hard(keys.size(), false);
  if (normals.empty()) return hard;
  std::map<std::tuple<long long, long long, long long>, Vector3> first;
  for (std::size_t i = 0; i < keys.size(); ++i) first.try_emplace(keys[i], normals[i]);
  std::map<std::tuple<long long, long long, long long>, bool> differs;
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (glm::dot(first[keys[i]], normals[i]) < 0.9999f) differs[keys[i]] = true;
  for (std::size_t i = 0; i < keys.size(); ++i) hard[i] = differs.contains(keys[i]);
  return hard;
}

/// Which vertices are a pole of the texture mapping, as a UV sphere's or a cone's tip: three or
/// more vertices at one position with one normal and one v, each with the u of its own segment.
std::vector<bool> PoleVertices(const Engine::Mesh& mesh) {
  const auto keys = PositionKeys(mesh.Vertices());
  const auto& normals = mesh.Normals();
  const auto& uvs = mesh.UVs();
  std::vector<bool> pole(keys.size(), false);
  if (uvs.empty()) return pole;
  struct Group {
    std::size_t first, count = 0;
    bool alike = true;
  };
  std::map<std::tuple<long long, long long, long long>, Group> groups;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    Group& g = groups.try_emplace(keys[i], Group{i}).first->second;
    ++g.count;
    const bool sameNormal = normals.empty() || glm::dot(normals[g.first], normals[i]) >= 0.9999f;
    g.alike = g.alike && sameNormal && std::abs(uvs[g.first].y - uvs[i].y) <= 1e-6f;
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const Group& g = groups[keys[i]];
    pole[i] = g.count >= 3 && g.alike;
  }
  return pole;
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
  const std::vector<bool> hard = HardVertices(*mesh);
  const std::vector<bool> pole = PoleVertices(*mesh);
  auto corner = [&](std::uint32_t i) {
    return Corner{positions[i],
                  normals.empty() ? Vector3(0, 1, 0) : normals[i],
                  uvs.empty() ? Vector2(0) : uvs[i],
                  tangents.empty() ? Vector4(1, 0, 0, 1) : tangents[i],
                  hard[i],
                  pole[i]};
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

Vector2 KMeshTessellation::EncodeDirection(Vector3 d) {
  d /= std::abs(d.x) + std::abs(d.y) + std::abs(d.z);
  if (d.z >= 0) return {d.x, d.y};
  const auto sign = [](float v) { return v >= 0 ? 1.0f : -1.0f; };
  return {(1 - std::abs(d.y)) * sign(d.x), (1 - std::abs(d.x)) * sign(d.y)};
}

void KMeshTessellation::AddSharedDisplacement(Engine::Mesh& mesh) {
  const auto& positions = mesh.Vertices();
  const auto& normals = mesh.Normals();
  const auto& uvs = mesh.UVs();
  if (positions.empty()) return;
  struct Shared {
    Vector3 normalSum{0};
    Vector2 uv{std::numeric_limits<float>::max()};
  };
  using Key = std::tuple<long long, long long, long long>;
  std::map<Key, Shared> shared;
  const std::vector<Key> keys = PositionKeys(positions);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    Shared& s = shared[keys[i]];
    s.normalSum += normals.empty() ? Vector3(0, 1, 0) : normals[i];
    const Vector2 uv = uvs.empty() ? Vector2(0) : uvs[i];
    if (std::tie(uv.x, uv.y) < std::tie(s.uv.x, s.uv.y)) s.uv = uv;
  }
  std::vector<Engine::Vector4> uv2(positions.size());
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const Shared& s = shared[keys[i]];
    const Vector3 d = glm::length(s.normalSum) > 1e-12f ? glm::normalize(s.normalSum)
                                                        : (normals.empty() ? Vector3(0, 1, 0) : normals[i]);
    const Vector2 e = EncodeDirection(d);
    uv2[i] = {s.uv.x, s.uv.y, e.x, e.y};
  }
  mesh.SetUV2(uv2);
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
  if (result.mesh == mesh) {
    // The source mesh is the caller's: the displacement goes on a copy of it.
    auto copy = std::make_shared<Engine::Mesh>();
    copy->SetVertices(mesh->Vertices());
    copy->SetNormals(mesh->Normals());
    copy->SetUVs(mesh->UVs());
    copy->SetTangents(mesh->Tangents());
    copy->SetTriangles(mesh->Triangles());
    copy->SetName(mesh->Name());
    result.mesh = std::move(copy);
  }
  KMeshTessellation::AddSharedDisplacement(*result.mesh);
  ++made_;
  entries_.push_front({mesh, level, std::move(result)});
  while (entries_.size() > capacity_) entries_.pop_back();
  return entries_.front().result;
}

}  // namespace Quorvel::Kiln
