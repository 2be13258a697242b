/*
 * Predicts how many triangles and vertices a glTF model or an OBJ text would expand to, without
 * building them. The glTF count walks the node tree the way the mesh reader does, summing
 * primitives into meshes and meshes into subtrees; the OBJ count scans the text line by line.
 * `Refusal` turns a total above the caps into words, so it has to be asked before expansion
 * starts.
 */
#include "rendering/KMeshBounds.h"

#include <tiny_gltf.h>

#include <functional>
#include <limits>
#include <optional>

#include "rendering/KMeshTessellation.h"

namespace Quorvel::Kiln {

const std::uint64_t KMeshSize::kMaxTriangles = KMeshTessellation::kMaxTriangles;
// Has to follow `kMaxTriangles`, which it reads: initialisation within a file runs in order of
// definition.
const std::uint64_t KMeshSize::kMaxVertices = 3 * KMeshSize::kMaxTriangles;

namespace {

// Comparing with max - b keeps the test itself from wrapping: with a = max - 1 and b = 2, a
// exceeds max - 2, so the result is max instead of 0.
std::uint64_t Add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                           : a + b;
}

KMeshSize Sum(KMeshSize a, const KMeshSize& b) {
  return {Add(a.triangles, b.triangles), Add(a.vertices, b.vertices)};
}

std::uint64_t AccessorCount(const tinygltf::Model& model, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < model.accessors.size() ? model.accessors[index].count
                                                                                : 0;
}

// Vertices count once per primitive even when primitives share an accessor, since the reader
// copies them each time. Five strip or fan corners give 5 - 2 = 3 triangles; seven list corners
// give 7 / 3 = 2. Points and lines count nothing, as the reader drops them.
KMeshSize OfPrimitive(const tinygltf::Model& model, const tinygltf::Primitive& primitive) {
  const auto position = primitive.attributes.find("POSITION");
  if (position == primitive.attributes.end()) return {};
  const std::uint64_t vertices = AccessorCount(model, position->second);
  const std::uint64_t corners = primitive.indices >= 0 ? AccessorCount(model, primitive.indices) : vertices;
  const int mode = primitive.mode < 0 ? TINYGLTF_MODE_TRIANGLES : primitive.mode;
  std::uint64_t triangles = 0;
  if (mode == TINYGLTF_MODE_TRIANGLES)
    triangles = corners / 3;
  else if (mode == TINYGLTF_MODE_TRIANGLE_STRIP || mode == TINYGLTF_MODE_TRIANGLE_FAN)
    triangles = corners > 2 ? corners - 2 : 0;
  else
    return {};
  return {triangles, vertices};
}

KMeshSize OfMesh(const tinygltf::Model& model, int index) {
  KMeshSize size;
  if (index < 0 || static_cast<std::size_t>(index) >= model.meshes.size()) return size;
  for (const auto& primitive : model.meshes[index].primitives)
    size = Sum(size, OfPrimitive(model, primitive));
  return size;
}

}  // namespace

KMeshSize KMeshSize::OfGltf(const tinygltf::Model& model, const std::vector<int>& roots,
                            std::size_t maxDepth) {
  // Finished totals by node. If A lists B twice and B lists C twice, C's mesh counts four times
  // though C is walked once.
  std::vector<std::optional<KMeshSize>> subtree(model.nodes.size());
  std::vector<bool> onPath(model.nodes.size());
  std::function<KMeshSize(int, std::size_t)> count = [&](int index, std::size_t depth) -> KMeshSize {
    if (index < 0 || static_cast<std::size_t>(index) >= model.nodes.size() || onPath[index] ||
        depth > maxDepth)
      return {};
    if (subtree[index]) return *subtree[index];
    onPath[index] = true;
    const tinygltf::Node& node = model.nodes[index];
    KMeshSize size = OfMesh(model, node.mesh);
    for (int child : node.children) size = Sum(size, count(child, depth + 1));
    onPath[index] = false;
    subtree[index] = size;
    return size;
  };
  KMeshSize total;
  for (int root : roots) total = Sum(total, count(root, 1));
  if (roots.empty())
    for (std::size_t mesh = 0; mesh < model.meshes.size(); ++mesh)
      total = Sum(total, OfMesh(model, static_cast<int>(mesh)));
  return total;
}

// `f 1 2 3 4` adds 4 vertices and 4 - 2 = 2 triangles; corners are counted before equal ones are
// welded.
KMeshSize KMeshSize::OfObj(std::string_view text) {
  KMeshSize size;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == text.npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == line.npos || line[first] != 'f' || first + 1 >= line.size() ||
        (line[first + 1] != ' ' && line[first + 1] != '\t'))
      continue;
    std::uint64_t corners = 0;
    bool inWord = false;
    for (char c : line.substr(first + 1)) {
      const bool space = c == ' ' || c == '\t' || c == '\r';
      if (!space && !inWord) ++corners;
      inWord = !space;
    }
    size.vertices = Add(size.vertices, corners);
    if (corners > 2) size.triangles = Add(size.triangles, corners - 2);
  }
  return size;
}

// A size equal to a cap passes. The text is a clause without a full stop, which `KMeshFiles::Read`
// adds.
std::string KMeshSize::Refusal() const {
  if (triangles > kMaxTriangles)
    return "it would make " + std::to_string(triangles) + " triangles, more than the " +
           std::to_string(kMaxTriangles) + " a mesh may have";
  if (vertices > kMaxVertices)
    return "it would make " + std::to_string(vertices) + " vertices, more than the " +
           std::to_string(kMaxVertices) + " a mesh may have";
  return {};
}

}  // namespace Quorvel::Kiln
