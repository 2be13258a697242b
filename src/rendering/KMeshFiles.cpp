/*
 * Turns .gltf, .glb and .obj files into engine meshes. Bytes are read under a size cap, the
 * expanded mesh is bounded by `KMeshSize`, and the format's reader then fills a `MeshBuilder`,
 * mirrored into the engine's left-handed space; `Finish` derives absent normals and tangents and
 * makes the mesh. Helpers throw `MeshError`, which `Read` rewords with the file's name; `Load`
 * logs that and gives null, and `LoadResource` adds a cache that watches the file's write time.
 * The JSON codec stores a mesh as its name, which for these meshes is the file path.
 */
#include "rendering/KMeshFiles.h"

#include <tiny_gltf.h>
#include <tiny_obj_loader.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>

#include "engine/Exceptions.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/gpu/Mesh.h"
#include "rendering/KMeshBounds.h"

namespace Quorvel::Kiln {

namespace fs = std::filesystem;
using Engine::Vector2;
using Engine::Vector3;
using Engine::Vector4;

namespace {

/// Why a file cannot be read; `KMeshFiles::Read` adds the file's name.
struct MeshError {
  std::string reason;
};

std::string Lower(std::string s) {
  std::ranges::transform(s, s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Type and size are checked before anything is allocated or opened, so a directory or an oversized
// file fails early. An empty file yields an empty vector; one that shrinks after its size was
// taken fails as a short read.
std::vector<unsigned char> ReadBounded(const fs::path& file) {
  std::error_code error;
  const auto status = fs::status(file, error);
  if (error || !fs::exists(status)) throw MeshError{"there is no such file"};
  if (!fs::is_regular_file(status)) throw MeshError{"it is not a regular file"};
  const std::uintmax_t size = fs::file_size(file, error);
  if (error) throw MeshError{error.message()};
  if (size > KMeshFiles::kMaxFileBytes)
    throw MeshError{"it is larger than " + std::to_string(KMeshFiles::kMaxFileBytes >> 20) + " MiB"};
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  std::ifstream in(file, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    throw MeshError{"it cannot be read"};
  return bytes;
}

/// A mesh being assembled; per-vertex flags say which attributes still have to be derived.
struct MeshBuilder {
  std::vector<Vector3> positions, normals;
  std::vector<Vector2> uvs;
  std::vector<Vector4> tangents;
  std::vector<bool> hasNormal, hasTangent;
  std::vector<std::uint32_t> indices;

  // A null `n` or `t` stores zeros and leaves the flag false, which marks the attribute for
  // derivation. The returned index is the vertex's place in all the per-vertex arrays.
  std::uint32_t AddVertex(Vector3 p, const Vector3* n, Vector2 uv, const Vector4* t) {
    positions.push_back(p);
    normals.push_back(n ? *n : Vector3(0));
    hasNormal.push_back(n != nullptr);
    uvs.push_back(uv);
    tangents.push_back(t ? *t : Vector4(0));
    hasTangent.push_back(t != nullptr);
    return static_cast<std::uint32_t>(positions.size() - 1);
  }

  // Sums unnormalised face normals, so large faces weigh more: a right triangle with legs of 2
  // adds a vector of length 4, one with legs of 1 a vector of length 1. Supplied normals are kept,
  // though their faces still add to the sums.
  void DeriveNormals() {
    if (std::ranges::all_of(hasNormal, [](bool b) { return b; })) return;
    // Faces are summed by position, so vertices split at a texture seam get one normal and a
    // displaced surface stays closed there.
    struct Hash {
      // Equal keys must hash alike. Mirroring x turns 0 into -0, which compares equal to 0, and
      // `std::hash` gives both the same value.
      std::size_t operator()(const Vector3& v) const {
        const std::hash<float> h;
        return h(v.x) ^ (h(v.y) * 31) ^ (h(v.z) * 961);
      }
    };
    std::unordered_map<Vector3, Vector3, Hash> sums;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
      const Vector3 &a = positions[indices[i]], &b = positions[indices[i + 1]],
                    &c = positions[indices[i + 2]];
      // Its length is twice the area.
      const Vector3 faceNormal = glm::cross(b - a, c - a);
      for (int k = 0; k < 3; ++k) sums[positions[indices[i + k]]] += faceNormal;
    }
    for (std::size_t v = 0; v < positions.size(); ++v) {
      if (hasNormal[v]) continue;
      // A vertex that no face uses, or whose faces have no area or cancel out, has a zero sum;
      // normalising that would give NaN, so it gets the up direction.
      const Vector3 sum = sums[positions[v]];
      normals[v] = glm::length(sum) > 0 ? glm::normalize(sum) : Vector3(0, 1, 0);
    }
  }

  // Solves each triangle's edges for the directions in which u and v grow and sums them per
  // vertex. Needs the finished normals. For corners (0,0,0), (1,0,0), (0,1,0) with uvs (0,0),
  // (1,0), (0,1), det is 1, alongU is (1,0,0) and alongV is (0,1,0); with normal (0,0,1) the
  // tangent is (1,0,0) and w is 1.
  void DeriveTangents() {
    if (std::ranges::all_of(hasTangent, [](bool b) { return b; })) return;
    std::vector<Vector3> du(positions.size()), dv(positions.size());
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
      const std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
      const Vector3 e1 = positions[b] - positions[a], e2 = positions[c] - positions[a];
      const Vector2 t1 = uvs[b] - uvs[a], t2 = uvs[c] - uvs[a];
      const float det = t1.x * t2.y - t2.x * t1.y;
      // Texture coordinates that fall on one point or line have no unique solution, and the
      // division would blow up.
      if (std::abs(det) < 1e-12f) continue;
      const Vector3 alongU = (e1 * t2.y - e2 * t1.y) / det;
      const Vector3 alongV = (e2 * t1.x - e1 * t2.x) / det;
      for (std::uint32_t v : {a, b, c}) {
        du[v] += alongU;
        dv[v] += alongV;
      }
    }
    for (std::size_t v = 0; v < positions.size(); ++v) {
      if (hasTangent[v]) continue;
      const Vector3 n = normals[v];
      Vector3 t = du[v] - n * glm::dot(n, du[v]);
      // A normal close to the y axis is crossed with x instead, because a cross product with a
      // near-parallel axis shrinks towards zero: (0,1,0) gives (0,0,1).
      if (glm::length(t) < 1e-12f) {
        // No texture mapping here: any direction across the normal will do.
        t = glm::cross(std::abs(n.y) < 0.99f ? Vector3(0, 1, 0) : Vector3(1, 0, 0), n);
      }
      t = glm::normalize(t);
      // The bitangent is cross(n, t) * w, so w is -1 where v grows against that cross product, as
      // on a mirrored picture. A zero sum gives 1.
      const float w = glm::dot(glm::cross(n, t), dv[v]) < 0 ? -1.0f : 1.0f;
      tangents[v] = Vector4(t, w);
    }
  }

  // Normals come before tangents, which are built across them. The path becomes the mesh's name,
  // and the JSON codec writes that name, so changing it here changes what a saved mesh is found
  // by.
  std::shared_ptr<Engine::Mesh> Finish(const fs::path& file) {
    if (indices.empty()) throw MeshError{"it holds no triangles"};
    DeriveNormals();
    DeriveTangents();
    auto mesh = std::make_shared<Engine::Mesh>();
    mesh->SetVertices(positions);
    mesh->SetNormals(normals);
    mesh->SetUVs(uvs);
    mesh->SetTangents(tangents);
    mesh->SetTriangles(indices);
    mesh->SetName(file.string());
    return mesh;
  }
};

// --- glTF ---
// The engine's space is left-handed (x right, y up, z forward), files are right-handed: mirroring x
// maps one onto the other. Either way a front face's corners a, b, c have cross(b - a, c - a)
// pointing out of the surface, so a mirrored face has its winding turned.

/// The bytes of an accessor, checked to lie inside its buffer view and buffer.
struct AccessorBytes {
  // Points into the model's own buffer, view and accessor offsets included, so it is valid only
  // while the model is alive and unchanged.
  const unsigned char* base;
  std::size_t stride;
  std::size_t count;
  int componentType;
  int componentBytes;
  bool normalized;
};

AccessorBytes Locate(const tinygltf::Model& model, int index, int components) {
  if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size())
    throw MeshError{"an accessor index is out of range"};
  const tinygltf::Accessor& accessor = model.accessors[index];
  const std::string name = "accessor " + std::to_string(index);
  if (accessor.sparse.isSparse) throw MeshError{"sparse accessors are not supported"};
  if (tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(accessor.type)) != components)
    throw MeshError{name + " has the wrong type"};
  if (accessor.bufferView < 0 || static_cast<std::size_t>(accessor.bufferView) >= model.bufferViews.size())
    throw MeshError{name + " has no buffer view"};
  const tinygltf::BufferView& view = model.bufferViews[accessor.bufferView];
  if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size())
    throw MeshError{"a buffer view names no buffer"};
  const std::vector<unsigned char>& data = model.buffers[view.buffer].data;
  const int componentBytes =
      tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(accessor.componentType));
  if (componentBytes <= 0) throw MeshError{name + " has an unknown component type"};
  const std::size_t elementBytes = static_cast<std::size_t>(componentBytes) * components;
  const std::size_t stride = view.byteStride ? view.byteStride : elementBytes;
  const std::size_t count = accessor.count;
  if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset)
    throw MeshError{"a buffer view reaches past the end of its buffer"};
  // With a 36-byte view, no offset and 12-byte elements at stride 12, count - 1 may be at most (36
  // - 12) / 12 = 2, so three elements fit. The order of the tests matters: earlier ones keep the
  // later subtractions from wrapping and the divisor above zero. The result also bounds what
  // `ReadFloats` allocates by the size of the buffer.
  if (count > 0) {
    // The last element ends at byteOffset + (count - 1) * stride + elementBytes, within the view.
    if (stride < elementBytes || accessor.byteOffset > view.byteLength ||
        view.byteLength - accessor.byteOffset < elementBytes ||
        count - 1 > (view.byteLength - accessor.byteOffset - elementBytes) / stride)
      throw MeshError{name + " reaches past the end of its buffer view"};
  }
  return {data.data() + view.byteOffset + accessor.byteOffset,
          stride,
          count,
          accessor.componentType,
          componentBytes,
          accessor.normalized};
}

