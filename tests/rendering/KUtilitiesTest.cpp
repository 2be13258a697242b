/*
 * Calls the KUtilities and KGraphUtilities helpers directly and checks what they return or change.
 * Destruction takes two steps: a helper only records the request, and Engine::EndOfFrame or the
 * scene's own Update carries it out, so the tests look at an object both before and after that
 * point. The texture, shader and material helpers take shared pointers by reference and may
 * replace them. Those tests therefore keep a second pointer to the old object, to tell a kept one
 * from a new one and to see what became of the old one.
 */
#include <gtest/gtest.h>

#include <array>
#include <list>
#include <vector>

#include "engine/Exceptions.h"
#include "engine/gpu/Material.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Shader.h"
#include "engine/gpu/Texture2D.h"
#include "engine/scene/Scene.h"
#include "graph/KGraph.h"
#include "graph/KGraphContext.h"
#include "graph/KSlot.h"
#include "rendering/KGraphUtilities.h"
#include "rendering/KUtilities.h"

namespace {

using namespace Quorvel::Kiln;
using Engine::RenderTexture;
using Engine::RenderTextureFormat;

TEST(KUtilitiesTest, SmallUtilities) {
  // The refused list holds close neighbours of accepted values, such as 4 and 6 around 5 and 50
  // after 49, so a range test in place of exact values would fail.
  for (int format : {5, 21, 49}) EXPECT_TRUE(KUtilities::IsGrayscaleFormat(format)) << format;
  for (int format : {0, 4, 6, 8, 45, 50, 52}) EXPECT_FALSE(KUtilities::IsGrayscaleFormat(format)) << format;

  using Indices = std::vector<std::int32_t>;
  // With two arguments both ends are included: 3 to 5 gives 5 - 3 + 1 = 3 entries.
  EXPECT_EQ(KUtilities::GetIndicesArray(3, 5), (Indices{3, 4, 5}));
  // An end one below the start is the empty range, 2 - 3 + 1 = 0 entries. One lower still, as in
  // (3, 1) below, would be a length of -1 and throws.
  EXPECT_EQ(KUtilities::GetIndicesArray(3, 2), Indices{});
  EXPECT_EQ(KUtilities::GetIndicesArray(-2, 0), (Indices{-2, -1, 0}));
  // With one argument the number is a count, not an end: 4 gives 0 to 3, and 0 gives nothing.
  EXPECT_EQ(KUtilities::GetIndicesArray(0), Indices{});
  EXPECT_EQ(KUtilities::GetIndicesArray(4), (Indices{0, 1, 2, 3}));
  EXPECT_THROW(KUtilities::GetIndicesArray(3, 1), Engine::ArgumentException);
  EXPECT_THROW(KUtilities::GetIndicesArray(-1), Engine::ArgumentException);

  // The comparison is strict. A value equal to the threshold comes back as it is, only one above
  // it becomes 1, and lower values are not clamped, so -3 stays -3.
  EXPECT_EQ(KUtilities::ApplyThreshold(0.5f, 0.5f), 0.5f);
  EXPECT_EQ(KUtilities::ApplyThreshold(0.51f, 0.5f), 1.0f);
  EXPECT_EQ(KUtilities::ApplyThreshold(-3.0f, 0.5f), -3.0f);

  EXPECT_EQ(KUtilities::ListElementsToString(std::vector<int>{1, 2, 3}, ", "), "1, 2, 3");
  EXPECT_EQ(KUtilities::ListElementsToString(std::list<std::string>{"one"}, ", "), "one");
  EXPECT_EQ(KUtilities::ListElementsToString(std::vector<int>{}, ", "), "");

  EXPECT_EQ(KUtilities::GetColor(Engine::Color(0.1f, 0.2f, 0.3f, 0.4f), 0.9f),
            Engine::Color(0.1f, 0.2f, 0.3f, 0.9f));

  std::array<float, 3> values{1, 2, 3};
  KUtilities::Fill(values, 7.0f);
  EXPECT_EQ(values, (std::array<float, 3>{7, 7, 7}));

  const Engine::Gradient bw = KUtilities::CreateLinearBWGradient();
  ASSERT_EQ(bw.ColorKeys().size(), 2u);
  EXPECT_EQ(bw.ColorKeys()[0], Engine::GradientColorKey(Engine::Color(0, 0, 0, 1), 0));
  EXPECT_EQ(bw.ColorKeys()[1], Engine::GradientColorKey(Engine::Color(1, 1, 1, 1), 1));
  // Each alpha key is the alpha followed by its time, so the gradient is opaque from 0 to 1.
  EXPECT_EQ(bw.AlphaKeys(), (std::vector<Engine::GradientAlphaKey>{{1, 0}, {1, 1}}));
  // A quarter of the way from black to white is 0 + 0.25 * (1 - 0) = 0.25, which a float holds
  // exactly, so comparing with EXPECT_EQ works.
  EXPECT_EQ(bw.Evaluate(0.25f), Engine::Color(0.25f, 0.25f, 0.25f, 1));
}

TEST(KUtilitiesTest, DestroyObjectWaitsForTheEndOfTheFrame) {
  // The test's own pointer keeps the memory alive, so IsDestroyed can still be asked after the
  // engine has destroyed the texture.
  auto texture = std::make_shared<Engine::Texture2D>(1, 1);
  KUtilities::DestroyObject(texture);
  EXPECT_FALSE(texture->IsDestroyed());
  Engine::EndOfFrame();
  EXPECT_TRUE(texture->IsDestroyed());
  // Null must be accepted without an exception; there is no result to check.
  KUtilities::DestroyObject(nullptr);
}

TEST(KUtilitiesTest, DestroyGameobjectRemovesTheObjectAndItsChildrenAtTheEndOfTheFrame) {
  // The component destroys its own object mid-frame and must still be able to run to the end.
  struct SelfDestroying : Engine::Component {
    int updates = 0;
    void Update() override {
      ++updates;
      KUtilities::DestroyGameobject(GetGameObject());
      // A second request for the same object in one frame must do no harm.
      KUtilities::DestroyGameobject(GetGameObject());
      // Uses the transform after both requests, which works only while the destruction is still
      // pending.
      GetTransform().SetLocalPosition({1, 2, 3});
    }
  };
  Engine::Scene scene("s");
  auto& doomed = scene.CreateGameObject("doomed");
  auto& child = scene.CreateGameObject("child");
  auto& grandchild = scene.CreateGameObject("grandchild");
  auto& keeper = scene.CreateGameObject("keeper");
  child.GetTransform().SetParent(&doomed.GetTransform());
  grandchild.GetTransform().SetParent(&child.GetTransform());
  // The keeper is hung below the grandchild and then detached again. A removal that followed an
  // outdated child link would take it along with the others.
  keeper.GetTransform().SetParent(&grandchild.GetTransform());
  keeper.GetTransform().SetParent(nullptr);
  doomed.AddComponent<SelfDestroying>();

  // Update runs the component and then the end of the frame as well; no separate EndOfFrame call
  // is needed here.
  scene.Update();

  std::vector<std::string> names;
  for (const auto& o : scene.Objects()) names.push_back(o->Name());
  EXPECT_EQ(names, std::vector<std::string>{"keeper"});
  // The next frame has to run without the removed objects and must leave the keeper alone.
  scene.Update();
  EXPECT_EQ(scene.Objects().size(), 1u);
}

TEST(KGraphUtilitiesTest, ValidateOutputTextureKeepsAMatchingTextureAndReplacesAnyOther) {
  KGraph graph;
  graph.SetBaseResolution({512, 512});
  const KSlot rgba("Output", KSlotType::Output, KSlotDataType::RGBA, 1);
  const KSlot gray("Gray", KSlotType::Output, KSlotDataType::Gray, 2);
  // The slot member is a reference, so rgba and gray above must outlive the table.
  struct Case {
    const char* name;
    Engine::Vector2Int resolution;
    bool highPrecision;
    const KSlot& slot;
    RenderTextureFormat expected;
    bool kept;
  };
  // Only the first row matches the 512 x 512 ARGB32 texture made in the loop. The format follows
  // from the slot's data type and the precision: ARGB32 or ARGBFloat for RGBA, R8 or R16 for Gray.
  // Width and height differ in separate rows, so both have to be compared.
  const Case cases[] = {
      {"same", {512, 512}, false, rgba, RenderTextureFormat::ARGB32, true},
      {"high precision", {512, 512}, true, rgba, RenderTextureFormat::ARGBFloat, false},
      {"gray", {512, 512}, false, gray, RenderTextureFormat::R8, false},
      {"gray high precision", {512, 512}, true, gray, RenderTextureFormat::R16, false},
      {"other width", {256, 512}, false, rgba, RenderTextureFormat::ARGB32, false},
      {"other height", {512, 128}, false, rgba, RenderTextureFormat::ARGB32, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one graph, so both settings are written on every pass, before the context is
    // created from them. Otherwise high precision would carry over into the next row.
    graph.SetBaseResolution(c.resolution);
    graph.SetUseHighPrecision(c.highPrecision);
    const KGraphContext context = KGraphContext::Create(graph);
    const auto original = std::make_shared<RenderTexture>(512, 512, 0, RenderTextureFormat::ARGB32);
    original->Create();
    auto target = original;
    KGraphUtilities::ValidateOutputTexture(context, c.slot, target);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target == original, c.kept);
    EXPECT_EQ(target->Width(), c.resolution.x);
    EXPECT_EQ(target->Height(), c.resolution.y);
    EXPECT_EQ(target->Format(), c.expected);
    EXPECT_EQ(target->Depth(), 0);
    if (!c.kept) {
      EXPECT_EQ(target->ReadWrite(), Engine::RenderTextureReadWrite::Linear);
      EXPECT_EQ(target->WrapMode(), Engine::TextureWrapMode::Clamp);
      // The replaced texture gives up its GPU resource at once, while the object itself lasts
      // until the end of the frame.
      EXPECT_FALSE(original->IsCreated());
      EXPECT_FALSE(original->IsDestroyed());  // deferred
      Engine::EndOfFrame();
      EXPECT_TRUE(original->IsDestroyed());
    }
  }

  // An absent or destroyed reference gets a new texture.
  const KGraphContext context = KGraphContext::Create(graph);
  std::shared_ptr<RenderTexture> target;
  KGraphUtilities::ValidateOutputTexture(context, rgba, target);
  ASSERT_NE(target, nullptr);
  // The target still points to the object destroyed here, so it is not null. The helper has to
  // look at the destroyed state too, or it would keep a dead texture.
  auto destroyed = target;
  Engine::Object::DestroyImmediate(destroyed);
  KGraphUtilities::ValidateOutputTexture(context, rgba, target);
  EXPECT_NE(target, destroyed);
  EXPECT_FALSE(target->IsDestroyed());
}

TEST(KGraphUtilitiesTest, ValidateOutputTextureKeepsAStoredResolutionWithinTheLimits) {
  KGraph graph;
  // Each axis is limited on its own: 0 is raised to 1 and 100000 is lowered to 4096.
  graph.Load(Engine::Json::Parse(R"({"baseResolution":{"x":0,"y":100000}})"));
  std::shared_ptr<RenderTexture> target;
  KGraphUtilities::ValidateOutputTexture(KGraphContext::Create(graph),
                                         KSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1), target);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->Width(), 1);
  EXPECT_EQ(target->Height(), 4096);
}

