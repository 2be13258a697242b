/*
 * Checks how the preview's settings limit, derive, store and bind their values. The table-driven
 * test applies setters or drags to a fresh settings object and reads the result back through its
 * getters, including the camera pose and the chosen mesh. The storage test writes the defaults to
 * JSON and reads an edited record back in. The fixture tests run Setup against a material filled
 * with marker values beforehand, so that a property left alone, one cleared and one newly bound
 * can be told apart. Where a graph has to supply textures, it is executed before its output maps
 * are collected.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "engine/JsonFields.h"
#include "engine/gpu/Material.h"
#include "engine/gpu/Mesh.h"
#include "engine/gpu/Shader.h"
#include "gpu/GpuTestSupport.h"
#include "nodes/KOutputMaps.h"
#include "nodes/NodeTestSupport.h"
#include "nodes/outputs/KOutputNode.h"
#include "rendering/KPremitives.h"
#include "rendering/KView3DEnvironmentSettings.h"

namespace {

using namespace Quorvel::Kiln;
using Engine::Vector3;
using Settings = KView3DEnvironmentSettings;
using Const = KView3DEnvironmentSettings::KConst;

// Compares by the length of the difference, so the tolerance bounds the distance between the two
// vectors and not each component; a distance equal to it still matches.
MATCHER_P2(NearVector, expected, tolerance, "") { return glm::length(arg - expected) <= tolerance; }

// One row of the table: `act` changes the settings, and `expect` sees them only as const, so a
// check can't alter what it checks.
struct EdgeCase {
  const char* name;
  std::function<void(Settings&)> act;
  std::function<void(const Settings&)> expect;
};

TEST(View3DEnvironmentSettings, EdgeCases) {
  const EdgeCase cases[] = {
      {"tessellation 0 stores 1", [](Settings& s) { s.SetTessellationLevel(0); },
       [](const Settings& s) { EXPECT_EQ(s.TessellationLevel(), 1); }},
      {"tessellation 100 stores 64", [](Settings& s) { s.SetTessellationLevel(100); },
       [](const Settings& s) { EXPECT_EQ(s.TessellationLevel(), 64); }},
      {"displacement 1.7 stores 1", [](Settings& s) { s.SetDisplacementStrength(1.7f); },
       [](const Settings& s) { EXPECT_EQ(s.DisplacementStrength(), 1.0f); }},
      {"displacement -0.1 stores 0", [](Settings& s) { s.SetDisplacementStrength(-0.1f); },
       [](const Settings& s) { EXPECT_EQ(s.DisplacementStrength(), 0.0f); }},
      {"intensity -2 stores 0",
       [](Settings& s) {
         // `auto` makes a copy of the light, so the change reaches the settings only when it is
         // handed back with SetLight0.
         auto light = s.Light0();
         light.SetIntensity(-2);
         s.SetLight0(light);
       },
       [](const Settings& s) { EXPECT_EQ(s.Light0().Intensity(), 0.0f); }},
      {"direction zero stays zero",
       [](Settings& s) {
         auto light = s.Light1();
         light.SetDirection({0, 0, 0});
         s.SetLight1(light);
       },
       [](const Settings& s) { EXPECT_EQ(s.Light1().Direction(), Vector3(0)); }},
      {"direction of length 0.00001 is zero",
       [](Settings& s) {
         // Too short to normalise reliably: it is stored as zero instead of being stretched to (1,
         // 0, 0).
         auto light = s.Light1();
         light.SetDirection({0.00001f, 0, 0});
         s.SetLight1(light);
       },
       [](const Settings& s) { EXPECT_EQ(s.Light1().Direction(), Vector3(0)); }},
      {"direction (0, 3, 4) stores (0, 0.6, 0.8)",
       [](Settings& s) {
         // The length is 5, so normalising gives 0 / 5, 3 / 5 and 4 / 5.
         auto light = s.Light0();
         light.SetDirection({0, 3, 4});
         s.SetLight0(light);
       },
       [](const Settings& s) {
         EXPECT_THAT(s.Light0().Direction(), NearVector(Vector3(0, 0.6f, 0.8f), 1e-6f));
       }},
      {"camera drag (10, 100) gives (90, -10, 0)",
       [](Settings& s) {
         // A unit of drag is a degree. From the default (30, 0, 0), the horizontal 10 is
         // subtracted from the yaw, giving -10, and the vertical 100 is added to the pitch, giving
         // 130, which is held at 90.
         s.RotateCamera({10, 100});
       },
       [](const Settings& s) { EXPECT_EQ(s.CameraAngle(), Vector3(90, -10, 0)); }},
      {"a further drag (0, 50) keeps the pitch at 90",
       [](Settings& s) {
         s.RotateCamera({10, 100});
         // Without the limit the pitch would reach 140; the yaw stays at -10 because this drag has
         // no horizontal part.
         s.RotateCamera({0, 50});
       },
       [](const Settings& s) { EXPECT_EQ(s.CameraAngle(), Vector3(90, -10, 0)); }},
      {"camera drag resets the roll and does not wrap the yaw",
       [](Settings& s) {
         s.SetCameraAngle({0, 350, 12});
         // The pitch 0 - 100 is held at -90, the yaw 350 + 20 goes past a full turn to 370, and
         // the roll of 12 is dropped.
         s.RotateCamera({-20, -100});
       },
       [](const Settings& s) { EXPECT_EQ(s.CameraAngle(), Vector3(-90, 370, 0)); }},
      {"light drag (30, 999) from 0 gives -30",
       [](Settings& s) {
         // Only the horizontal part counts, and it is subtracted: 0 - 30 = -30. The large vertical
         // part is there to show that it has no effect.
         s.RotateLight({30, 999});
       },
       [](const Settings& s) { EXPECT_EQ(s.LightAngle(), -30.0f); }},
      {"default camera: distance 1, behind the origin, raised 30 degrees", [](Settings&) {},
       [](const Settings& s) {
         // With a pitch of 30 degrees and a distance of 1, the height is sin 30 = 0.5 and the
         // depth is -cos 30 = -0.866.
         EXPECT_THAT(s.GetCameraPosition(), NearVector(Vector3(0, 0.5f, -0.8660254f), 1e-6f));
         // Facing the origin: the camera's forward axis points from it to the origin.
         EXPECT_THAT(s.GetCameraRotation() * Vector3(0, 0, 1), NearVector(-s.GetCameraPosition(), 1e-6f));
       }},
      {"distance scales the camera position", [](Settings& s) { s.SetCameraDistance(-2.5f); },
       [](const Settings& s) {
         // A negative distance is kept as given and mirrors the camera through the origin: -2.5 *
         // (0, 0.5, -0.866) = (0, -1.25, 2.165).
         EXPECT_EQ(s.GetCameraDistance(), -2.5f);
         EXPECT_THAT(s.GetCameraPosition(), NearVector(Vector3(0, -1.25f, 2.1650635f), 1e-5f));
       }},
      {"Custom without a custom mesh is absent",
       [](Settings& s) { s.SetMeshType(KPremitives::KMeshType::Custom); },
       [](const Settings& s) {
         EXPECT_EQ(s.GetMesh(), nullptr);
         EXPECT_EQ(KPremitives::Get(KPremitives::KMeshType::Custom), nullptr);
       }},
      {"Custom gives the custom mesh",
       [](Settings& s) {
         s.SetMeshType(KPremitives::KMeshType::Custom);
         s.SetCustomMesh(std::make_shared<Engine::Mesh>());
       },
       [](const Settings& s) { EXPECT_EQ(s.GetMesh(), s.CustomMesh()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // New settings for each case, so the expected values can count on the defaults and not on the
    // order of the rows.
    Settings settings;
    c.act(settings);
    c.expect(settings);
  }
}

TEST(View3DEnvironmentSettings, DefaultsAndStoredFieldsInOrder) {
  Settings settings;
  Engine::Json::Value stored;
  Engine::Json::Codec<Settings>::Write(stored, settings);
  std::vector<std::string> keys;
  for (const auto& [key, value] : stored.items()) keys.push_back(key);
  // The comparison includes the order, so moving a field in the stored record fails here just as
  // renaming one does.
  EXPECT_EQ(keys, (std::vector<std::string>{"light0", "light1", "lightAngle", "cameraDistance", "cameraAngle",
                                            "meshType", "customMesh", "tessellationLevel",
                                            "displacementStrength"}));
  EXPECT_EQ(stored["light0"].dump(), R"({"lightColor":{"r":1.0,"g":1.0,"b":1.0,"a":1.0},"intensity":0.85,)"
                                     R"("direction":{"x":-0.70710677,"y":-0.70710677,"z":0.0}})");
  // The components are 120, 90 and 70 out of 255.
  EXPECT_EQ(settings.Light1().LightColor(), Engine::Color(0.47058824f, 0.3529412f, 0.27450982f, 1));
  EXPECT_EQ(settings.Light1().Intensity(), 0.15f);
  EXPECT_THAT(settings.Light1().Direction(), NearVector(Vector3(0.70710677f, 0.70710677f, 0), 1e-7f));
  EXPECT_EQ(stored["cameraAngle"].dump(), R"({"x":30.0,"y":0.0,"z":0.0})");
  EXPECT_EQ(stored["meshType"], 0);
  EXPECT_TRUE(stored["customMesh"].is_null());
  EXPECT_EQ(stored["tessellationLevel"], 16);
  EXPECT_EQ(stored["displacementStrength"], 1.0);
  // A light made on its own points along (1, 1, 0), unlike the settings' first light, whose
  // default direction is the opposite.
  EXPECT_EQ(KView3DEnvironmentSettings::KLightData().Direction(), glm::normalize(Vector3(1, 1, 0)));

  // Values read from a stored record are not clamped.
  stored["tessellationLevel"] = 500;
  Engine::Json::Codec<Settings>::Read(stored, settings);
  // SetTessellationLevel would have cut this to 64, so code that uses the level can't rely on the
  // setter's range after a load.
  EXPECT_EQ(settings.TessellationLevel(), 500);
}

class View3DSetup : public ::testing::Test {
 protected:
  // A shader declaring every property the settings bind, so the material reports them.
  std::shared_ptr<Engine::Material> material = Engine::Testing::MaterialFrom("Test/Preview3DProperties", R"(
#property texture _AlbedoMap gray
uniform sampler2D _AlbedoMap;
out vec4 fragColor;
#fragment
void main() { fragColor = texture(_AlbedoMap, v_uv); }
)");
  // A texture that belongs to no graph: finding it still bound means Setup didn't touch that map,
  // while null means Setup cleared it.
  std::shared_ptr<Engine::RenderTexture> sentinel =
      std::make_shared<Engine::RenderTexture>(2, 2, 0, Engine::RenderTextureFormat::ARGB32);
  Settings settings;

  // -7 lies outside what the setters let through (1 to 64 for the level, 0 to 1 for the strength),
  // so it can't be mistaken for a value that Setup wrote. Call this before each Setup whose effect
  // is to be judged.
  void SetSentinels() {
    material->SetInt(Const::TESSELLATION_LEVEL, -7);
    material->SetFloat(Const::DISPLACEMENT_STRENGTH, -7);
    for (int map : {Const::ALBEDO_MAP, Const::HEIGHT_MAP, Const::NORMAL_MAP})
      material->SetTexture(map, sentinel);
  }
  // Compares the textures by identity, not by content; pass nullptr for a map that must be
  // unbound.
  void ExpectMaps(const Engine::Texture* albedo, const Engine::Texture* height,
                  const Engine::Texture* normal) {
    EXPECT_EQ(material->GetTexture(Const::ALBEDO_MAP).get(), albedo);
    EXPECT_EQ(material->GetTexture(Const::HEIGHT_MAP).get(), height);
    EXPECT_EQ(material->GetTexture(Const::NORMAL_MAP).get(), normal);
  }
};

TEST_F(View3DSetup, AbsentGraphSetsOnlyTheLights) {
  SetSentinels();
  settings.SetLightAngle(90);
  // No maps at all differs from an empty set of maps: here the level, the strength and the
  // textures keep their earlier values, and just the lights are written.
  settings.Setup(*material, std::nullopt);
  EXPECT_EQ(material->GetColor(Const::LIGHT_COLOR_0), Engine::Color(1, 1, 1, 1));
  EXPECT_EQ(material->GetFloat(Const::LIGHT_INTENSITY_0), 0.85f);
  EXPECT_EQ(material->GetFloat(Const::LIGHT_INTENSITY_1), 0.15f);
  EXPECT_EQ(material->GetColor(Const::LIGHT_COLOR_1), settings.Light1().LightColor());
  // (-1, -1, 0) normalised, turned 90 degrees about y, as four floats ending in 0.
  const Engine::Vector4 d0 = material->GetVector(Const::LIGHT_DIRECTION_0);
  EXPECT_NEAR(d0.x, 0, 1e-6f);
  EXPECT_NEAR(d0.y, -0.70710677f, 1e-6f);
  EXPECT_NEAR(d0.z, 0.70710677f, 1e-6f);
  EXPECT_EQ(d0.w, 0);
  // The light angle turns both lights: the second starts at (0.707, 0.707, 0), so its z comes out
  // opposite to the first one's.
  const Engine::Vector4 d1 = material->GetVector(Const::LIGHT_DIRECTION_1);
  EXPECT_NEAR(d1.z, -0.70710677f, 1e-6f);
  EXPECT_EQ(material->GetInt(Const::TESSELLATION_LEVEL), -7);
  EXPECT_EQ(material->GetFloat(Const::DISPLACEMENT_STRENGTH), -7);
  ExpectMaps(sentinel.get(), sentinel.get(), sentinel.get());
}

TEST_F(View3DSetup, GraphWithoutOutputsOrUnexecutedOutputsLeavesTheMapsUnbound) {
  auto empty = KilnTest::MakeGraph(false);
  auto unexecuted = KilnTest::MakeGraph(false);
  auto output = KilnTest::Add<KOutputNode>(*unexecuted);
  output->SetUsage(KTextureUsageParameter{KTextureUsage::Albedo});
  // An output that has a usage but hasn't run counts the same as no output. In both cases the
  // sentinels must be replaced by null, or a material would go on showing textures bound earlier.
  for (KGraph* graph : {empty.get(), unexecuted.get()}) {
    SetSentinels();
    settings.SetTessellationLevel(5);
    settings.SetDisplacementStrength(0.25f);
    settings.Setup(*material, OutputMapsOf(*graph));
    EXPECT_EQ(material->GetInt(Const::TESSELLATION_LEVEL), 5);
    EXPECT_EQ(material->GetFloat(Const::DISPLACEMENT_STRENGTH), 0.25f);
    ExpectMaps(nullptr, nullptr, nullptr);
  }
}

TEST_F(View3DSetup, OutputsBindByUsageAndTheLastOfAUsageWins) {
  auto graph = KilnTest::MakeGraph(false);
  auto color = KilnTest::Add<KSolidColorNode>(*graph);
  std::vector<std::shared_ptr<KOutputNode>> outputs;
  // Albedo appears at indices 0 and 2 to make two outputs compete. The None output at index 3 must
  // not turn up in any of the three maps.
  for (KTextureUsage usage : {KTextureUsage::Albedo, KTextureUsage::Height, KTextureUsage::Albedo,
                              KTextureUsage::None, KTextureUsage::Normal}) {
    auto output = KilnTest::Add<KOutputNode>(*graph);
    output->SetUsage(KTextureUsageParameter{usage});
    KilnTest::Link(*graph, *color, *color->outputSlot, *output, *output->inputSlot);
    outputs.push_back(output);
  }
  // The outputs have textures to bind only once the graph has run.
  graph->Execute();
  SetSentinels();
  settings.Setup(*material, OutputMapsOf(*graph));
  ExpectMaps(graph->GetMainRT(outputs[2]->GUID()).get(), graph->GetMainRT(outputs[1]->GUID()).get(),
             graph->GetMainRT(outputs[4]->GUID()).get());
  // All outputs share one colour source, so this makes sure that the two Albedo textures are
  // distinct; otherwise the check above couldn't tell which of them won.
  EXPECT_NE(graph->GetMainRT(outputs[0]->GUID()), graph->GetMainRT(outputs[2]->GUID()));

  // A later Albedo output whose texture is gone is skipped: the earlier one stays bound.
  graph->CleanUp(outputs[2]->GUID());
  // The maps are collected again, because the choice between the Albedo outputs depends on which
  // textures exist at that moment.
  settings.Setup(*material, OutputMapsOf(*graph));
  EXPECT_EQ(material->GetTexture(Const::ALBEDO_MAP), graph->GetMainRT(outputs[0]->GUID()));
  graph->CleanUp();
}

}  // namespace
