/*
 * Turns a mesh, its PNG images and a texture map into glTF 2.0 bytes. WriteGltf converts the
 * vertices into flat float arrays, which AddAccessor appends to one shared BufferBuilder, and then
 * writes JSON that refers to views, accessors and images by their index. The buffer's length and
 * view list are copied into the JSON, so each AddView call has to come before that. For a .glb,
 * Glb then packs the JSON and the buffer into one container.
 */
#include "GltfWriter.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/JsonFields.h"
#include "engine/Math.h"
#include "engine/gpu/Mesh.h"

namespace Quorvel::Kiln::Cli {

using Engine::Json::Value;

namespace {

constexpr int kFloat = 5126, kUnsignedInt = 5125;
constexpr int kArrayBuffer = 34962, kElementArrayBuffer = 34963;

/// The one buffer: each view starts on a 4-byte boundary, as accessors of floats need.
class BufferBuilder {
 public:
  // Copies the bytes and returns the new view's index. The offset is taken after the padding and
  // before the copy: with 10 bytes held, two zeros are added and the view starts at 12.
  // `byteLength` leaves the padding out.
  int AddView(const void* data, std::size_t size, int target) {
    while (bytes_.size() % 4) bytes_.push_back(0);
    Value view = {{"buffer", 0}, {"byteOffset", bytes_.size()}, {"byteLength", size}};
    // A target of 0 leaves the member out, as for embedded images, which are neither vertex nor
    // index data.
    if (target) view["target"] = target;
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
    views_.push_back(std::move(view));
    return static_cast<int>(views_.size() - 1);
  }
  std::vector<std::uint8_t>& Bytes() { return bytes_; }
  Value& Views() { return views_; }

 private:
  std::vector<std::uint8_t> bytes_;
  Value views_ = Value::array();
};

// `items` is a flat list of 4-byte components, so the element count comes from its bytes: 9 floats
// as VEC3 are 36 bytes, and 36 / (3 * 4) gives 3. Members of `extra` are merged in last and would
// replace those of the same name.
template <class T>
int AddAccessor(BufferBuilder& buffer, Value& accessors, const std::vector<T>& items, const char* type,
                int components, int componentType, int target, Value extra = Value::object()) {
  Value accessor = {{"bufferView", buffer.AddView(items.data(), items.size() * sizeof(T), target)},
                    {"componentType", componentType},
                    {"count", items.size() * sizeof(T) / (components * 4)},
                    {"type", type}};
  accessor.update(extra);
  accessors.push_back(std::move(accessor));
  return static_cast<int>(accessors.size() - 1);
}

// Writes the lowest byte first whatever the machine's byte order, as GLB requires: 0x46546C67
// becomes 67 6C 54 46.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

/// The GLB container: a 12-byte header, the JSON chunk padded with spaces, the buffer chunk
/// padded with zeros.
std::vector<std::uint8_t> Glb(std::string json, std::vector<std::uint8_t> bin) {
  while (json.size() % 4) json.push_back(' ');
  while (bin.size() % 4) bin.push_back(0);
  std::vector<std::uint8_t> out;
  PutU32(out, 0x46546C67);  // "glTF"
  PutU32(out, 2);
  // The total counts the file header, an 8-byte length and type for each chunk, and both padded
  // chunks, so the padding must be done by now. JSON of 24 bytes and a buffer of 36 give 12 + 8 +
  // 24 + 8 + 36 = 88.
  PutU32(out, static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
  PutU32(out, static_cast<std::uint32_t>(json.size()));
  PutU32(out, 0x4E4F534A);  // "JSON"
  out.insert(out.end(), json.begin(), json.end());
  PutU32(out, static_cast<std::uint32_t>(bin.size()));
  PutU32(out, 0x004E4942);  // "BIN"
  out.insert(out.end(), bin.begin(), bin.end());
  return out;
}

}  // namespace

// `asset.mesh` must not be null, and the mesh needs a normal, a tangent and a UV for each vertex,
// as one index reads all four.
GltfFiles WriteGltf(const GltfAsset& asset, bool binary, const std::string& bufferFileName) {
  const Engine::Mesh& mesh = *asset.mesh;
  const std::size_t count = mesh.VertexCount();
  // Into glTF's right-handed space: x mirrored, which turns the bitangent and the winding round.
  std::vector<float> positions, normals, tangents, uvs;
  // The first vertex replaces both starting values. `lowest()` is needed for `high`, since a
  // float's `min()` is a small positive number and would hide negative coordinates.
  Engine::Vector3 low(std::numeric_limits<float>::max()), high(std::numeric_limits<float>::lowest());
  for (std::size_t i = 0; i < count; ++i) {
    const Engine::Vector3 p(-mesh.Vertices()[i].x, mesh.Vertices()[i].y, mesh.Vertices()[i].z);
    low = glm::min(low, p);
    high = glm::max(high, p);
    positions.insert(positions.end(), {p.x, p.y, p.z});
    Engine::Vector3 n = mesh.Normals()[i];
    // Normalizing a zero vector would give NaN, so a missing normal becomes straight up.
    n = glm::length(n) > 0 ? glm::normalize(Engine::Vector3(-n.x, n.y, n.z)) : Engine::Vector3(0, 1, 0);
    normals.insert(normals.end(), {n.x, n.y, n.z});
    const Engine::Vector4 t4 = mesh.Tangents()[i];
    Engine::Vector3 t(-t4.x, t4.y, t4.z);
    // glTF wants a unit tangent across the normal.
    t -= n * glm::dot(n, t);
    // A tangent that is zero or parallel to the normal has nothing left after the projection. Any
    // direction across the normal will do, built from an axis that is not nearly parallel to it: a
    // normal of (0, 1, 0) takes the x axis and gives (0, 0, 1).
    if (glm::length(t) < 1e-6f)
      t = glm::cross(std::abs(n.y) < 0.99f ? Engine::Vector3(0, 1, 0) : Engine::Vector3(1, 0, 0), n);
    t = glm::normalize(t);
    // Mirroring reverses the handedness, so a negative w becomes 1 and any other, 0 included,
    // becomes -1.
    tangents.insert(tangents.end(), {t.x, t.y, t.z, t4.w < 0 ? 1.0f : -1.0f});
    uvs.insert(uvs.end(), {mesh.UVs()[i].x, 1 - mesh.UVs()[i].y});
  }
  std::vector<std::uint32_t> indices = mesh.Triangles();
  // Swapping two corners keeps the front faces in front after the mirroring: 0 1 2 becomes 0 2 1.
  // Writing the test as `i + 2 < size` avoids unsigned underflow on an empty list.
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) std::swap(indices[i + 1], indices[i + 2]);

