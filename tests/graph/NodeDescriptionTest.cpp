/*
 * Checks that a node kind can be described, and its parameters set by name, from the fields its
 * VisitStored reports. A test node declares fields with a two-sided range, a one-sided range plus
 * setter, and no range at all. The tests read its description as a struct and as JSON, then write
 * values back through SetParameter. The remaining tests cover ranges and enumeration names on
 * their own, and look up built-in kinds in the registry.
 */
#include <gtest/gtest.h>

#include "TestNodes.h"
#include "graph/KNodeDescription.h"
#include "graph/KTypeRegistry.h"

namespace {

using namespace KilnTest;

/// Every kind of stored field the describer reads, with ranges of each form.
class KDescribedNode : public KAbstractTextureNode {
  KILN_NODE_KIND(KDescribedNode, .title = "Described", .creationMenu = "Test/Described",
                 .icon = "Kiln/NodeIcons/Test", .documentation = "docs/nodes/Described.md",
                 .shader = "Hidden/Kiln/Described")

 public:
  // The gap between 0 and 4 keeps value and position apart: Hard is member 1 but has the value 4,
  // and 2 is a value without a name.
  enum class KMode : int { Soft = 0, Hard = 4 };
  // As a friend defined inside the class, this is found through argument-dependent lookup on KMode
  // and not by ordinary name lookup.
  friend constexpr auto EnumMembers(KMode) {
    return std::to_array<Engine::EnumMember<KMode>>({{KMode::Soft, "Soft"}, {KMode::Hard, "Hard"}});
  }
  class KModeParameter final : public KGenericParameter<KMode> {
   public:
    using KGenericParameter::KGenericParameter;
  };
  static constexpr KRange<float> kOpacityRange{0.001f, 1.0f};
  // There is no upper bound, so the description must leave max empty rather than report the
  // largest int.
  static constexpr KRange<int> kCountRange = KRange<int>::AtLeast(1);

  // Members are initialised in declaration order, so Input is added before Output, and the
  // description lists them that way.
  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::Gray, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

  // Reports the stored fields to a visitor, the base class's first. The order of the calls is the
  // order of the described parameters, and the names are the ones SetParameter accepts. A range
  // alone makes SetParameter clamp; a setter given after it takes over the assignment.
  template <class V>
  void VisitStored(V& v) {
    KAbstractTextureNode::VisitStored(v);
    v("opacity", opacity, kOpacityRange);
    v("count", count, kCountRange, &KDescribedNode::SetCount);
    v("mode", mode);
    v("wrap", wrap);
    v("tint", tint);
    v("points", points);
  }

  const KFloatParameter& Opacity() const { return opacity; }
  const KIntParameter& Count() const { return count; }
  const KModeParameter& Mode() const { return mode; }
  /// A setter that does more than its range: even counts only.
  void SetCount(const KIntParameter& value) { count.value = kCountRange.Clamp(value.value) / 2 * 2; }

 protected:
  void Execute(KGraphContext) override {}