// Copies the bytes, as an accessor's values need not be aligned for `T` and reading through a cast
// pointer would be undefined.
template <class T>
T Load(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

/// The values of an accessor as floats, `components` per element; normalised integers are scaled
/// as glTF defines them.
std::vector<float> ReadFloats(const tinygltf::Model& model, int index, int components) {
  const AccessorBytes a = Locate(model, index, components);
  std::vector<float> values(a.count * components);
  for (std::size_t e = 0; e < a.count; ++e) {
    for (int c = 0; c < components; ++c) {
      const unsigned char* p = a.base + e * a.stride + static_cast<std::size_t>(c) * a.componentBytes;
      float v;
      // Signed types divide by their largest positive value, so the lowest one falls just under -1
      // and is clamped: -128 / 127 is about -1.008. Without `normalized`, integers keep their
      // value: 200 becomes 200.0, not 200 / 255.
      switch (a.componentType) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT:
          v = Load<float>(p);
          break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
          v = a.normalized ? *p / 255.0f : *p;
          break;
        case TINYGLTF_COMPONENT_TYPE_BYTE:
          v = a.normalized ? std::max(Load<std::int8_t>(p) / 127.0f, -1.0f) : Load<std::int8_t>(p);
          break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
          v = a.normalized ? Load<std::uint16_t>(p) / 65535.0f : Load<std::uint16_t>(p);
          break;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
          v = a.normalized ? std::max(Load<std::int16_t>(p) / 32767.0f, -1.0f) : Load<std::int16_t>(p);
          break;
        default:
          throw MeshError{"accessor " + std::to_string(index) + " has an unsupported component type"};
      }
      values[e * components + c] = v;
    }
  }
  return values;
}

