/*
 * Pins down the JSON in which graphs, nodes and edges are stored. One test compares a small graph
 * with fixed text; the others take each registered node kind through storing and loading, first
 * with default values and then with each described parameter changed. Because the loops follow the
 * node library and its descriptions, a newly registered kind is covered without a new test. Node
 * kinds must be registered before any of this runs, which the fixture does once for the suite.
 */
#include <gtest/gtest.h>

#include "engine/AnimationCurve.h"
#include "engine/Gradient.h"
#include "graph/KEdge.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "graph/KGraphSerializer.h"
#include "graph/KNodeDescription.h"
#include "nodes/KNodeLibrary.h"
#include "nodes/outputs/KOutputNode.h"
#include "nodes/sources/KSolidColorNode.h"
#include "nodes/tone/KInvertNode.h"

namespace {

using namespace Quorvel::Kiln;
using Element = KGraphSerializer::KSerializedElement;
using Engine::Json::Value;

// The expected texts are compared as strings, so member order and number format, such as 320.0,
// are part of what is checked.
constexpr char kInvertJson[] =
    R"({"guidString":"7c9e6679-7425-40de-944b-e07fc1f90ae7","drawState":{"position":{"x":320.0,"y":40.0,"width":0.0,"height":0.0}}})";
// Draw state and colour appear here although the test reads only an id into the node: default
// values are written out too.
constexpr char kSolidJson[] =
    R"({"guidString":"0f8fad5b-d9cb-469f-a165-70867728950e","drawState":{"position":{"x":0.0,"y":0.0,"width":0.0,"height":0.0}},"color":{"value":{"r":1.0,"g":1.0,"b":1.0,"a":1.0}}})";
constexpr char kEdgeJson[] =
    R"({"guidSerialized":"16fd2706-8baf-433b-82eb-8c7fada847da","outputSlot":{"nodeGuidSerialized":"0f8fad5b-d9cb-469f-a165-70867728950e","slotId":0},"inputSlot":{"nodeGuidSerialized":"7c9e6679-7425-40de-944b-e07fc1f90ae7","slotId":0}})";

template <class T>
std::shared_ptr<T> Read(const char* json) {
  auto item = std::make_shared<T>();
  // The hook comes after the read, so it finds the stored members in place.
  item->ReadStored(Engine::Json::Parse(json));
  item->OnAfterDeserialize();
  return item;
}

// Decoding through the codec lets the tests compare type name and JSON text as one value.
Element ElementOf(const Value& json) {
  Element element;
  Engine::Json::Codec<Element>::Read(json, element);
  return element;
}

class StoredFormTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { KNodeLibrary::RegisterNodeKinds(); }
};

TEST_F(StoredFormTest, SolidColorIntoInvertIsStoredMemberForMember) {
  KGraph graph;
  auto solid = Read<KSolidColorNode>(R"({"guidString":"0f8fad5b-d9cb-469f-a165-70867728950e"})");
  auto invert = Read<KInvertNode>(R"({"guidString":"7c9e6679-7425-40de-944b-e07fc1f90ae7"})");
  // A draw state other than zero shows that the node's own position is stored, not just a default.
  invert->SetDrawState({Engine::Rect{320, 40, 0, 0}});
  graph.GraphData()->AddNode(solid);
  graph.GraphData()->AddNode(invert);
  graph.GraphData()->AddEdge(Read<KEdge>(kEdgeJson));

  // The format nests JSON as text: the graph holds an element whose jsonData is a string, and the
  // nodes and edges inside it carry their own JSON as strings again. Each level has to be parsed
  // separately.
  const Element data = ElementOf(graph.Store()["graphDataSerialized"]);
  EXPECT_EQ(data.typeInfo.fullName, "Quorvel.Kiln.KGraphData");
  const Value dataJson = Engine::Json::Parse(data.jsonData.value());
  ASSERT_EQ(dataJson.size(), 2u);
  const Value& nodes = dataJson["nodesSerialized"];
  const Value& edges = dataJson["edgesSerialized"];
  ASSERT_EQ(nodes.size(), 2u);
  ASSERT_EQ(edges.size(), 1u);
  // Nodes are stored in the order they were added.
  EXPECT_EQ(ElementOf(nodes[0]), (Element{{"Quorvel.Kiln.KSolidColorNode"}, kSolidJson}));
  EXPECT_EQ(ElementOf(nodes[1]), (Element{{"Quorvel.Kiln.KInvertNode"}, kInvertJson}));
  EXPECT_EQ(ElementOf(edges[0]), (Element{{"Quorvel.Kiln.KEdge"}, kEdgeJson}));
}

TEST_F(StoredFormTest, EveryKindSurvivesStoringAndLoading) {
  KGraph graph;
  for (const KNodeKind& kind : KNodeLibrary::Entries()) {
    auto node = std::dynamic_pointer_cast<KAbstractTextureNode>(kind.factory(nullptr));
    ASSERT_NE(node, nullptr) << kind.fullName;
    graph.GraphData()->AddNode(node);
  }
  // Storing to text and parsing again, rather than passing the value on, also covers the number
  // and string formatting.
  const std::string stored = graph.Store().dump();

  KGraph loaded;
  loaded.Load(Engine::Json::Parse(stored));
  const auto& nodes = loaded.GraphData()->Nodes();
  ASSERT_EQ(nodes.size(), KNodeLibrary::Entries().size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(nodes[i]->TypeFullName(), KNodeLibrary::Entries()[i].fullName);
    EXPECT_EQ(nodes[i]->GUID(), graph.GraphData()->Nodes()[i]->GUID());
  }
  // Comparing the whole text catches members that the checks above do not look at. The nodes hold
  // defaults here, so a parameter ignored on loading would still pass; the parameter test below
  // closes that gap.
  EXPECT_EQ(loaded.Store().dump(), stored);
}

