// The web build's glTF and OBJ loaders, compiled from Debian's headers: the native build links the
// libraries Debian builds from them. glTF images are never decoded here (the preview takes its
// materials from the graph and hands tinygltf a loader that skips them), and glTF files are never
// written, so tinygltf's stb-based image functions are left out and refuse if ever reached.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_INCLUDE_STB_IMAGE
#define TINYGLTF_NO_INCLUDE_STB_IMAGE_WRITE
#include <tiny_gltf.h>
#define TINYOBJLOADER_IMPLEMENTATION
#include <tiny_obj_loader.h>

namespace tinygltf {

bool LoadImageData(Image*, const int, std::string* err, std::string*, int, int, const unsigned char*, int,
                   void*) {
  if (err) *err += "glTF images are not decoded in the web build.\n";
  return false;
}

bool WriteImageData(const std::string*, const std::string*, const Image*, bool, std::string*, void*) {
  return false;
}

}  // namespace tinygltf
