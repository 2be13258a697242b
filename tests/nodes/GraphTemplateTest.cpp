/*
 * Parameters that a graph exposes by name are set, applied, checked and stored here. A parameter
 * lives in a KGraphParametersNode and binds fields by node GUID and field name; a value set by
 * name goes through the binding to the field's own setter. Tests of sound use go through
 * KGraphTemplate::Expose, which refuses bad input. AddParameter writes to the holder directly, and
 * so can also build the faulty graphs that KGraphTemplate::Warnings has to report. The last tests
 * cover the input node, both stored and drawn without a feed.
 */
#include <gtest/gtest.h>

#include "NodeTestSupport.h"
#include "graph/KGraphFile.h"
#include "nodes/KNodeLibrary.h"
#include "nodes/blend/KBlendNode.h"
#include "nodes/graphs/KGraphInputNode.h"
#include "nodes/graphs/KGraphParametersNode.h"
#include "nodes/graphs/KGraphTemplate.h"
#include "nodes/patterns/KBrickNode.h"

namespace KilnTest {
namespace {

using Engine::Json::Value;

// The name has to be one the library knows, because the lookup's result is used unchecked, and the
// kind has to be a texture node or the cast gives null.
std::shared_ptr<KAbstractTextureNode> AddKind(KGraph& graph, std::string_view kindName) {
  auto node =
      std::dynamic_pointer_cast<KAbstractTextureNode>(KNodeLibrary::FindByName(kindName)->factory(nullptr));
  graph.GraphData()->AddNode(node);
  return node;
}

// The first call adds the holder node and later calls reuse it. Nothing is checked, so names,
// bindings and defaults may be wrong on purpose.
KGraphParameter& AddParameter(KGraph& graph, std::string name, std::vector<KGraphParameterBinding> bindings,
                              Value defaultValue = nullptr) {
  auto holder = KGraphTemplate::ParametersNode(graph);
  if (!holder) graph.GraphData()->AddNode(holder = std::make_shared<KGraphParametersNode>());
  return holder->Parameters().emplace_back(
      KGraphParameter{name, name, std::move(defaultValue), "", "", std::move(bindings)});
}

KGraphParameterBinding Binding(const KAbstractTextureNode& node, std::string field) {
  return {node.GUID().ToString(), std::move(field)};
}

// A value of every type a field can have, set by name through the binding, reads back from the
// bound field as it was given; the type is the field's.
TEST(GraphTemplateTest, EveryBindingTypeIsSetByNameAndReadBack) {
  // The numbers in the table are exact in binary, such as 0.25 and 0.5, so they pass through a
  // float field and still compare equal.
  struct Case {
    const char* kind;
    const char* field;
    const char* type;
    Value value;  // null: the field's documented example
  } cases[] = {
      {"Blend", "opacity", "float", 0.25},
      {"Brick", "tiling", "int", 5},
      {"Gradient Axial", "reflected", "bool", true},
      {"Solid Color", "color", "color", {{"r", 0.5}, {"g", 0.25}, {"b", 0.0}, {"a", 1.0}}},
      {"Shape", "scale", "vector2", {{"x", 0.5}, {"y", 2.0}}},
      {"Blend", "colorBlendMode", "enum", 3},
      {"Curve", "curveRGB", "curve", nullptr},
      {"Gradient Map", "gradient", "gradient", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + "." + c.field);
    KGraph graph;
    auto node = AddKind(graph, c.kind);
    AddParameter(graph, "knob", {Binding(*node, c.field)});
    Value value = c.value;
    // Curves and gradients take the example from the node's own description, found by field name.
    if (value.is_null())
      for (const auto& p : DescribeNode(*node).parameters)
        if (p.name == c.field) value = p.example;
    // A misspelt field would find no example; stopping here avoids a test that sets and compares
    // null.
    ASSERT_FALSE(value.is_null());
    EXPECT_EQ(KGraphTemplate::Parameter(graph, "knob").field.type, c.type);
    KGraphTemplate::Set(graph, "knob", value);
    // The value is read twice, through the parameter and straight from the node, so a parameter
    // that merely remembered what it was given would fail the second check.
    EXPECT_EQ(KGraphTemplate::CurrentValue(graph, "knob"), value);
    EXPECT_EQ(CurrentValues(*node)[c.field], value);
  }
}

// One parameter sets every field it binds, each through its own kind's setter and range.
TEST(GraphTemplateTest, SettingClampsThroughEachBoundSetter) {
  KGraph graph;
  auto blend = AddKind(graph, "Blend");
  auto brick = AddKind(graph, "Brick");
  // Two fields on two nodes share the name, so one Set has to reach both.
  AddParameter(graph, "amount", {Binding(*blend, "opacity"), Binding(*brick, "gapSize")});
  // 7.0 lies above both ranges, and each setter brings it down to its own upper limit, which is
  // 1.0 for both.
  KGraphTemplate::Set(graph, "amount", 7.0);
  EXPECT_EQ(CurrentValues(*blend)["opacity"], 1.0);
  EXPECT_EQ(CurrentValues(*brick)["gapSize"], 1.0);
  KGraphTemplate::Set(graph, "amount", -3.0);
  EXPECT_EQ(CurrentValues(*blend)["opacity"], 0.0);
  // The two failures differ in kind: a value of the wrong type is a format error, a name the graph
  // does not expose is an argument error.
  EXPECT_THROW(KGraphTemplate::Set(graph, "amount", "much"), Engine::FormatException);
  EXPECT_THROW(KGraphTemplate::Set(graph, "nothing", 1.0), Engine::ArgumentException);
}

TEST(GraphTemplateTest, FaultsOfTheParametersAreWarningsNamingParameterAndNode) {
  struct Case {
    const char* name;
    // Each case gets a sound Blend and Solid Color and adds a single fault, so the one warning
    // expected can only come from that fault.
    std::function<void(KGraph&, KAbstractTextureNode& blend, KAbstractTextureNode& color)> make;
    std::vector<std::string> expected;  // substrings of the one warning
  } cases[] = {
      {"missing node",
       [](KGraph& g, auto&, auto&) {
         // A new GUID belongs to no node in the graph.
         AddParameter(g, "ghost", {{Engine::Guid::NewGuid().ToString(), "opacity"}});
       },
       {"exposed parameter 'ghost' binds node ", "which the graph does not hold"}},
      {"missing field",
       [](KGraph& g, auto& blend, auto&) { AddParameter(g, "knob", {Binding(blend, "opacty")}); },
       {"'knob'", "'opacty' of Blend " + std::string(""), "has no parameter 'opacty'"}},
      {"two types",
       [](KGraph& g, auto& blend, auto& color) {
         AddParameter(g, "knob", {Binding(blend, "opacity"), Binding(color, "color")});
       },
       {"'knob'", "'opacity' of Blend", "(float)", "'color' of Solid Color", "(color)", "one type"}},
      {"a second holder",
       [](KGraph& g, auto& blend, auto&) {
         AddParameter(g, "knob", {Binding(blend, "opacity")});
         // The parameter sits in the first holder and is sound, so the extra node is the only
         // thing to report.
         g.GraphData()->AddNode(std::make_shared<KGraphParametersNode>());
       },
       {"a second Graph Parameters node", "is ignored"}},
      {"no identifier",
       [](KGraph& g, auto& blend, auto&) { AddParameter(g, "2 knobs", {Binding(blend, "opacity")}); },
       {"'2 knobs'", "not an identifier"}},
      {"a taken name",
       [](KGraph& g, auto& blend, auto& color) {
         // Both bindings are valid and of one type each; only the repeated name is wrong.
         AddParameter(g, "knob", {Binding(blend, "opacity")});
         AddParameter(g, "knob", {Binding(color, "color")});
       },
       {"two exposed parameters are named 'knob'"}},
      {"a default the field refuses",
       [](KGraph& g, auto& blend, auto&) { AddParameter(g, "knob", {Binding(blend, "opacity")}, "half"); },
       {"'knob' has the default \"half\"", "'opacity' of Blend"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KGraph graph;
    auto blend = AddKind(graph, "Blend");
    auto color = AddKind(graph, "Solid Color");
    c.make(graph, *blend, *color);
    const auto warnings = KGraphTemplate::Warnings(graph);
    // Exactly one warning is wanted, so a fault must not cause follow-up warnings, such as a type
    // complaint about a field that was not found.
    ASSERT_EQ(warnings.size(), 1u) << (warnings.empty() ? "" : warnings[0]);
    for (const std::string& part : c.expected)
      EXPECT_NE(warnings[0].find(part), std::string::npos) << warnings[0];
  }
  // The opposite case: a sound binding with a default the field accepts gives no warning at all.
  KGraph sound;
  auto blend = AddKind(sound, "Blend");
  AddParameter(sound, "knob", {Binding(*blend, "opacity")}, 0.5);
  EXPECT_TRUE(KGraphTemplate::Warnings(sound).empty());
}

// Exposing keeps what the node stores: the default is the field's value, so the graph renders as
// before until a value is given.
TEST(GraphTemplateTest, ExposingKeepsTheFieldAndApplyGivesDefaultsOrValues) {
  KGraph graph;
  // The static cast holds because the kind "Brick" is built as a KBrickNode.
  auto brick = std::static_pointer_cast<KBrickNode>(AddKind(graph, "Brick"));
  brick->SetGapSize(KFloatParameter(0.3f));
  // This snapshot is taken before exposing and serves as the reference for the rest of the test.
  const Value before = CurrentValues(*brick);
  KGraphTemplate::Expose(graph, *brick, "gapSize", "mortar");
  KGraphTemplate::Expose(graph, *brick, "tiling", "count");
  EXPECT_EQ(CurrentValues(*brick), before);
  ASSERT_EQ(KGraphTemplate::Parameters(graph).size(), 2u);
  EXPECT_EQ(KGraphTemplate::Parameter(graph, "mortar").stored.defaultValue, before["gapSize"]);

  // The four refusals are a field exposed again under its own name, a name already used for
  // another field, a field the node does not have, and a name with spaces. Each throws instead of
  // changing the name or replacing an entry.
  EXPECT_THROW(KGraphTemplate::Expose(graph, *brick, "gapSize", "mortar"), Engine::ArgumentException);
  EXPECT_THROW(KGraphTemplate::Expose(graph, *brick, "tiling", "mortar"), Engine::ArgumentException);
  EXPECT_THROW(KGraphTemplate::Expose(graph, *brick, "gap", "other"), Engine::ArgumentException);
  EXPECT_THROW(KGraphTemplate::Expose(graph, *brick, "gapSize", "not a name"), Engine::ArgumentException);

  // The field is moved away from its default first, so that Apply has something to put back.
  KGraphTemplate::Set(graph, "mortar", 0.05);
  KGraphTemplate::Apply(graph);
  EXPECT_EQ(CurrentValues(*brick), before);
  // A parameter left out falls back to its default, not to its last value: "count" becomes 7 while
  // "mortar" returns to the stored gap size.
  KGraphTemplate::Apply(graph, {{"count", 7}});
  EXPECT_EQ(CurrentValues(*brick)["tiling"], 7);
  EXPECT_EQ(CurrentValues(*brick)["gapSize"], before["gapSize"]);
  // A misspelt name throws, so a value cannot be lost unnoticed.
  EXPECT_THROW(KGraphTemplate::Apply(graph, {{"counts", 7}}), Engine::ArgumentException);
}

TEST(GraphTemplateTest, BothKindsStoreAndLoadWhatTheyHold) {
  KGraph graph;
  auto brick = AddKind(graph, "Brick");
  auto input = std::make_shared<KGraphInputNode>();
  input->SetInputId(KStringParameter(std::optional<std::string>("wear")));
  input->SetDataType(KGraphInputNode::KDataTypeParameter(KGraphInputNode::KDataType::Gray));
  input->SetColor(KColorParameter(Engine::Color(0.5f, 0.5f, 0.5f, 1)));
  graph.GraphData()->AddNode(input);
  // Expose returns a reference to the stored parameter, so the group is written in place. It is
  // used at once and not held across the next Expose.
  KGraphTemplate::Expose(graph, *brick, "gapSize", "mortar").group = "Shape";
  KGraphTemplate::Expose(graph, *brick, "tiling", "mortar_count");
  const std::string stored = KGraphFile::Store(graph);

  KGraph loaded;
  // The text comes from the string; no file of this name is written.
  KGraphFile::Parse(stored, "graph.kiln", loaded);
  // Comparing the stored text covers every field that is written, including those not checked one
  // by one below.
  EXPECT_EQ(KGraphFile::Store(loaded), stored);
  const auto parameters = KGraphTemplate::Parameters(loaded);
  ASSERT_EQ(parameters.size(), 2u);
  EXPECT_EQ(parameters[0].stored.group, "Shape");
  // The binding is compared with the original node's GUID, so loading has to keep GUIDs or
  // parameters would lose their nodes.
  EXPECT_EQ(parameters[0].stored.bindings, (std::vector{Binding(*brick, "gapSize")}));
  auto loadedInput = loaded.GraphData()->GetNodeOfType<KGraphInputNode>().at(0);
  EXPECT_EQ(loadedInput->InputId().value, "wear");
  // The slot's type follows from the data type, so loading has to bring the slot up to date as
  // well as the field.
  EXPECT_EQ(loadedInput->outputSlot->DataType(), KSlotDataType::Gray);
}

// Unfed, an input draws its colour at the graph's precision, into a Gray target when it is Gray.
TEST(GraphTemplateTest, AnUnfedInputDrawsItsColour) {
  for (const bool high : {false, true})
    for (const bool gray : {false, true}) {
      SCOPED_TRACE(std::string(high ? "high" : "low") + (gray ? ", Gray" : ", RGBA"));
      auto graph = MakeGraph(high);
      auto input = Add<KGraphInputNode>(*graph);
      input->SetColor(KColorParameter(kColor));
      if (gray) input->SetDataType(KGraphInputNode::KDataTypeParameter(KGraphInputNode::KDataType::Gray));
      graph->Execute();
      const auto rt = graph->GetMainRT(input->GUID());
      ASSERT_NE(rt, nullptr);
      // The format depends on both choices, channels and precision, which is why all four
      // combinations are run.
      EXPECT_EQ(rt->Format(), KTargetFormat(gray ? KSlotDataType::Gray : KSlotDataType::RGBA, high));
      const auto pixels = ReadBack(rt);
      // A Gray target holds only the red channel; reading it back gives zero for green and blue
      // and one for alpha.
      const Engine::Color expected = gray ? Engine::Color(kColor.r, 0, 0, 1) : kColor;
      EXPECT_TRUE(PixelNear(*pixels, 3, 2, expected, Tolerance(high)));
      Engine::EndOfFrame();
    }
}

}  // namespace
}  // namespace KilnTest