/// A stored value of the parameter's type that differs from its default `value`.
Value OtherValue(const KParameterDescription& p, const Value& value) {
  // "float[]" becomes "float", with limits and enum members kept, and each item is changed inside
  // its own "value" wrapper. An empty array comes back unchanged, which the caller's ASSERT_NE
  // reports.
  if (p.type.ends_with("[]")) {
    KParameterDescription element = p;
    element.type.resize(p.type.size() - 2);
    Value list = Value::array();
    for (const Value& item : value) list.push_back({{"value", OtherValue(element, item["value"])}});
    return list;
  }
  if (p.type == "bool") return !value.get<bool>();
  // An enum with a single member has no other listed value, so the next number is used.
  if (p.type == "enum") {
    for (const auto& member : p.members)
      if (member.value != value.get<int>()) return member.value;
    return value.get<int>() + 1;
  }
  if (p.type == "int" || p.type == "float") {
    const double v = value.get<double>();
    // Goes one up unless that passes the maximum; then it takes the middle between minimum and
    // value, or one down without a minimum. An int of 1 in 0..1 gives 0.5, which floor turns into
    // 0.
    const double other = p.max && v + 1 > *p.max ? (p.min ? (*p.min + v) / 2 : v - 1) : v + 1;
    return p.type == "int" ? Value(static_cast<int>(std::floor(other))) : Value(other);
  }
  if (p.type == "string") return value.is_string() ? value.get<std::string>() + "-b" : "b";
  if (p.type == "vector2" || p.type == "color" || p.type == "rect" || p.type == "record") {
    Value other = value;
    // Ranges are not applied here: a colour channel of 1.0 becomes 1.25 and has to survive storing
    // as it is.
    for (auto& [key, component] : other.items()) component = component.get<double>() + 0.25;
    return other;
  }
  Value other;
  // Curves and gradients are written by their own codecs, so the replacement has the form the
  // reader expects.
  if (p.type == "curve")
    Engine::Json::Codec<Engine::AnimationCurve>::Write(other,
                                                       Engine::AnimationCurve::EaseInOut(0, 0.25f, 1, 0.75f));
  if (p.type == "gradient") {
    Engine::Gradient g;
    g.SetKeys({{Engine::Color(1, 0, 0, 1), 0}, {Engine::Color(0, 0, 1, 1), 1}}, {{1, 0}, {0.5f, 1}});
    Engine::Json::Codec<Engine::Gradient>::Write(other, g);
  }
  return other;
}

TEST_F(StoredFormTest, EveryParameterOfEveryKindIsReadAndWrittenBack) {
  for (const KNodeKind& kind : KNodeLibrary::Entries()) {
    SCOPED_TRACE(kind.fullName);
    const KNodeDescription description = DescribeNodeKind(kind);
    auto written = std::dynamic_pointer_cast<KAbstractTextureNode>(kind.factory(nullptr));
    Value stored;
    written->WriteStored(stored);
    for (const KParameterDescription& p : description.parameters) {
      SCOPED_TRACE(p.name);
      ASSERT_TRUE(stored.contains(p.name));
      // Arrays and plain parameters are stored directly, others under "value". `field` is a
      // reference, so assigning to it changes `stored` itself.
      Value& field = p.type.ends_with("[]") || p.plain ? stored[p.name] : stored[p.name]["value"];
      const Value other = OtherValue(p, field);
      // A replacement equal to the default would let a parameter that is not read at all pass
      // unnoticed.
      ASSERT_NE(other, field);
      field = other;
    }
    // The second node starts from defaults, so the changed values in `again` can only have come
    // from the JSON.
    auto read = std::dynamic_pointer_cast<KAbstractTextureNode>(kind.factory(nullptr));
    read->ReadStored(stored);
    Value again;
    read->WriteStored(again);
    EXPECT_EQ(again, stored);
  }
}

TEST_F(StoredFormTest, OutputStoresItsIdAndUsageAndReadsAnyUsageNumber) {
  auto output = Read<KOutputNode>(
      R"({"guidString":"0f8fad5b-d9cb-469f-a165-70867728950e","outputId":{"value":"albedo"},"usage":{"value":7}})");
  EXPECT_EQ(output->OutputId().value, "albedo");
  // The number is kept as read, so a usage from stored data survives without being matched to a
  // named value.
  EXPECT_EQ(static_cast<int>(output->Usage().value), 7);

  KOutputNode fresh;
  Value json;
  fresh.WriteStored(json);
  // A new output node has the id "output" and usage 0, with the enum written as a number and not
  // as a name.
  EXPECT_EQ(json["outputId"].dump(), R"({"value":"output"})");
  EXPECT_EQ(json["usage"].dump(), R"({"value":0})");
}

}  // namespace