/// The primitive's indices, or 0..vertexCount-1 when it has none.
std::vector<std::uint32_t> ReadIndices(const tinygltf::Model& model, int index, std::size_t vertexCount) {
  std::vector<std::uint32_t> result;
  if (index < 0) {
    result.resize(vertexCount);
    for (std::size_t i = 0; i < vertexCount; ++i) result[i] = static_cast<std::uint32_t>(i);
    return result;
  }
  const AccessorBytes a = Locate(model, index, 1);
  result.resize(a.count);
  for (std::size_t e = 0; e < a.count; ++e) {
    const unsigned char* p = a.base + e * a.stride;
    switch (a.componentType) {
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        result[e] = *p;
        break;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        result[e] = Load<std::uint16_t>(p);
        break;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        result[e] = Load<std::uint32_t>(p);
        break;
      default:
        throw MeshError{"the indices are not unsigned integers"};
    }
    // The builder looks vertices up by index without checking, so an index out of range has to
    // stop the read here.
    if (result[e] >= vertexCount) throw MeshError{"an index names no vertex"};
  }
  return result;
}

// A full matrix wins over the separate parts. glTF and glm both store columns first, so its 16
// numbers are copied straight. Otherwise each part is multiplied on at the right, which makes
// scale act first, then rotation, then translation; absent parts are left out.
Engine::Matrix4x4 NodeMatrix(const tinygltf::Node& node) {
  if (node.matrix.size() == 16) {
    Engine::Matrix4x4 m;
    for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(node.matrix[i]);
    return m;
  }
  Engine::Matrix4x4 m(1);
  if (node.translation.size() == 3)
    m = glm::translate(m, Vector3(node.translation[0], node.translation[1], node.translation[2]));
  // glTF keeps a quaternion as x, y, z, w, while this constructor takes w first.
  if (node.rotation.size() == 4)
    m *=
        glm::mat4_cast(glm::quat(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                                 static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2])));
  if (node.scale.size() == 3) m = glm::scale(m, Vector3(node.scale[0], node.scale[1], node.scale[2]));
  return m;
}