 private:
  // These initialisers double as the defaults in the description. Mode starts at Hard, so its
  // expected default of 4 cannot be mistaken for a zero-initialised value.
  KFloatParameter opacity{0.5f};
  KIntParameter count{3};
  KModeParameter mode{KMode::Hard};
  KTextureWrapModeParameter wrap{Engine::TextureWrapMode::Clamp};
  KColorParameter tint{Engine::Color(1, 0, 0, 1)};
  std::vector<KVector2Parameter> points{KVector2Parameter({0, 1}), KVector2Parameter({1, 0})};
};

TEST(NodeDescriptionTest, DescribesSlotsAndParametersFromTheStoredFields) {
  const KNodeDescription d = DescribeNodeKind(KNodeKind::Of<KDescribedNode>());
  EXPECT_EQ(d.typeName, "Quorvel.Kiln.KDescribedNode");
  EXPECT_EQ(d.className, "KDescribedNode");
  EXPECT_EQ(d.descriptor.shader, "Hidden/Kiln/Described");
  ASSERT_EQ(d.slots.size(), 2u);
  EXPECT_EQ(d.slots[0].name, "Input");
  EXPECT_EQ(d.slots[0].dataType, KSlotDataType::Gray);
  EXPECT_EQ(d.slots[1].direction, KSlotType::Output);

  // The GUID text and the editor layout are stored but are not parameters.
  std::vector<std::string> names;
  for (const auto& p : d.parameters) names.push_back(p.name + ":" + p.type);
  // The type text follows the kind of field: both enumerations read as enum, and a vector of
  // parameters gets its element's type followed by [].
  EXPECT_EQ(names, (std::vector<std::string>{"opacity:float", "count:int", "mode:enum", "wrap:enum",
                                             "tint:color", "points:vector2[]"}));
  EXPECT_EQ(d.parameters[0].defaultValue, 0.5);
  // Widening 0.001f to double gives about 0.00100000004749745, which would fail this exact
  // comparison and show up in the JSON text too.
  EXPECT_EQ(d.parameters[0].min, 0.001);  // the float bound by its own digits
  EXPECT_EQ(d.parameters[0].max, 1.0);
  EXPECT_EQ(d.parameters[1].min, 1.0);
  // An absent bound is an empty optional, and ToJson then leaves the key out, as checked for mode
  // below.
  EXPECT_FALSE(d.parameters[1].max.has_value());
  EXPECT_FALSE(d.parameters[2].min.has_value());
  EXPECT_EQ(d.parameters[2].defaultValue, 4);
  // An ASSERT, because the lines below index the second member.
  ASSERT_EQ(d.parameters[2].members.size(), 2u);
  EXPECT_EQ(d.parameters[2].members[1].name, "Hard");
  EXPECT_EQ(d.parameters[2].members[1].value, 4);
  EXPECT_EQ(d.parameters[3].members.size(), 4u);
  EXPECT_EQ(d.parameters[4].defaultValue.dump(), R"({"r":1.0,"g":0.0,"b":0.0,"a":1.0})");
  // List elements keep their stored form, with each vector wrapped in an object under value.
  // SetParameter takes the same form for points.
  EXPECT_EQ(d.parameters[5].defaultValue.dump(),
            R"([{"value":{"x":0.0,"y":1.0}},{"value":{"x":1.0,"y":0.0}}])");

  const auto json = ToJson(d);
  EXPECT_EQ(json["parameters"][0]["min"].dump(), "0.001");
  EXPECT_EQ(json["parameters"][0]["max"], 1.0);
  EXPECT_EQ(json["parameters"][1]["min"].dump(), "1") << "an int's bound is a whole number";
  EXPECT_FALSE(json["parameters"][2].contains("min"));
  EXPECT_EQ(d.parameters[0].RangeText(), "0.001 to 1.0");
  EXPECT_EQ(d.parameters[1].RangeText(), "at least 1");
  EXPECT_EQ(d.parameters[2].RangeText(), "");
  EXPECT_EQ(json["slots"][0]["direction"], "input");
  EXPECT_EQ(json["slots"][0]["dataType"], "Gray");
}

TEST(NodeDescriptionTest, RangesClampAndEnumerationsReadByName) {
  EXPECT_EQ(KDescribedNode::kOpacityRange.Clamp(-2.0f), 0.001f);
  EXPECT_EQ(KDescribedNode::kOpacityRange.Clamp(0.25f), 0.25f);
  EXPECT_EQ(KDescribedNode::kCountRange.Clamp(-7), 1);
  // With no upper bound, a value as large as 1 << 30 must come through unchanged.
  EXPECT_EQ(KDescribedNode::kCountRange.Clamp(1 << 30), 1 << 30);
  EXPECT_EQ(Engine::EnumName(KDescribedNode::KMode::Hard), "Hard");
  // A value between the members gives an empty name, whereas an unknown name gives an empty
  // optional. Name lookup is case-sensitive, as "soft" shows.
  EXPECT_EQ(Engine::EnumName(static_cast<KDescribedNode::KMode>(2)), "");
  EXPECT_EQ(Engine::EnumFromName<KDescribedNode::KMode>("Soft"), KDescribedNode::KMode::Soft);
  EXPECT_FALSE(Engine::EnumFromName<KDescribedNode::KMode>("soft").has_value());
  EXPECT_EQ(Engine::EnumFromName<Engine::BlendOp>("HSLLuminosity"), Engine::BlendOp::HSLLuminosity);
}

TEST(NodeDescriptionTest, SettingAParameterByNameGoesThroughItsSetterOrRange) {
  KDescribedNode node;
  using Engine::Json::Value;
  EXPECT_TRUE(SetParameter(node, "opacity", 3.5));
  EXPECT_EQ(node.Opacity().value, 1.0f);  // the declared range
  // 7 lies within the range, so a plain clamp would keep it. SetCount computes 7 / 2 * 2 = 6,
  // which proves that the setter was called.
  EXPECT_TRUE(SetParameter(node, "count", 7));
  EXPECT_EQ(node.Count().value, 6);  // the named setter
  EXPECT_TRUE(SetParameter(node, "mode", 0));
  EXPECT_EQ(node.Mode().value, KDescribedNode::KMode::Soft);
  // An unknown name is reported by returning false; a known name with a value of the wrong type
  // throws instead.
  EXPECT_FALSE(SetParameter(node, "guidString", "x"));  // not a parameter
  EXPECT_FALSE(SetParameter(node, "Opacity", 0.5));     // stored names only
  try {
    SetParameter(node, "opacity", "half");
    ADD_FAILURE() << "a text was taken for a float";
  } catch (const Engine::FormatException& e) {
    EXPECT_EQ(std::string(e.what()), "Field 'opacity': Expected a number, found string.");
  }
  // Still the 1.0 from the first call, so the failed conversion left the field untouched.
  EXPECT_EQ(node.Opacity().value, 1.0f);
  EXPECT_TRUE(SetParameter(node, "points", Value::parse(R"([{"value":{"x":5,"y":6}}])")));
}

TEST(NodeDescriptionTest, TheBuiltInKindsAreKnownWithoutARegistrationCall) {
  // Nothing in this program registers the library's kinds.
  EXPECT_TRUE(KTypeRegistry::Find("Quorvel.Kiln.KOutputNode").has_value());
  EXPECT_TRUE(KTypeRegistry::Find("Quorvel.Kiln.KLoadTextureNode").has_value());
}

}  // namespace
