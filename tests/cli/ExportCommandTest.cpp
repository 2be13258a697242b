/*
 * Exports small graphs of flat colors through `kiln export` and reads the written files back. Each
 * graph is built in memory from a table of map usage to color, stored in the test's folder and run
 * through the command, so an expected channel value follows directly from the table. The tests
 * cover the channel packing of the built-in profiles, the glTF and GLB files with their mesh and
 * material, and the listing of profiles together with the errors. They reuse one output folder and
 * clear it between runs, because some checks are that a file is absent.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <map>

#include "CliTestSupport.h"
#include "ExportProfiles.h"
#include "KilnCli.h"
#include "engine/Exceptions.h"
#include "engine/gpu/Mesh.h"
#include "rendering/KMeshFiles.h"
#include "rendering/KPremitives.h"

namespace Quorvel::Kiln::Cli::Testing {
namespace {

namespace fs = std::filesystem;
using Engine::Json::Value;
using Rgba = std::array<float, 4>;

const fs::path kSource = KILN_SOURCE_DIR;

/// A graph of one Solid Color into an Output per usage (numbers as stored).
Value MaterialGraph(const std::map<int, Rgba>& maps) {
  // The maps come in ascending order of usage, which fixes the numbering: with albedo (1) and
  // roughness (4), albedo gets n = 10 and roughness n = 11.
  std::vector<Value> nodes, edges;
  int i = 0;
  for (const auto& [usage, rgba] : maps) {
    // Starting at 10 keeps the number two digits long, which fills the last group of each id to
    // its 12 digits. That holds for up to 90 maps.
    const std::string n = std::to_string(10 + i++);
    const std::string solid = "00000000-0000-4000-8000-0000000000" + n;
    // The digit before n is 0 for the color node, 1 for the Output and 2 for the edge, so the
    // three ids of one map never collide.
    const std::string output = "00000000-0000-4000-8000-0000000001" + n;
    const Value color = {{"value", {{"r", rgba[0]}, {"g", rgba[1]}, {"b", rgba[2]}, {"a", rgba[3]}}}};
    nodes.push_back(NodeElement("KSolidColorNode", NodeJson(solid, {{"color", color}})));
    // The Output's id is only \"map\" and the number. The exporter therefore has to find a map by
    // its usage, not by its name.
    nodes.push_back(NodeElement("KOutputNode", NodeJson(output, {{"outputId", {{"value", "map" + n}}},
                                                                 {"usage", {{"value", usage}}}})));
    edges.push_back(EdgeElement("00000000-0000-4000-8000-0000000002" + n, solid, 0, output, 0));
  }
  return GraphDocument(nodes, edges, 8, 8);
}

// These must match the usage numbers in stored graph files, since MaterialGraph writes them out
// unchanged.
constexpr int kAlbedo = 1, kNormal = 3, kRoughness = 4, kMetallic = 5, kOcclusion = 6, kEmission = 7,
              kOpacity = 8;

// Puts the graph and the output folder in front of the options, so a test names only what differs.
// The files land in dir / "out", which the tests clear themselves.
class ExportCommand : public CliTest {
 protected:
  CliResult Export(const fs::path& graph, std::vector<std::string> options = {}) {
    std::vector<std::string> args = {"export", graph.string(), "-o", (dir / "out").string()};
    args.insert(args.end(), options.begin(), options.end());
    return RunKiln(args);
  }
};

// Each profile's files hold the channels its table names, a missing map packed as its neutral value,
// and a file none of whose maps the graph has is not written.
TEST_F(ExportCommand, EveryProfilePacksItsChannelsWithNeutralValuesForMissingMaps) {
  // One value stands for a picture of a single channel, four values for an RGBA picture.
  struct File {
    const char* name;
    std::vector<float> channels;  // empty: not written
  };
  struct Case {
    const char* profile;
    int graph;
    std::vector<File> files;
  };
  // Graph 0 has no metallic, emission or opacity; graph 1 no occlusion, normal or albedo.
  const std::map<int, Rgba> graphs[] = {
      {{kAlbedo, {0.8f, 0.4f, 0.2f, 1}},
       {kRoughness, {0.3f, 0.3f, 0.3f, 1}},
       {kOcclusion, {0.6f, 0.6f, 0.6f, 1}},
       {kNormal, {0.5f, 0.25f, 1, 1}}},
      {{kMetallic, {0.9f, 0.9f, 0.9f, 1}},
       {kRoughness, {0.3f, 0.3f, 0.3f, 1}},
       {kEmission, {0.1f, 0.7f, 0.2f, 1}},
       {kOpacity, {0.4f, 0.4f, 0.4f, 1}}},
  };
  // Inverted channels show as 1 minus the input: Unreal's normal green is 1 - 0.25 = 0.75, and the
  // alpha of Unity's mask map is 1 - 0.3 = 0.7 from roughness. The neutral values are 1 for
  // occlusion and opacity, 0 for metallic and 0.5 gray for albedo. Graph 1 still gets a glTF base
  // color because its opacity goes into the alpha, giving 0.5, 0.5, 0.5, 0.4.
  const Case cases[] = {
      {"gltf",
       0,
       {{"g_baseColor.png", {0.8f, 0.4f, 0.2f, 1}},
        {"g_occlusionRoughnessMetallic.png", {0.6f, 0.3f, 0, 1}},
        {"g_normal.png", {0.5f, 0.25f, 1, 1}},
        {"g_emissive.png", {}}}},
      {"gltf",
       1,
       {{"g_baseColor.png", {0.5f, 0.5f, 0.5f, 0.4f}},
        {"g_occlusionRoughnessMetallic.png", {1, 0.3f, 0.9f, 1}},
        {"g_normal.png", {}},
        {"g_emissive.png", {0.1f, 0.7f, 0.2f, 1}}}},
      {"unreal",
       0,
       {{"T_g_BC.png", {0.8f, 0.4f, 0.2f, 1}},
        {"T_g_ORM.png", {0.6f, 0.3f, 0, 1}},
        {"T_g_N.png", {0.5f, 0.75f, 1, 1}},
        {"T_g_E.png", {}},
        {"T_g_Opacity.png", {}}}},
      {"unreal", 1, {{"T_g_ORM.png", {1, 0.3f, 0.9f, 1}}, {"T_g_Opacity.png", {0.4f}}, {"T_g_N.png", {}}}},
      {"unity",
       0,
       {{"g_BaseMap.png", {0.8f, 0.4f, 0.2f, 1}},
        {"g_MaskMap.png", {0, 0.6f, 1, 0.7f}},
        {"g_Normal.png", {0.5f, 0.25f, 1, 1}},
        {"g_Emission.png", {}}}},
      {"unity", 1, {{"g_MaskMap.png", {0.9f, 1, 1, 0.7f}}, {"g_Emission.png", {0.1f, 0.7f, 0.2f, 1}}}},
      {"godot",
       0,
       {{"g_albedo.png", {0.8f, 0.4f, 0.2f, 1}},
        {"g_orm.png", {0.6f, 0.3f, 0, 1}},
        {"g_normal.png", {0.5f, 0.25f, 1, 1}},
        {"g_emission.png", {}}}},
      {"godot", 1, {{"g_orm.png", {1, 0.3f, 0.9f, 1}}, {"g_albedo.png", {0.5f, 0.5f, 0.5f, 0.4f}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.profile) + " of graph " + std::to_string(c.graph));
    // Graph 0 writes g_normal.png for glTF and graph 1 must not. Without the removal the file of
    // the earlier case would still be there.
    fs::remove_all(dir / "out");
    const auto graph = WriteGraph("g.kiln", MaterialGraph(graphs[c.graph]));
    const auto result = Export(graph, {"--profile", c.profile});
    ASSERT_EQ(result.status, kSuccess) << result.err;
    for (const File& file : c.files) {
      SCOPED_TRACE(file.name);
      if (file.channels.empty()) {
        EXPECT_FALSE(fs::exists(dir / "out" / file.name));
        continue;
      }
      const ImageFile image = ReadImage(dir / "out" / file.name);
      // The channel count is part of the pixel index below, so a wrong count must stop the test
      // here.
      ASSERT_EQ(image.channels, file.channels.size() == 1 ? 1 : 4);
      EXPECT_EQ(image.width, 8);
      // The sample is column 5 of row 3, pixel 3 * 8 + 5 = 29, which starts at value 116 in an
      // RGBA picture. The maps are flat, so one pixel stands for the picture, and 1/255 allows one
      // step of 8-bit rounding.
      for (std::size_t ch = 0; ch < file.channels.size(); ++ch)
        EXPECT_NEAR(image.pixels[(3 * 8 + 5) * image.channels + ch], file.channels[ch], 1.0f / 255) << ch;
    }
  }
}

// The files are loaded twice: by tinygltf, to check them as glTF independently of this program's
// reader, and by KMeshFiles, to check that the mesh survives the round trip.
TEST_F(ExportCommand, GltfAndGlbLoadBackWithTheMaterialTheMeshAndThePictures) {
  const auto graph = WriteGraph("g.kiln", MaterialGraph({{kAlbedo, {0.8f, 0.4f, 0.2f, 1}},
                                                         {kRoughness, {0.3f, 0.3f, 0.3f, 1}},
                                                         {kOcclusion, {0.6f, 0.6f, 0.6f, 1}},
                                                         {kNormal, {0.5f, 0.5f, 1, 1}}}));
  for (const char* form : {"--gltf", "--glb"}) {
    SCOPED_TRACE(form);
    // Both forms write to the same folder, so the second must not find the first one's files.
    fs::remove_all(dir / "out");
    const auto result = Export(graph, {form, "--mesh", "sphere"});
    ASSERT_EQ(result.status, kSuccess) << result.err;
    const bool binary = std::string(form) == "--glb";
    const fs::path file = dir / "out" / (binary ? "g.glb" : "g.gltf");
    EXPECT_THAT(result.out, ::testing::HasSubstr(file.string() + "\n"));

    tinygltf::Model model;
    tinygltf::TinyGLTF loader;
    std::string error, warning;
    const bool loaded = binary ? loader.LoadBinaryFromFile(&model, &error, &warning, file.string())
                               : loader.LoadASCIIFromFile(&model, &error, &warning, file.string());
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(warning, "");
    ASSERT_EQ(model.materials.size(), 1u);
    const tinygltf::Material& material = model.materials[0];
    // A material names a texture and the texture names its image, so two lookups are needed. An
    // index of -1 for a missing texture makes at() throw instead of reading out of bounds.
    const auto picture = [&](int textureIndex) -> const tinygltf::Image& {
      return model.images.at(model.textures.at(textureIndex).source);
    };
    EXPECT_EQ(picture(material.pbrMetallicRoughness.baseColorTexture.index).component, 4);
    // One packed picture serves both uses, so both must name the same texture.
    EXPECT_EQ(material.pbrMetallicRoughness.metallicRoughnessTexture.index, material.occlusionTexture.index);
    EXPECT_GE(material.normalTexture.index, 0);
    // The graph has no emission map, and -1 is tinygltf's value for no texture.
    EXPECT_EQ(material.emissiveTexture.index, -1);
    // The packed picture: occlusion red, roughness green, no metal blue.
    const tinygltf::Image& orm = picture(material.occlusionTexture.index);
    ASSERT_EQ(orm.width, 8);
    // The loader gives bytes: 0.6 * 255 is 153, and 0.3 * 255 is 76.5, which may round either way,
    // hence the tolerance of 1.
    EXPECT_NEAR(orm.image[0], 0.6 * 255, 1);
    EXPECT_NEAR(orm.image[1], 0.3 * 255, 1);
    EXPECT_EQ(orm.image[2], 0);
    // Only the .gltf form is checked for a picture file beside it, with the uri taken relative to
    // the output folder.
    if (!binary) EXPECT_TRUE(fs::exists(dir / "out" / model.images[0].uri));
    ASSERT_EQ(model.meshes.size(), 1u);
    EXPECT_TRUE(model.meshes[0].primitives[0].attributes.contains("TANGENT"));

    // Read back as a preview mesh, it is the mesh that was exported, in the engine's space.
    const auto sphere = KPremitives::Get(KPremitives::KMeshType::Sphere);
    const auto back = KMeshFiles::Read(file);
    // The vertex loop indexes both meshes by the sphere's count, so the counts must agree first.
    ASSERT_EQ(back->VertexCount(), sphere->VertexCount());
    // Every seventh vertex is enough of a sample here; the triangles are compared in full below.
    for (std::size_t v = 0; v < sphere->VertexCount(); v += 7) {
      EXPECT_NEAR(glm::distance(back->Vertices()[v], sphere->Vertices()[v]), 0, 1e-6f) << v;
      EXPECT_NEAR(glm::distance(back->UVs()[v], sphere->UVs()[v]), 0, 1e-6f) << v;
      EXPECT_GT(glm::dot(back->Normals()[v], sphere->Normals()[v]), 0.999f) << v;
      // The w of a tangent is the sign of the bitangent, so it is compared exactly while the
      // directions get a tolerance.
      EXPECT_EQ(back->Tangents()[v].w, sphere->Tangents()[v].w) << v;
    }
    EXPECT_EQ(back->Triangles(), sphere->Triangles());
  }
}

TEST_F(ExportCommand, ListsProfilesAndRefusesWhatItCannotDo) {
  const auto list = RunKiln({"export", "--list-profiles"});
  ASSERT_EQ(list.status, kSuccess) << list.err;
  // The line break put before both the output and the name ties the match to the start of a line,
  // the first line included.
  for (const char* name : {"gltf (glTF)  ", "godot  ", "unity  ", "unreal  "})
    EXPECT_THAT("\n" + list.out, ::testing::HasSubstr(std::string("\n") + name)) << list.out;

  // A profile of the user's beside the built-in ones, found through --resources.
  fs::create_directories(dir / "res/Kiln/Profiles");
  // The smallest profile that shows a difference: one channel, inverted, so a roughness of 0.3
  // must come out as 0.7 in g_r.png.
  WriteFile(
      dir / "res/Kiln/Profiles/mine.json",
      R"({"title": "Mine", "files": [{"name": "{graph}_r", "channels": [{"from": "roughness", "invert": true}]}]})");
  const auto mine = RunKiln({"export", "--list-profiles", "--resources", (dir / "res").string()});
  EXPECT_THAT(mine.out, ::testing::HasSubstr("mine  Mine"));
  const auto graph = WriteGraph("g.kiln", MaterialGraph({{kRoughness, {0.3f, 0.3f, 0.3f, 1}}}));
  const auto packed = Export(graph, {"--profile", "mine", "--resources", (dir / "res").string()});
  ASSERT_EQ(packed.status, kSuccess) << packed.err;
  EXPECT_NEAR(ReadImage(dir / "out/g_r.png").pixels[0], 0.7f, 1.0f / 255);

  struct Bad {
    std::vector<std::string> args;
    int status;
    const char* error;
  };
  // Each of these profiles has one mistake: a name that leaves the output folder, a count of two
  // channels, and a usage that does not exist.
  WriteFile(dir / "escape.json", R"({"files": [{"name": "../up", "channels": ["roughness"]}]})");
  WriteFile(dir / "two.json", R"({"files": [{"name": "x", "channels": ["roughness", "metallic"]}]})");
  WriteFile(dir / "unknown.json", R"({"files": [{"name": "x", "channels": ["shininess"]}]})");
  // The only Output has usage 0, which the default profile takes for none of its maps, so the
  // export at the end has nothing to write.
  const auto none = WriteGraph("none.kiln", MaterialGraph({{0, {1, 1, 1, 1}}}));
  // A mistake in the options themselves gives kUsage, while a profile that is not found or cannot
  // be used gives kFailure.
  const Bad bad[] = {
      {{"--profile", "nope"},
       kFailure,
       "there is no export profile 'nope'; there are gltf, godot, unity, unreal"},
      {{"--profile", "unreal", "--gltf"}, kUsage, "names no glTF material textures"},
      {{"--profile", (dir / "escape.json").string()}, kFailure, "is not a plain file name"},
      {{"--profile", (dir / "two.json").string()}, kFailure, "a file has 1, 3 or 4 channels"},
      {{"--profile", (dir / "unknown.json").string()}, kFailure, "'shininess' is not a usage of a map"},
      {{"--gltf", "--glb"}, kUsage, "excludes"},
      {{"--set", "Nothing.x=1"}, kUsage, "Nothing"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(::testing::PrintToString(b.args));
    // The export with the profile \"mine\" above left a g_r.png here, which would make the check
    // for its absence fail.
    fs::remove_all(dir / "out");
    const auto result = Export(graph, b.args);
    EXPECT_EQ(result.status, b.status) << result.err;
    EXPECT_THAT(result.err, ::testing::HasSubstr(b.error));
    EXPECT_FALSE(fs::exists(dir / "out" / "g_r.png"));
  }
  const auto empty = Export(none);
  EXPECT_EQ(empty.status, kFailure);
  EXPECT_THAT(empty.err, ::testing::HasSubstr("nothing to export"));
}

}  // namespace
}  // namespace Quorvel::Kiln::Cli::Testing