// Appends one primitive, transformed by the node's world matrix `m`: vertices first, then the
// triangles that refer to them. Each call adds its own copies, so a mesh used by two nodes appears
// twice.
void AddPrimitive(const tinygltf::Model& model, const tinygltf::Primitive& primitive,
                  const Engine::Matrix4x4& m, MeshBuilder& out) {
  const int mode = primitive.mode < 0 ? TINYGLTF_MODE_TRIANGLES : primitive.mode;
  if (mode != TINYGLTF_MODE_TRIANGLES && mode != TINYGLTF_MODE_TRIANGLE_STRIP &&
      mode != TINYGLTF_MODE_TRIANGLE_FAN)
    return;  // points and lines have no surface to preview
  auto attribute = [&](const char* name) {
    auto it = primitive.attributes.find(name);
    return it == primitive.attributes.end() ? -1 : it->second;
  };
  const int positionIndex = attribute("POSITION");
  if (positionIndex < 0) throw MeshError{"a primitive has no positions"};
  const std::vector<float> p = ReadFloats(model, positionIndex, 3);
  const std::size_t count = p.size() / 3;
  // Gives an empty vector for an absent attribute, which the `empty()` tests below rely on. A
  // present one needs an element for every position, since the vertex loop reads them all at the
  // same i.
  auto optional = [&](const char* name, int components) {
    const int index = attribute(name);
    std::vector<float> values = index < 0 ? std::vector<float>() : ReadFloats(model, index, components);
    if (index >= 0 && values.size() != count * components)
      throw MeshError{std::string("the ") + name + " values do not match the positions in number"};
    return values;
  };
  const std::vector<float> n = optional("NORMAL", 3), uv = optional("TEXCOORD_0", 2),
                           t = optional("TANGENT", 4);

  // Into the engine's space: glTF's right-handed coordinates mirrored in x.
  const Engine::Matrix4x4 toEngine = glm::scale(Engine::Matrix4x4(1), Vector3(-1, 1, 1)) * m;
  // Normals go through the inverse transpose to stay perpendicular under uneven scale: where x is
  // stretched by 2, a normal's x part is halved. A determinant of zero leads to NaN, and such
  // normals are derived instead.
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(toEngine)));
  // True for an ordinary node, because `toEngine` includes the mirroring in x: the identity gives
  // a determinant of -1. A node that itself scales by -1 on one axis gives +1, and its winding
  // stays.
  const bool mirrored = glm::determinant(glm::mat3(toEngine)) < 0;
  const auto first = static_cast<std::uint32_t>(out.positions.size());
  for (std::size_t i = 0; i < count; ++i) {
    const Vector3 position = Vector3(toEngine * Vector4(p[3 * i], p[3 * i + 1], p[3 * i + 2], 1));
    Vector3 normal;
    if (!n.empty()) normal = glm::normalize(normalMatrix * Vector3(n[3 * i], n[3 * i + 1], n[3 * i + 2]));
    Vector4 tangent;
    if (!t.empty()) {
      // A mirroring transform turns the bitangent cross(normal, tangent) around; w turns it back.
      const float w = (t[4 * i + 3] < 0) != mirrored ? -1.0f : 1.0f;
      // Tangents lie in the surface, so they take the plain matrix where normals take the inverse
      // transpose.
      tangent =
          Vector4(glm::normalize(glm::mat3(toEngine) * Vector3(t[4 * i], t[4 * i + 1], t[4 * i + 2])), w);
    }
    // glTF counts v from the top of a picture; the engine from the bottom.
    const Vector2 texCoord = uv.empty() ? Vector2(0) : Vector2(uv[2 * i], 1 - uv[2 * i + 1]);
    // Normalising a zero vector yields NaN in each component, so looking at x is enough to find
    // it; such a normal or tangent is passed as null and derived later.
    out.AddVertex(position, n.empty() || !std::isfinite(normal.x) ? nullptr : &normal, texCoord,
                  t.empty() || !std::isfinite(tangent.x) ? nullptr : &tangent);
  }
  const std::vector<std::uint32_t> idx = ReadIndices(model, primitive.indices, count);
  auto triangle = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    // A mirroring transform turns the faces inside out unless their winding turns with it.
    if (mirrored) std::swap(b, c);
    out.indices.insert(out.indices.end(), {first + a, first + b, first + c});
  };
  if (mode == TINYGLTF_MODE_TRIANGLES) {
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3) triangle(idx[i], idx[i + 1], idx[i + 2]);
  } else if (mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
    // Odd strip triangles swap their first two corners to keep one winding: indices 0, 1, 2, 3
    // give (0, 1, 2) and (2, 1, 3).
    for (std::size_t i = 0; i + 2 < idx.size(); ++i)
      i % 2 ? triangle(idx[i + 1], idx[i], idx[i + 2]) : triangle(idx[i], idx[i + 1], idx[i + 2]);
  } else {
    for (std::size_t i = 1; i + 1 < idx.size(); ++i) triangle(idx[0], idx[i], idx[i + 1]);
  }
}

