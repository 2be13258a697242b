#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Engine {
class Mesh;
}  // namespace Engine

namespace Quorvel::Kiln::Cli {

/// A PNG picture a glTF material uses: its file name beside the .gltf, and its bytes (embedded in
/// a .glb).
struct GltfImage {
  std::string fileName;
  std::vector<std::uint8_t> png;
};

/// A glTF 2.0 asset of one mesh with one metallic-roughness material, as `WriteGltf` gives it.
struct GltfFiles {
  /// The .gltf's JSON text, or the whole .glb.
  std::vector<std::uint8_t> main;
  /// The .gltf's buffer file (empty for a .glb, which holds it).
  std::vector<std::uint8_t> buffer;
};

/// What goes into the asset: `textures` maps the material's textures (baseColorTexture,
/// metallicRoughnessTexture, occlusionTexture, normalTexture, emissiveTexture) to indexes of
/// `images`; `blend` makes the material's alpha blend.
struct GltfAsset {
  std::string name;
  const Engine::Mesh* mesh = nullptr;
  std::vector<GltfImage> images;
  std::map<std::string, int> textures;
  bool blend = false;
};

/// The asset as a .gltf whose buffer is the file `bufferFileName` beside it and whose images are
/// their files, or as a .glb holding everything when `binary`. The mesh is turned from the
/// engine's space into glTF's (x mirrored, v from the top) with its normals, tangents and texture
/// coordinates; a material without a metallic-roughness texture is a half-rough dielectric.
GltfFiles WriteGltf(const GltfAsset& asset, bool binary, const std::string& bufferFileName);

}  // namespace Quorvel::Kiln::Cli
