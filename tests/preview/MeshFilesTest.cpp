/*
 * Checks how preview meshes are obtained: the built-in ones by type, and custom ones read from OBJ
 * and glTF files, either fixtures or files written on the spot. Meshes that load go through
 * ExpectPreviewMesh, which tests the attributes and the facing of the triangles, and then through
 * checks particular to their source. Files that cannot be read go through KMeshFiles::Load, which
 * must return null and log a single error. The last test takes a mesh through its JSON form, which
 * holds a path and not the geometry.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "assets/Support.h"
#include "engine/FileSystem.h"
#include "engine/Log.h"
#include "engine/gpu/Mesh.h"
#include "rendering/KMeshBounds.h"
#include "rendering/KMeshFiles.h"
#include "rendering/KPremitives.h"

namespace {

namespace fs = std::filesystem;
using namespace Quorvel::Kiln;
using Engine::Vector2;
using Engine::Vector3;

// Fixtures are found from the source directory the build defines, so the tests do not depend on
// the working directory.
const fs::path kFixtures = fs::path(KILN_SOURCE_DIR) / "tests/preview/fixtures";

/// Checks what every preview mesh must have: one normal, tangent and uv per vertex, unit normals,
/// tangents across them, and front faces (cross(b - a, c - a)) on the side the normals face.
void ExpectPreviewMesh(const Engine::Mesh& mesh) {
  const auto& p = mesh.Vertices();
  // A fatal assertion leaves this function but not the test that called it. The size checks have
  // to come before the loop, which indexes the attribute arrays by vertex number.
  ASSERT_GT(mesh.IndexCount(), 0u);
  ASSERT_EQ(mesh.Normals().size(), p.size());
  ASSERT_EQ(mesh.Tangents().size(), p.size());
  ASSERT_EQ(mesh.UVs().size(), p.size());
  for (std::size_t v = 0; v < p.size(); ++v) {
    EXPECT_NEAR(glm::length(mesh.Normals()[v]), 1, 1e-4f) << "vertex " << v;
    EXPECT_NEAR(glm::dot(Vector3(mesh.Tangents()[v]), mesh.Normals()[v]), 0, 1e-4f) << "vertex " << v;
    // The sign in w selects the side of the bitangent, so any other magnitude would also scale it.
    EXPECT_EQ(std::abs(mesh.Tangents()[v].w), 1.0f);
  }
  const auto& idx = mesh.Triangles();
  for (std::size_t i = 0; i < idx.size(); i += 3) {
    const Vector3 face = glm::cross(p[idx[i + 1]] - p[idx[i]], p[idx[i + 2]] - p[idx[i]]);
    // Its cross product is zero, so the strict comparison below would reject it although it has no
    // side to face.
    if (face == Vector3(0)) continue;  // a triangle of no area (some spheres have them at their poles)
    // The sum is not normalised because the check below uses the sign alone.
    const Vector3 normals = mesh.Normals()[idx[i]] + mesh.Normals()[idx[i + 1]] + mesh.Normals()[idx[i + 2]];
    EXPECT_GT(glm::dot(face, normals), 0) << "triangle " << i / 3 << " faces inwards";
  }
}

TEST(PreviewMeshes, EveryBuiltInMeshLoadsWithItsAttributesFacingOut) {
  for (auto type :
       {KPremitives::KMeshType::Plane, KPremitives::KMeshType::Cube, KPremitives::KMeshType::Sphere,
        KPremitives::KMeshType::Cylinder, KPremitives::KMeshType::Torus}) {
    SCOPED_TRACE(std::string(KPremitives::Name(type)));
    // Created anew for each type, so an error is reported under the mesh that caused it.
    Engine::LogCapture log;
    const auto mesh = KPremitives::Get(type);
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(log.Errors().empty());
    ExpectPreviewMesh(*mesh);
    // The bitangent cross(normal, tangent) * w runs up the picture: v grows along it.
    const auto& idx = mesh->Triangles();
    // One triangle stands for the mesh here. It must cover some area in texture space, or the
    // division below would be by zero.
    const Vector3 e1 = mesh->Vertices()[idx[1]] - mesh->Vertices()[idx[0]];
    const Vector3 e2 = mesh->Vertices()[idx[2]] - mesh->Vertices()[idx[0]];
    const Vector2 t1 = mesh->UVs()[idx[1]] - mesh->UVs()[idx[0]],
                  t2 = mesh->UVs()[idx[2]] - mesh->UVs()[idx[0]];
    // The two edges are combinations of the directions of u and v, and this solves them for v.
    // With t1 = (1, 0) and t2 = (0, 1) it reduces to e2, the edge along which v rises.
    const Vector3 alongV = (e2 * t1.x - e1 * t2.x) / (t1.x * t2.y - t2.x * t1.y);
    const auto& t = mesh->Tangents()[idx[0]];
    EXPECT_GT(glm::dot(glm::cross(mesh->Normals()[idx[0]], Vector3(t)) * t.w, alongV), 0);
  }
  // Asked again, the loader hands out the same mesh.
  EXPECT_EQ(KPremitives::Get(KPremitives::KMeshType::Sphere),
            KPremitives::Get(KPremitives::KMeshType::Sphere));
  // The number 9 is none of the types listed above; asking for it gives null and does not fail.
  EXPECT_EQ(KPremitives::Get(static_cast<KPremitives::KMeshType>(9)), nullptr);
}

TEST(PreviewMeshes, ObjWithoutNormalsGetsThemDerivedInTheEngineSpace) {
  const auto mesh = KMeshFiles::Read(kFixtures / "quad.obj");
  ExpectPreviewMesh(*mesh);
  EXPECT_EQ(mesh->IndexCount(), 6u);
  // Counter-clockwise seen from +y in the file's right-handed space: facing up, x mirrored.
  for (const Vector3& n : mesh->Normals()) EXPECT_NEAR(n.y, 1, 1e-6f);
  // The file's +x is the engine's -x, so a vertex at x = 1 is looked for at -1. Mirroring one axis
  // also reverses the winding, which is why the facing is checked too.
  EXPECT_NE(std::ranges::find(mesh->Vertices(), Vector3(-1, 0, 0)), mesh->Vertices().end());
  // u runs along the file's +x, which the engine has as -x.
  EXPECT_NEAR(mesh->Tangents()[0].x, -1, 1e-6f);
  // The name is the full path, the same string that the JSON test at the end expects to find
  // stored.
  EXPECT_EQ(mesh->Name(), (kFixtures / "quad.obj").string());
}

TEST(PreviewMeshes, ObjWithoutTextureCoordinatesOrNormalsIsBoxMappedWithWarnings) {
  std::vector<std::string> warnings;
  const auto mesh = KMeshFiles::Read(kFixtures / "bare-cube.obj", &warnings);
  ExpectPreviewMesh(*mesh);
  // Fatal, because the next lines index both entries.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_THAT(warnings[0], ::testing::HasSubstr("has no texture coordinates"));
  EXPECT_THAT(warnings[1], ::testing::HasSubstr("has no normals"));
  // Every face shows a whole picture: its corners span the unit square, so no face samples one
  // texel, and each side's triangles share its corners' coordinates.
  const auto& uvs = mesh->UVs();
  const auto idx = mesh->Triangles();
  // Six sides of two triangles with three corners each.
  ASSERT_EQ(idx.size(), 36u);
  for (std::size_t i = 0; i < idx.size(); i += 3) {
    const Engine::Vector2 a = uvs[idx[i]], b = uvs[idx[i + 1]], c = uvs[idx[i + 2]];
    // Half the size of the cross product of two edges. Corners (0, 0), (1, 0) and (1, 1) give 0.5,
    // half the unit square, while a triangle squeezed onto a line or a point would give 0.
    const float area = std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    EXPECT_NEAR(area, 0.5f, 1e-5f) << "triangle " << i / 3;
    for (const auto& uv : {a, b, c}) {
      EXPECT_TRUE(uv.x == 0 || uv.x == 1) << uv.x;
      EXPECT_TRUE(uv.y == 0 || uv.y == 1) << uv.y;
    }
  }
  // The corners are split by side but keep one normal a position, so displacement stays closed.
  EXPECT_EQ(mesh->VertexCount(), 24u);
  for (std::size_t v = 0; v < mesh->VertexCount(); ++v) {
    // A corner's normal has to point along the cube's diagonal. The normal of a single side would
    // reach only about 0.577 here, so 0.9 tells shared normals from flat ones.
    EXPECT_GT(glm::dot(mesh->Normals()[v], glm::normalize(mesh->Vertices()[v])), 0.9f);
    for (std::size_t w = 0; w < v; ++w)
      if (mesh->Vertices()[w] == mesh->Vertices()[v]) EXPECT_EQ(mesh->Normals()[w], mesh->Normals()[v]);
  }

  // Without a place to say them, the warnings go to the information log.
  Engine::LogCapture log;
  KMeshFiles::Read(kFixtures / "bare-cube.obj");
  // Counts entries of any level, so the two warnings must be all that is logged.
  EXPECT_EQ(log.Entries().size(), 2u);
}

TEST(PreviewMeshes, GltfNodesPlaceTheirMeshesAndMirroringKeepsFacesOutward) {
  // The buffer holds 36 bytes of positions, twelve for each of three vertices, and from offset 36
  // six bytes of indices, two for each. There are no normals or texture coordinates, so those have
  // to be derived.
  const std::string buffer =
      R"("buffers":[{"byteLength":44,"uri":"data:application/octet-stream;base64,)"
      R"(AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAAAAABAAIAAAA="}],)"
      R"("bufferViews":[{"buffer":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":6}],)"
      R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},)"
      R"({"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)";
  KilnTest::TempDir dir;
  // A negative scale on one axis mirrors the triangle and reverses its winding. Unless the reader
  // allows for that, the faces end up turned away from the normals.
  for (const char* scale : {"[2,2,2]", "[-2,2,2]"}) {
    SCOPED_TRACE(scale);
    const fs::path file = dir.Path() / "triangle.gltf";
    // The parent moves by 5 in z and its child, which holds the mesh, scales by 2, so the vertices
    // come out right only if both transforms are combined, the child's first.
    Engine::File::WriteAllText(
        file, R"({"asset":{"version":"2.0"},)" + buffer +
                  R"("scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"children":[1],"translation":[0,0,5]},)"
                  R"({"mesh":0,"scale":)" +
                  scale + "}]}");
    const auto mesh = KMeshFiles::Read(file);
    ExpectPreviewMesh(*mesh);
    const float sx = scale[1] == '-' ? -2.0f : 2.0f;
    const auto& p = mesh->Vertices();
    // The node's scale and the engine's mirrored x both apply: a scale of 2 puts the vertex at x =
    // -2, and -2 puts it at x = 2. The z of 5 keeps its sign.
    EXPECT_NE(std::ranges::find(p, Vector3(-sx, 0, 5)), p.end());
    EXPECT_NE(std::ranges::find(p, Vector3(0, 2, 5)), p.end());
  }
}

TEST(PreviewMeshes, BinaryGltf) {
  const auto mesh = KMeshFiles::Read(kFixtures / "triangle.glb");
  ExpectPreviewMesh(*mesh);
  EXPECT_EQ(mesh->IndexCount(), 3u);
  // Without normals or texture coordinates: the face's normal, here the file's +z.
  EXPECT_NEAR(mesh->Normals()[0].z, 1, 1e-6f);
}

TEST(PreviewMeshes, BrokenMeshFilesAreAbsentWithOneErrorLine) {
  KilnTest::TempDir dir;
  Engine::File::WriteAllText(dir.Path() / "note.txt", "not a mesh");
  Engine::File::WriteAllText(dir.Path() / "not-json.gltf", "{{{{");
  // The name has an accepted extension, so the refusal has to come from its being a directory.
  fs::create_directory(dir.Path() / "folder.obj");
  std::string nodes;
  // Node i has node i + 1 as its child, and the empty node added below closes the chain at index
  // 5000. Following it without a limit could exhaust the stack.
  for (int i = 0; i < 5000; ++i)
    nodes += (i ? "," : "") + std::string(R"({"children":[)") + std::to_string(i + 1) + "]}";
  Engine::File::WriteAllText(
      dir.Path() / "deep.gltf",
      R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],"nodes":[)" + nodes + R"(,{}]})");
  // Expansion bombs: each node lists the next one 16 times, so 8 levels stand for 16^8 instances of
  // one triangle; and one OBJ face of more corners than a mesh may have triangles.
  std::string fanOut;
  // 16 to the power 8 is 4294967296, exactly 2 to the power 32, so a 32-bit counter would wrap to
  // 0 and let the file through. The total must be refused before any instance is built.
  for (int level = 0; level < 8; ++level) {
    fanOut += R"({"children":[)";
    for (int i = 0; i < 16; ++i) fanOut += (i ? "," : "") + std::to_string(level + 1);
    fanOut += "]},";
  }
  Engine::File::WriteAllText(
      dir.Path() / "instances.gltf",
      R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":36,"uri":"data:application/octet-stream;base64,)"
      R"(AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"}],"bufferViews":[{"buffer":0,"byteLength":36}],)"
      R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],"scenes":[{"nodes":[0]}],"nodes":[)" +
          fanOut + R"({"mesh":0}]})");
  std::string corners = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf";
  // A face of n corners makes n - 2 triangles, so three corners more than the limit go over it by
  // a single triangle.
  for (std::uint64_t i = 0; i < KMeshSize::kMaxTriangles + 3; ++i) corners += i % 2 ? " 2" : " 3";
  Engine::File::WriteAllText(dir.Path() / "corners.obj", corners + "\n");
  // Indices whose three-float offsets overflow an int.
  Engine::File::WriteAllText(dir.Path() / "huge-index.obj",
                             "v 0 0 0\nv 1 0 0\nvn 0 0 1\nvt 0 0\nf 1/1680523261/1680523261 2 1680523261\n");
  const struct {
    fs::path file;
    const char* reason;
  } cases[] = {
      {dir.Path() / "missing.obj", "there is no such file"},
      {dir.Path() / "folder.obj", "not a regular file"},
      {dir.Path() / "note.txt", "only .gltf, .glb and .obj"},
      {dir.Path() / "not-json.gltf", ""},
      {kFixtures / "truncated.gltf", ""},
      {kFixtures / "truncated.glb", ""},
      {kFixtures / "escaping-buffer.gltf", "outside the mesh file's folder"},
      {kFixtures / "overlong-accessor.gltf", "reaches past the end"},
      {kFixtures / "bad-index.obj", ""},
      {kFixtures / "empty.obj", "holds no triangles"},
      {dir.Path() / "deep.gltf", "nest deeper than"},
      {dir.Path() / "instances.gltf", "it would make 4294967296 triangles, more than the 2097152"},
      {dir.Path() / "huge-index.obj", "a face names no vertex"},
      {dir.Path() / "corners.obj", "triangles, more than the 2097152 a mesh may have"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.string());
    Engine::LogCapture log;
    // Load reports failure as null and a log line, so a caller has no exception to handle.
    EXPECT_EQ(KMeshFiles::Load(c.file), nullptr);
    // Fatal, since the first entry is read next; more than one line for the same file is also a
    // failure.
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("Cannot read the mesh file '" + c.file.string() + "': "),
              std::string::npos)
        << log.Errors()[0];
    EXPECT_NE(log.Errors()[0].find(c.reason), std::string::npos) << log.Errors()[0];
  }
}

TEST(PreviewMeshes, StoredCustomMeshIsItsFilePath) {
  const std::shared_ptr<Engine::Mesh> mesh = KMeshFiles::Read(kFixtures / "quad.obj");
  Engine::Json::Value stored;
  Engine::Json::Codec<std::shared_ptr<Engine::Mesh>>::Write(stored, mesh);
  // The geometry is not stored, so the mesh can be restored only while the file is still at that
  // path.
  EXPECT_EQ(stored, (kFixtures / "quad.obj").string());
  std::shared_ptr<Engine::Mesh> read;
  Engine::Json::Codec<std::shared_ptr<Engine::Mesh>>::Read(stored, read);
  ASSERT_NE(read, nullptr);
  // The contents are compared, not the pointers, so it does not matter whether a mesh is read anew
  // or shared.
  EXPECT_EQ(read->Vertices(), mesh->Vertices());

  Engine::LogCapture log;
  // The variable still holds the mesh read above; a failed read has to reset it to null and not
  // leave the old mesh in place.
  Engine::Json::Codec<std::shared_ptr<Engine::Mesh>>::Read(Engine::Json::Value("/no/such/mesh.obj"), read);
  EXPECT_EQ(read, nullptr);
  EXPECT_EQ(log.Errors().size(), 1u);
}

}  // namespace