// Counted with the root as level 1, both in `visit` and in `KMeshSize::OfGltf`. The two have to
// share the limit, or the size check could leave out nodes that are then expanded.
constexpr std::size_t kMaxNodeDepth = 256;

struct GltfFolder {
  fs::path root;
};

bool GltfFileExists(const std::string& path, void*) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

std::string GltfExpand(const std::string& path, void*) { return path; }

// Buffers are read only from the glTF file's own folder and below, within the size limit.
bool GltfReadFile(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
  const auto& folder = static_cast<const GltfFolder*>(user)->root;
  std::error_code error;
  // Resolves `..` and symbolic links first, so the comparison sees where the path really leads. It
  // goes by whole path parts: for the folder /m/a, /m/a/x.bin matches, while /m/ab/x.bin and
  // /m/a/../x.bin do not.
  const fs::path real = fs::weakly_canonical(path, error);
  const bool inside =
      !error && std::mismatch(folder.begin(), folder.end(), real.begin(), real.end()).first == folder.end();
  if (!inside) {
    if (err) *err += "'" + path + "' lies outside the mesh file's folder\n";
    return false;
  }
  try {
    *out = ReadBounded(real);
    return true;
  } catch (const MeshError& e) {
    if (err) *err += "'" + path + "': " + e.reason + "\n";
    return false;
  }
}

bool GltfRefuseWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err += "writing is not allowed\n";
  return false;
}

// Images belong to materials, which the preview takes from the graph instead.
bool GltfSkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*,
                   int, void*) {
  return true;
}