  BufferBuilder buffer;
  Value accessors = Value::array();
  // glTF requires bounds on the position accessor, and they must be those of the mirrored values
  // actually stored.
  const int position = AddAccessor(buffer, accessors, positions, "VEC3", 3, kFloat, kArrayBuffer,
                                   {{"min", {low.x, low.y, low.z}}, {"max", {high.x, high.y, high.z}}});
  const int normal = AddAccessor(buffer, accessors, normals, "VEC3", 3, kFloat, kArrayBuffer);
  const int tangent = AddAccessor(buffer, accessors, tangents, "VEC4", 4, kFloat, kArrayBuffer);
  const int texCoord = AddAccessor(buffer, accessors, uvs, "VEC2", 2, kFloat, kArrayBuffer);
  const int index = AddAccessor(buffer, accessors, indices, "SCALAR", 1, kUnsignedInt, kElementArrayBuffer);

  Value images = Value::array();
  for (const GltfImage& image : asset.images) {
    if (binary)
      images.push_back(
          {{"bufferView", buffer.AddView(image.png.data(), image.png.size(), 0)}, {"mimeType", "image/png"}});
    else
      images.push_back({{"uri", image.fileName}});
  }
  Value textures = Value::array();
  // One texture per image at the same index, so the image indexes in `asset.textures` serve as
  // texture indexes too.
  for (std::size_t i = 0; i < asset.images.size(); ++i) textures.push_back({{"sampler", 0}, {"source", i}});

  Value material = {{"name", asset.name}};
  Value pbr = Value::object();
  // Returns a pointer because 0 is a valid index; null means the material lacks that texture.
  const auto texture = [&](const char* name) -> const int* {
    const auto it = asset.textures.find(name);
    return it == asset.textures.end() ? nullptr : &it->second;
  };
  if (const int* i = texture("baseColorTexture")) pbr["baseColorTexture"] = {{"index", *i}};
  if (const int* i = texture("metallicRoughnessTexture")) {
    pbr["metallicRoughnessTexture"] = {{"index", *i}};
  } else {
    // Both factors default to 1 in glTF, which would make an untextured material a fully rough
    // metal. With a texture those defaults pass its values through unchanged.
    pbr["metallicFactor"] = 0.0;
    pbr["roughnessFactor"] = 0.5;
  }
  material["pbrMetallicRoughness"] = pbr;
  if (const int* i = texture("normalTexture")) material["normalTexture"] = {{"index", *i}};
  if (const int* i = texture("occlusionTexture")) material["occlusionTexture"] = {{"index", *i}};
  if (const int* i = texture("emissiveTexture")) {
    material["emissiveTexture"] = {{"index", *i}};
    // The factor multiplies the texture and defaults to black, which would hide it.
    material["emissiveFactor"] = {1.0, 1.0, 1.0};
  }
  if (asset.blend) material["alphaMode"] = "BLEND";

  Value buffer0 = {{"byteLength", buffer.Bytes().size()}};
  // A .glb's buffer has no `uri`, which is how a reader knows to take the binary chunk.
  if (!binary) buffer0["uri"] = bufferFileName;
  // The JSON library reads a braced list of name and value pairs as an object, so an array holding
  // one object needs one more pair of braces.
  Value doc = {
      {"asset", {{"version", "2.0"}, {"generator", "kiln export"}}},
      {"scene", 0},
      {"scenes", {{{"nodes", {0}}}}},
      {"nodes", {{{"name", asset.name}, {"mesh", 0}}}},
      {"meshes",
       {{{"name", asset.name},
         {"primitives",
          {{{"attributes",
             {{"POSITION", position}, {"NORMAL", normal}, {"TANGENT", tangent}, {"TEXCOORD_0", texCoord}}},
            {"indices", index},
            {"material", 0}}}}}}},
      {"materials", {material}},
      {"accessors", accessors},
      {"bufferViews", buffer.Views()},
      {"buffers", {buffer0}},
  };
  // glTF does not allow empty arrays, so without images these members are left out altogether.
  if (!images.empty()) {
    // Repeat, as the textures tile; trilinear.
    doc["samplers"] = {{{"magFilter", 9729}, {"minFilter", 9987}, {"wrapS", 10497}, {"wrapT", 10497}}};
    doc["images"] = images;
    doc["textures"] = textures;
  }
  const std::string json = doc.dump(binary ? -1 : 1);
  if (binary) return {Glb(json, std::move(buffer.Bytes())), {}};
  return {std::vector<std::uint8_t>(json.begin(), json.end()), std::move(buffer.Bytes())};
}

}  // namespace Quorvel::Kiln::Cli