TEST(KGraphUtilitiesTest, PrepareShaderAndMaterialMakesOneMaterialUntilTheShaderChanges) {
  std::shared_ptr<Engine::Shader> shader;
  std::shared_ptr<Engine::Material> material;
  KGraphUtilities::PrepareShaderAndMaterial("Hidden/Kiln/SolidColor", shader, material);
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader, Engine::Shader::Find("Hidden/Kiln/SolidColor"));
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->Shader(), shader);
  const auto first = material;
  // Shader and material already belong together now, so the second call must return the same
  // material instead of making one each time.
  KGraphUtilities::PrepareShaderAndMaterial("Hidden/Kiln/SolidColor", shader, material);
  EXPECT_EQ(material, first);

  // The caller's own shader wins over the name, and the old material is left alive.
  shader = Engine::Shader::Find("Hidden/Kiln/Invert");
  // The material still uses SolidColor while the shader is now Invert. That mismatch is what calls
  // for a new material.
  KGraphUtilities::PrepareShaderAndMaterial("Hidden/Kiln/SolidColor", shader, material);
  EXPECT_NE(material, first);
  EXPECT_EQ(material->Shader(), shader);
  EXPECT_FALSE(first->IsDestroyed());

  std::shared_ptr<Engine::Shader> none;
  std::shared_ptr<Engine::Material> noMaterial;
  try {
    KGraphUtilities::PrepareShaderAndMaterial("Hidden/Kiln/NoSuchShader", none, noMaterial);
    FAIL() << "expected an exception";
  } catch (const Engine::Exception& e) {
    EXPECT_STREQ(e.what(), "Shader \"Hidden/Kiln/NoSuchShader\" was not found.");
  }
  EXPECT_EQ(noMaterial, nullptr);
}

}  // namespace