// Parses the bytes, picks the root nodes, checks the expanded size, and only then walks the nodes
// into the builder. The callbacks get `folder` by address, so it has to outlive the loading.
std::shared_ptr<Engine::Mesh> ReadGltf(const fs::path& file, const std::vector<unsigned char>& bytes,
                                       bool binary) {
  GltfFolder folder;
  std::error_code error;
  folder.root = fs::canonical(file, error).parent_path();
  if (error) throw MeshError{error.message()};
  tinygltf::TinyGLTF loader;
  loader.SetFsCallbacks({&GltfFileExists, &GltfExpand, &GltfReadFile, &GltfRefuseWrite, &folder});
  loader.SetImageLoader(&GltfSkipImage, nullptr);
  tinygltf::Model model;
  std::string err, warn;
  const bool ok =
      binary ? loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(),
                                           static_cast<unsigned>(bytes.size()), folder.root.string())
             : loader.LoadASCIIFromString(&model, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                          static_cast<unsigned>(bytes.size()), folder.root.string());
  if (!ok) {
    while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
    const auto line = err.find('\n');
    throw MeshError{err.empty() ? "it is not a glTF 2.0 file" : err.substr(0, line)};
  }

  MeshBuilder builder;
  // Holds the nodes from the root down to the current one, not all that were seen: a node listed
  // under two parents is added twice, while one that turns up below itself is a cycle. `visit`
  // therefore erases its index on the way out.
  std::set<int> onPath;
  std::function<void(int, const Engine::Matrix4x4&)> visit = [&](int index, const Engine::Matrix4x4& parent) {
    if (index < 0 || static_cast<std::size_t>(index) >= model.nodes.size())
      throw MeshError{"a node index is out of range"};
    if (!onPath.insert(index).second) throw MeshError{"its nodes form a cycle"};
    // Each level of nodes is a level of recursion here: a file must not be able to exhaust the stack.
    if (onPath.size() > kMaxNodeDepth)
      throw MeshError{"its nodes nest deeper than " + std::to_string(kMaxNodeDepth)};
    const tinygltf::Node& node = model.nodes[index];
    const Engine::Matrix4x4 m = parent * NodeMatrix(node);
    if (node.mesh >= 0) {
      if (static_cast<std::size_t>(node.mesh) >= model.meshes.size())
        throw MeshError{"a mesh index is out of range"};
      for (const auto& primitive : model.meshes[node.mesh].primitives)
        AddPrimitive(model, primitive, m, builder);
    }
    for (int child : node.children) visit(child, m);
    onPath.erase(index);
  };
  std::vector<int> roots;
  if (!model.scenes.empty()) {
    const int scene = model.defaultScene >= 0 && model.defaultScene < static_cast<int>(model.scenes.size())
                          ? model.defaultScene
                          : 0;
    roots = model.scenes[scene].nodes;
  } else if (!model.nodes.empty()) {
    // Without scenes, the roots are the nodes that no node lists as a child.
    std::vector<bool> isChild(model.nodes.size());
    for (const auto& node : model.nodes)
      for (int child : node.children)
        if (child >= 0 && static_cast<std::size_t>(child) < isChild.size()) isChild[child] = true;
    for (std::size_t i = 0; i < model.nodes.size(); ++i)
      if (!isChild[i]) roots.push_back(static_cast<int>(i));
  }
  // Has to come before the walk: a chain of 31 nodes, each listing the next twice, would add the
  // last one 2^30 times, about a billion, while counting visits each node once.
  if (const std::string refusal = KMeshSize::OfGltf(model, roots, kMaxNodeDepth).Refusal(); !refusal.empty())
    throw MeshError{refusal};
  // With nothing to walk, every mesh in the file is added once, untransformed; `OfGltf` counts the
  // same way.
  if (roots.empty()) {
    for (const auto& mesh : model.meshes)
      for (const auto& primitive : mesh.primitives)
        AddPrimitive(model, primitive, Engine::Matrix4x4(1), builder);
  }
  for (int root : roots) visit(root, Engine::Matrix4x4(1));
  return builder.Finish(file);
}

// --- OBJ ---
// OBJ, like glTF, is right-handed: mirrored in x, with each face's winding turned.

/// Gives every face of `mesh` texture coordinates projected from the side of the mesh's bounding
/// cube that its normal points to most, one picture a side. Corners shared by faces that take
/// different sides are split, so each side's picture stays whole; the normals, summed by
/// position, still join them.
void ProjectBoxTexCoords(MeshBuilder& mesh) {
  Vector3 low(std::numeric_limits<float>::max()), high(std::numeric_limits<float>::lowest());
  for (const Vector3& p : mesh.positions) {
    low = glm::min(low, p);
    high = glm::max(high, p);
  }
  const Vector3 extent = high - low;
  // One divisor for all axes keeps the picture's proportions: a box of 4 x 2 x 1 uses 4, so its y
  // runs from 0 to 0.5. The lower limit keeps a mesh shrunk to one point from dividing by zero.
  const float side = std::max({extent.x, extent.y, extent.z, 1e-12f});
  // -1 means no face has claimed the vertex yet. Covering the original vertices is enough, because
  // a copy is written only into the triangle at hand and no later triangle refers to it.
  std::vector<int> firstSide(mesh.positions.size(), -1);
  std::map<std::pair<std::uint32_t, int>, std::uint32_t> split;
  for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const Vector3 &a = mesh.positions[mesh.indices[i]], &b = mesh.positions[mesh.indices[i + 1]],
                  &c = mesh.positions[mesh.indices[i + 2]];
    // Taken before the corners are handled: `AddVertex` may move the positions, and a, b and c
    // would then refer to freed memory.
    const Vector3 n = glm::cross(b - a, c - a);
    const Vector3 m = glm::abs(n);
    // Sides numbered +x, -x, +y, -y, +z, -z; each is seen unmirrored from outside.
    const int axis = m.x >= m.y && m.x >= m.z ? 0 : m.y >= m.z ? 1 : 2;
    // A normal of (0.2, 0, -0.9) is longest on z, axis 2, and negative there, giving 2 * 2 + 1 =
    // 5, the -z side. A face without area falls to +x.
    const int sideIndex = 2 * axis + (n[axis] < 0 ? 1 : 0);
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t v = mesh.indices[i + k];
      const Vector3 q = (mesh.positions[v] - low) / side;
      const Vector2 uv =
          std::array<Vector2, 6>{Vector2(1 - q.z, q.y), Vector2(q.z, q.y), Vector2(q.x, 1 - q.z),
                                 Vector2(q.x, q.z),     Vector2(q.x, q.y), Vector2(1 - q.x, q.y)}[sideIndex];
      // The first side to reach a vertex keeps it, and each further side gets one copy. A cube
      // corner shared by three sides thus ends up as the original and two copies.
      if (firstSide[v] < 0) firstSide[v] = sideIndex;
      std::uint32_t corner = v;
      if (firstSide[v] != sideIndex) {
        auto [it, added] = split.try_emplace({v, sideIndex}, 0);
        if (added) {
          const Vector3 p = mesh.positions[v], n = mesh.normals[v];
          it->second = mesh.AddVertex(p, mesh.hasNormal[v] ? &n : nullptr, uv, nullptr);
        }
        corner = it->second;
      }
      mesh.uvs[corner] = uv;
      mesh.indices[i + k] = corner;
    }
  }
}

std::shared_ptr<Engine::Mesh> ReadObj(const fs::path& file, const std::vector<unsigned char>& bytes,
                                      std::vector<std::string>& warnings) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (const std::string refusal = KMeshSize::OfObj(text).Refusal(); !refusal.empty())
    throw MeshError{refusal};
  tinyobj::ObjReaderConfig config;
  config.triangulate = true;
  config.vertex_color = false;
  tinyobj::ObjReader reader;
  // Material libraries are not read: parsing from memory with an empty one keeps the reader away
  // from whatever paths the file names.
  if (!reader.ParseFromString(std::string(bytes.begin(), bytes.end()), std::string(), config)) {
    std::string err = reader.Error();
    while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
    throw MeshError{err.empty() ? "it is not an OBJ file" : err.substr(0, err.find('\n'))};
  }
  const tinyobj::attrib_t& attrib = reader.GetAttrib();
  MeshBuilder builder;
  // Corners that agree in position, normal and texture coordinate indices become one vertex; a
  // difference in any of them keeps them apart, as at a texture seam.
  std::map<std::tuple<int, int, int>, std::uint32_t> welded;
  auto vertex = [&](const tinyobj::index_t& i) -> std::uint32_t {
    const auto key = std::make_tuple(i.vertex_index, i.normal_index, i.texcoord_index);
    if (auto it = welded.find(key); it != welded.end()) return it->second;
    if (i.vertex_index < 0 || 3 * static_cast<std::size_t>(i.vertex_index) + 2 >= attrib.vertices.size())
      throw MeshError{"a face names no vertex"};
    const Vector3 p(-attrib.vertices[3 * i.vertex_index], attrib.vertices[3 * i.vertex_index + 1],
                    attrib.vertices[3 * i.vertex_index + 2]);
    Vector3 n;
    const bool hasNormal =
        i.normal_index >= 0 && 3 * static_cast<std::size_t>(i.normal_index) + 2 < attrib.normals.size();
    if (hasNormal) {
      n = Vector3(-attrib.normals[3 * i.normal_index], attrib.normals[3 * i.normal_index + 1],
                  attrib.normals[3 * i.normal_index + 2]);
      // A zero normal cannot be normalised; it stays zero here and is passed as null below, so
      // that it is derived.
      if (glm::length(n) > 0) n = glm::normalize(n);
    }
    Vector2 uv(0);
    if (i.texcoord_index >= 0 && 2 * static_cast<std::size_t>(i.texcoord_index) + 1 < attrib.texcoords.size())
      uv = Vector2(attrib.texcoords[2 * i.texcoord_index], attrib.texcoords[2 * i.texcoord_index + 1]);
    const std::uint32_t index =
        builder.AddVertex(p, hasNormal && glm::length(n) > 0 ? &n : nullptr, uv, nullptr);
    welded.emplace(key, index);
    return index;
  };
  for (const auto& shape : reader.GetShapes()) {
    const auto& mesh = shape.mesh;
    std::size_t offset = 0;
    for (unsigned char faceSize : mesh.num_face_vertices) {
      if (offset + faceSize > mesh.indices.size()) throw MeshError{"a face is cut short"};
      // Corner order 0, 2, 1 turns the winding to match the mirrored x. Faces with another number
      // of corners add nothing, but the offset still moves past them.
      if (faceSize == 3)
        for (std::size_t k : {0, 2, 1}) builder.indices.push_back(vertex(mesh.indices[offset + k]));
      offset += faceSize;
    }
  }
  // Has to run before `Finish`, as the split corners still need normals and tangents. Applies when
  // the file has no texture coordinates at all; a single corner without them keeps (0, 0).
  if (attrib.texcoords.empty() && !builder.indices.empty()) {
    ProjectBoxTexCoords(builder);
    warnings.push_back("the mesh file '" + file.string() +
                       "' has no texture coordinates; they are projected onto it from the sides of its box.");
  }
  if (attrib.normals.empty() && !builder.indices.empty())
    warnings.push_back("the mesh file '" + file.string() +
                       "' has no normals; they are averaged from the faces around each corner.");
  return builder.Finish(file);
}

struct CachedMesh {
  fs::file_time_type time;
  std::shared_ptr<Engine::Mesh> mesh;
};

std::map<fs::path, CachedMesh>& Cache() {
  static std::map<fs::path, CachedMesh> cache;
  return cache;
}

}  // namespace

const std::vector<std::string>& KMeshFiles::Extensions() {
  // Lower case and without dots. `Read` repeats the list with dots, so a new format has to be
  // added in both.
  static const std::vector<std::string> extensions{"gltf", "glb", "obj"};
  return extensions;
}

std::shared_ptr<Engine::Mesh> KMeshFiles::Read(const fs::path& file, std::vector<std::string>* warnings) {
  try {
    const std::string extension = Lower(file.extension().string());
    if (extension != ".gltf" && extension != ".glb" && extension != ".obj")
      throw MeshError{"only .gltf, .glb and .obj files are read"};
    const std::vector<unsigned char> bytes = ReadBounded(file);
    if (extension != ".obj") return ReadGltf(file, bytes, extension == ".glb");
    // Collected apart, so that a failed read leaves the caller's list as it was.
    std::vector<std::string> made;
    auto mesh = ReadObj(file, bytes, made);
    if (warnings)
      warnings->insert(warnings->end(), made.begin(), made.end());
    else
      for (const std::string& line : made) Engine::Debug::Log(line);
    return mesh;
  } catch (const MeshError& e) {
    // The reason may already end in a full stop, as a library's message can; it is removed because
    // one is added below.
    std::string reason = e.reason;
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
    throw Engine::Exception("Cannot read the mesh file '" + file.string() + "': " + reason + ".");
  } catch (const std::bad_alloc&) {
    throw Engine::Exception("Cannot read the mesh file '" + file.string() + "': it is too large.");
  } catch (const Engine::InvalidOperationException& e) {
    throw Engine::Exception("Cannot read the mesh file '" + file.string() + "': " + e.what());
  }
}

// Turns `Engine::Exception` into a log entry and null; other exceptions pass through. Notes about
// derived data go to the log too, as no list is given.
std::shared_ptr<Engine::Mesh> KMeshFiles::Load(const fs::path& file) {
  try {
    return Read(file);
  } catch (const Engine::Exception& e) {
    Engine::Debug::LogError(e.what());
    return nullptr;
  }
}

// Gives null when no resource is found. A mesh is reused while it is alive and the file's write
// time is unchanged; after a change a new one is loaded, and holders of the old pointer keep the
// old mesh.
std::shared_ptr<Engine::Mesh> KMeshFiles::LoadResource(std::string_view path) {
  const auto file = Engine::Resources::Find(path, Extensions());
  if (!file) return nullptr;
  std::error_code error;
  const auto time = fs::last_write_time(*file, error);
  auto& cached = Cache()[*file];
  if (Engine::Object::IsAlive(cached.mesh) && cached.time == time) return cached.mesh;
  cached = {time, Load(*file)};
  return cached.mesh;
}

}  // namespace Quorvel::Kiln

namespace Engine::Json {

// Stores the name alone, never the geometry. A null or unnamed mesh becomes null, so a mesh built
// in memory without a name is not restored.
void Codec<std::shared_ptr<Engine::Mesh>>::Write(Value& out, const std::shared_ptr<Engine::Mesh>& mesh) {
  if (mesh && !mesh->Name().empty())
    out = mesh->Name();
  else
    out = nullptr;
}

// A file that `Load` cannot read leaves `mesh` null with the reason logged, instead of failing the
// whole document. Each call reads the file anew, as the cache belongs to `LoadResource`.
void Codec<std::shared_ptr<Engine::Mesh>>::Read(const Value& in, std::shared_ptr<Engine::Mesh>& mesh) {
  if (in.is_null()) return void(mesh = nullptr);
  if (!in.is_string()) ShapeError("a mesh file path or null", in);
  mesh = Quorvel::Kiln::KMeshFiles::Load(in.get<std::string>());
}

}  // namespace Engine::Json
