/*
 * Tests how a graph is turned into JSON and back, from single elements through lists to whole
 * graphs. An element pairs a type name with the object's JSON held as text; the graph data is such
 * an element too, so nodes and edges sit as text inside text. The fixture registers the node kinds
 * first, because loading finds a kind by its name, and BuildExample uses fixed GUIDs so that
 * results can be compared as exact text. List elements that cannot be made are logged and skipped,
 * while faults in the graph as a whole make Load throw and change nothing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestNodes.h"
#include "engine/Log.h"
#include "graph/KGraphSerializer.h"
#include "graph/KParameters.h"

namespace {

using namespace KilnTest;
using Element = KGraphSerializer::KSerializedElement;
using Engine::Json::Value;

/// Stands in for the real Solid Color kind: one output and a stored colour parameter.
class KSolidColorNode : public KAbstractTextureNode {
  KILN_NODE_KIND(KSolidColorNode, .title = "Solid Color", .creationMenu = "Test/Solid Color",
                 .icon = "Kiln/NodeIcons/Test", .documentation = "")

 public:
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 0);
  KColorParameter color{Engine::Color::White()};

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }
  template <class V>
  void VisitStored(V& v) {
    // The base fields come first, which is why color is the last member in kSolidJson.
    KAbstractTextureNode::VisitStored(v);
    v("color", color);
  }

 protected:
  void Execute(KGraphContext context) override {
    context.RequestTargetRT(KSlotReference::Create(guid, outputSlot->Id()),
                            GetRenderTextureRequest(*outputSlot));
  }
};

/// Stands in for the real Invert kind: no stored fields of its own.
class KInvertNode : public KAbstractTextureNode {
  KILN_NODE_KIND(KInvertNode, .title = "Invert", .creationMenu = "Test/Invert", .icon = "Kiln/NodeIcons/Test",
                 .documentation = "")

 public:
  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);
  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override {
    context.GetInputTexture(KSlotReference::Create(guid, inputSlot->Id()));
    context.RequestTargetRT(KSlotReference::Create(guid, outputSlot->Id()),
                            GetRenderTextureRequest(*outputSlot));
  }
};

constexpr char kSolidGuid[] = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr char kInvertGuid[] = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
constexpr char kEdgeGuid[] = "16fd2706-8baf-433b-82eb-8c7fada847da";

// These texts are compared character for character with what Store writes, so member order and the
// trailing .0 matter. A further field visited by the base class would change both node texts.
constexpr char kInvertJson[] =
    R"({"guidString":"7c9e6679-7425-40de-944b-e07fc1f90ae7","drawState":{"position":{"x":320.0,"y":40.0,"width":0.0,"height":0.0}}})";
constexpr char kSolidJson[] =
    R"({"guidString":"0f8fad5b-d9cb-469f-a165-70867728950e","drawState":{"position":{"x":0.0,"y":0.0,"width":0.0,"height":0.0}},"color":{"value":{"r":1.0,"g":1.0,"b":1.0,"a":1.0}}})";
constexpr char kEdgeJson[] =
    R"({"guidSerialized":"16fd2706-8baf-433b-82eb-8c7fada847da","outputSlot":{"nodeGuidSerialized":"0f8fad5b-d9cb-469f-a165-70867728950e","slotId":0},"inputSlot":{"nodeGuidSerialized":"7c9e6679-7425-40de-944b-e07fc1f90ae7","slotId":0}})";

// Builds an item in two steps: ReadStored fills the fields from the JSON, then OnAfterDeserialize
// turns the stored GUID text into the GUID itself. Without the second step the item would not
// carry the GUID that the text names.
template <class T>
std::shared_ptr<T> Read(const char* json) {
  auto item = std::make_shared<T>();
  item->ReadStored(Engine::Json::Parse(json));
  item->OnAfterDeserialize();
  return item;
}

// Passing std::nullopt leaves the JSON text absent, which does not compare equal to a text that is
// there.
Element MakeElement(const char* type, std::optional<std::string> json) { return {{type}, std::move(json)}; }

/// Stored graph data text with the given elements.
std::string GraphDataJson(const std::vector<Element>& nodes, const std::vector<Element>& edges) {
  // The nodes must be written first: dump keeps the order of insertion, and the result is compared
  // as a whole with the text from Store.
  Value json;
  Engine::Json::Codec<std::vector<Element>>::Write(json["nodesSerialized"], nodes);
  Engine::Json::Codec<std::vector<Element>>::Write(json["edgesSerialized"], edges);
  return json.dump();
}

// Wraps the graph data text once more as the JSON text of an element. Resolution and precision are
// left out, so a load from this value also runs without those two members.
Value StoredGraph(const std::vector<Element>& nodes, const std::vector<Element>& edges) {
  Value json;
  Engine::Json::Codec<Element>::Write(json["graphDataSerialized"],
                                      MakeElement("Quorvel.Kiln.KGraphData", GraphDataJson(nodes, edges)));
  return json;
}

class SerializerTest : public ::testing::Test {
 protected:
  // Runs once for the suite, before its first test. Names that are not registered here, such as
  // KMysteryNode and KNoSuchNode, serve the tests of unknown kinds.
  static void SetUpTestSuite() {
    static constexpr KNodeKind kinds[] = {KNodeKind::Of<KSolidColorNode>(), KNodeKind::Of<KInvertNode>()};
    KTypeRegistry::RegisterNodeKinds(kinds);
    RegisterTestKinds();
  }

  /// The two-node example: a Solid Color node feeding an Invert node placed at (320, 40).
  void BuildExample() {
    // The items are read from text because an edge constructed from two slot references gets a new
    // GUID each time, which could not be compared with a fixed text.
    solid = Read<KSolidColorNode>(R"({"guidString":"0f8fad5b-d9cb-469f-a165-70867728950e"})");
    invert = Read<KInvertNode>(R"({"guidString":"7c9e6679-7425-40de-944b-e07fc1f90ae7"})");
    invert->SetDrawState({Engine::Rect{320, 40, 0, 0}});
    edge = Read<KEdge>(kEdgeJson);
    graph.GraphData()->AddNode(solid);
    graph.GraphData()->AddNode(invert);
    graph.GraphData()->AddEdge(edge);
  }

  KGraph graph;
  std::shared_ptr<KSolidColorNode> solid;
  std::shared_ptr<KInvertNode> invert;
  std::shared_ptr<KEdge> edge;
};

TEST_F(SerializerTest, StoresTheExampleMemberForMember) {
  BuildExample();
  const Value stored = graph.Store();

  const Element expected = MakeElement("Quorvel.Kiln.KGraphData",
                                       GraphDataJson({MakeElement("Quorvel.Kiln.KSolidColorNode", kSolidJson),
                                                      MakeElement("Quorvel.Kiln.KInvertNode", kInvertJson)},
                                                     {MakeElement("Quorvel.Kiln.KEdge", kEdgeJson)}));
  Element actual;
  Engine::Json::Codec<Element>::Read(stored["graphDataSerialized"], actual);
  EXPECT_EQ(actual.typeInfo.fullName, expected.typeInfo.fullName);
  EXPECT_EQ(actual.jsonData, expected.jsonData);
  // Cuts the text from baseResolution to the end, which pins the defaults of 512 by 512 and high
  // precision as well as their place after the graph data.
  EXPECT_EQ(stored.dump().substr(stored.dump().find(R"("baseResolution")")),
            R"("baseResolution":{"x":512,"y":512},"useHighPrecision":true})");
  EXPECT_TRUE(stored.dump().starts_with(
      R"({"graphDataSerialized":{"typeInfo":{"fullName":"Quorvel.Kiln.KGraphData"},"jsonData":"{\"nodesSerialized\":[{\"typeInfo\":)"));
}

TEST_F(SerializerTest, StoreAndLoadKeepGuidsValuesAndOrder) {
  BuildExample();
  auto extra = AddNode(graph, "extra");
  auto second = Link(graph, KSlotReference::Create(invert->GUID(), 1), extra->In());
  solid->color.value = Engine::Color(0.1f, 0.25f, 0.5f, 0.75f);
  graph.SetBaseResolution({300, 200});
  graph.SetUseHighPrecision(false);

  KGraph loaded;
  // Passing through dump and Parse tests values such as 0.1f by their decimal form, instead of
  // handing the numbers over in memory.
  loaded.Load(Engine::Json::Parse(graph.Store().dump()));

  const auto& data = *loaded.GraphData();
  ASSERT_EQ(data.Nodes().size(), 3u);
  EXPECT_EQ(data.Nodes()[0]->GUID(), solid->GUID());
  EXPECT_EQ(data.Nodes()[1]->GUID(), invert->GUID());
  EXPECT_EQ(data.Nodes()[2]->GUID(), extra->GUID());
  EXPECT_EQ(data.GetNodeByGUID(invert->GUID())->DrawState(), invert->DrawState());
  auto loadedSolid = std::dynamic_pointer_cast<KSolidColorNode>(data.Nodes()[0]);
  ASSERT_NE(loadedSolid, nullptr);
  EXPECT_EQ(loadedSolid->color.value, solid->color.value);
  ASSERT_EQ(data.Edges().size(), 2u);
  EXPECT_EQ(data.Edges()[0]->GUID(), edge->GUID());
  EXPECT_EQ(data.Edges()[1]->GUID(), second->GUID());
  EXPECT_TRUE(data.Edges()[1]->Equals(*second));
  EXPECT_EQ(data.GetEdgeByGUID(second->GUID()), data.Edges()[1]);
  EXPECT_EQ(loaded.BaseResolution(), Engine::Vector2Int(300, 200));
  EXPECT_FALSE(loaded.UseHighPrecision());
  EXPECT_EQ(data.Owner(), &loaded);
}

TEST_F(SerializerTest, ElementsCompareByTextAndPrintTheirTypeAndJson) {
  EXPECT_EQ(MakeElement("Quorvel.Kiln.KEdge", "J").ToString(), "Quorvel.Kiln.KEdge: { J }");
  EXPECT_EQ(MakeElement("A", "x"), MakeElement("A", "x"));
  EXPECT_NE(MakeElement("A", "x"), MakeElement("A", std::nullopt));
  EXPECT_NE(MakeElement("A", ""), MakeElement("A", std::nullopt));
  EXPECT_EQ(KGraphSerializer::NullElement(), Element{});
  EXPECT_EQ(KGraphSerializer::GetTypeAsSerializedData<KEdge>().fullName, "Quorvel.Kiln.KEdge");
  // Type names are matched by case, so the lower-case form of a known name is not found.
  EXPECT_FALSE(KGraphSerializer::GetTypeFromSerializedData({"quorvel.kiln.kedge"}).has_value());
  EXPECT_FALSE(KGraphSerializer::GetTypeFromSerializedData({""}).has_value());
}

TEST_F(SerializerTest, SingleFormsFailWithTheirMessages) {
  try {
    KGraphSerializer::Serialize(std::shared_ptr<IKStoredObject>());
    ADD_FAILURE();
  } catch (const Engine::ArgumentNullException& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot serialize null item");
    EXPECT_EQ(e.ParamName(), "item");
  }
  struct Case {
    Element element;
    std::string message;
  };
  // An absent type name counts as an invalid type, while a well-formed name that no kind has is a
  // type not found. Both are caught as ArgumentException, so the message tells them apart.
  for (const Case& c :
       {Case{MakeElement("", "{}"), "Cannot deserialize the item, object type is invalid."},
        Case{Element{{std::nullopt}, "{}"}, "Cannot deserialize the item, object type is invalid."},
        Case{MakeElement("Quorvel.Kiln.KNoSuchNode", "{}"),
             "Cannot deserialize the item, object type not found."}}) {
    try {
      KGraphSerializer::Deserialize<IKEdge>(c.element);
      ADD_FAILURE() << c.message;
    } catch (const Engine::ArgumentException& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  EXPECT_THROW(KGraphSerializer::Deserialize<IKEdge>(MakeElement("Quorvel.Kiln.KEdge", "{oops")),
               Engine::FormatException);
  // The broken text that raises FormatException for a KEdge just above does no harm here. The list
  // form differs from this quiet null: it logs an element of another kind as an error.
  EXPECT_EQ(KGraphSerializer::Deserialize<IKEdge>(MakeElement("Quorvel.Kiln.KInvertNode", "{oops")), nullptr)
      << "an element of another kind is absent before its text is read";
}

TEST_F(SerializerTest, ListFormsLogAndSkipWhatFails) {
  Engine::LogCapture log;
  auto elements = KGraphSerializer::Serialize(
      std::vector<std::shared_ptr<IKEdge>>{std::make_shared<KEdge>(), nullptr, std::make_shared<KEdge>()});
  EXPECT_EQ(elements.size(), 2u);
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Cannot serialize null item"}));

  log.Clear();
  // Elements 2, 3 and 4 fail, for an unknown type, an array in place of an object, and a type that
  // is no edge. Elements 1 and 5 are kept, so neither an object without members nor an absent text
  // is an error at this stage.
  auto edges = KGraphSerializer::Deserialize<IKEdge>(
      {MakeElement("Quorvel.Kiln.KEdge", "{}"), MakeElement("Quorvel.Kiln.KNoSuchNode", "{}"),
       MakeElement("Quorvel.Kiln.KEdge", "[1]"), MakeElement("Quorvel.Kiln.KInvertNode", "{}"),
       MakeElement("Quorvel.Kiln.KEdge", std::nullopt)});
  EXPECT_EQ(edges.size(), 2u);
  ASSERT_EQ(log.Errors().size(), 3u);
  // Each line names the element: by its GUID where its text holds one, else by its place.
  EXPECT_EQ(log.Errors()[0],
            "edge 2 of 5 (Quorvel.Kiln.KNoSuchNode): Cannot deserialize the item, object type not found.");
  EXPECT_THAT(log.Errors()[1], ::testing::StartsWith("edge 3 of 5 (Quorvel.Kiln.KEdge): "));
  EXPECT_EQ(log.Errors()[2],
            "edge 4 of 5 (Quorvel.Kiln.KInvertNode): Cannot deserialize the item, object type "
            "Quorvel.Kiln.KInvertNode is not of the kind expected here.");
}

TEST_F(SerializerTest, ANodeOfAnUnknownKindIsSkippedWithItsEdges) {
  Engine::LogCapture log;
  graph.Load(StoredGraph({MakeElement("Quorvel.Kiln.KSolidColorNode", kSolidJson),
                          MakeElement("Quorvel.Kiln.KMysteryNode", kInvertJson)},
                         {MakeElement("Quorvel.Kiln.KEdge", kEdgeJson)}));
  EXPECT_EQ(graph.GraphData()->Nodes().size(), 1u);
  // The edge names the skipped node as its input end, so it goes too, without a log line of its
  // own.
  EXPECT_TRUE(graph.GraphData()->Edges().empty());
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{"node 7c9e6679-7425-40de-944b-e07fc1f90ae7 "
                                                    "(Quorvel.Kiln.KMysteryNode): Cannot deserialize the "
                                                    "item, object type not found."}));
}

TEST_F(SerializerTest, AMissingParameterKeepsTheConstructorsDefault) {
  // The stored object has no color, so the node keeps White from its member initialiser. The
  // member called unknown matches no stored field and is ignored.
  graph.Load(
      StoredGraph({MakeElement("Quorvel.Kiln.KSolidColorNode",
                               R"({"guidString":"0f8fad5b-d9cb-469f-a165-70867728950e","unknown":3})")},
                  {}));
  auto node = std::dynamic_pointer_cast<KSolidColorNode>(graph.GraphData()->Nodes().at(0));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->color.value, Engine::Color::White());
}

TEST_F(SerializerTest, AFailedLoadLeavesTheGraphAsItWas) {
  BuildExample();
  graph.SetBaseResolution({64, 64});
  // Holding the old data object lets the loop check identity as well as contents: a failed Load
  // must neither replace it nor alter it.
  const auto before = graph.GraphData();
  struct Case {
    const char* what;
    Value stored;
  };
  Value emptyTexts;
  emptyTexts["graphDataSerialized"] = Value::parse(R"({"typeInfo":{"fullName":""},"jsonData":""})");
  Value wrongKind;
  // KEdge is a known type, so this case fails on the kind and not on the lookup. In the place of
  // the graph data it cannot be skipped the way a list element is.
  wrongKind["graphDataSerialized"] =
      Value::parse(R"({"typeInfo":{"fullName":"Quorvel.Kiln.KEdge"},"jsonData":"{}"})");
  const Case cases[] = {
      {"node text empty, so its GUID is absent",
       StoredGraph({MakeElement("Quorvel.Kiln.KInvertNode", "")}, {})},
      {"malformed edge GUID",
       StoredGraph({}, {MakeElement("Quorvel.Kiln.KEdge", R"({"guidSerialized":"nope"})")})},
      {"two nodes with one GUID", StoredGraph({MakeElement("Quorvel.Kiln.KInvertNode", kInvertJson),
                                               MakeElement("Quorvel.Kiln.KSolidColorNode", kInvertJson)},
                                              {})},
      {"graph data texts empty", emptyTexts},
      {"graph data of the wrong kind", wrongKind},
      {"graph data text malformed",
       [] {
         Value v;
         v["graphDataSerialized"] =
             Value::parse(R"({"typeInfo":{"fullName":"Quorvel.Kiln.KGraphData"},"jsonData":"{"})");
         // A valid resolution beside broken graph data: if Load applied it before the data was
         // read, the check for 64 by 64 would fail.
         v["baseResolution"] = Value::parse(R"({"x":9,"y":9})");
         return v;
       }()},
      {"two edges into one input",
       StoredGraph(
           {MakeElement("Quorvel.Kiln.KSolidColorNode", kSolidJson),
            MakeElement("Quorvel.Kiln.KInvertNode", kInvertJson)},
           {MakeElement("Quorvel.Kiln.KEdge", kEdgeJson),
            MakeElement(
                "Quorvel.Kiln.KEdge",
                R"({"guidSerialized":"2c1b8b3e-43c8-4a50-9a55-6f7e3b1b2f10","outputSlot":{"nodeGuidSerialized":"0f8fad5b-d9cb-469f-a165-70867728950e","slotId":0},"inputSlot":{"nodeGuidSerialized":"7c9e6679-7425-40de-944b-e07fc1f90ae7","slotId":0}})")})},
  };
  // The last case has two edges with different GUIDs that both end at slot 0 of the Invert node,
  // and an input takes only one. Unlike a node of an unknown kind, each of these faults stops the
  // whole load.
  for (const Case& c : cases) {
    EXPECT_THROW(graph.Load(c.stored), Engine::Exception) << c.what;
    EXPECT_EQ(graph.GraphData(), before) << c.what;
    EXPECT_EQ(before->Nodes().size(), 2u) << c.what;
    EXPECT_EQ(graph.BaseResolution(), Engine::Vector2Int(64, 64)) << c.what;
  }
  try {
    graph.Load(emptyTexts);
  } catch (const Engine::ArgumentException& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot deserialize the item, object type is invalid.");
  }
}

TEST_F(SerializerTest, TheNullElementLoadsAsEmptyGraphData) {
  BuildExample();
  KGraph empty;
  // A node is present beforehand, so an empty result shows that the load replaced the data rather
  // than leaving it alone.
  empty.GraphData()->AddNode(std::make_shared<KInvertNode>());
  Value stored;
  Engine::Json::Codec<Element>::Write(stored["graphDataSerialized"], KGraphSerializer::NullElement());
  empty.Load(stored);
  EXPECT_TRUE(empty.GraphData()->Nodes().empty());
  EXPECT_EQ(empty.GraphData()->Owner(), &empty);
}

TEST_F(SerializerTest, CopySerializeDataToMakesADeepCopyThatReusesTheOthersPool) {
  BuildExample();
  graph.SetBaseResolution({16, 16});
  KGraph other;
  other.SetBaseResolution({16, 16});
  // The first copy gives other the same GUIDs as graph. Running other then creates its textures,
  // and one is kept for comparison after the second copy.
  graph.CopySerializeDataTo(other);
  other.Execute();
  auto texture = other.GetMainRT(invert->GUID());

  solid->color.value = Engine::Color::Black();
  // The second copy replaces the nodes of other but is not followed by another Execute, so the
  // texture found below is the one from the earlier run.
  graph.CopySerializeDataTo(other);
  auto copied = std::dynamic_pointer_cast<KSolidColorNode>(other.GraphData()->GetNodeByGUID(solid->GUID()));
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, solid);
  EXPECT_EQ(copied->color.value, Engine::Color::Black());
  copied->color.value = Engine::Color::Clear();
  EXPECT_EQ(solid->color.value, Engine::Color::Black()) << "the copy does not share parameters";
  EXPECT_EQ(other.GraphData()->Edges().size(), 1u);
  EXPECT_EQ(other.GetMainRT(invert->GUID()), texture)
      << "the same GUIDs find the other graph's pooled textures";
  EXPECT_EQ(graph.GetMainRT(invert->GUID()), nullptr);
}

TEST_F(SerializerTest, NodeKindRegistrationIsIdempotentAndRefusesAnotherKindUnderATakenName) {
  const auto before = KTypeRegistry::NodeKinds().size();
  RegisterTestKinds();
  EXPECT_EQ(KTypeRegistry::NodeKinds().size(), before);
  // Claims the probe's full name with the factory and metadata of the Invert kind. Registering the
  // same kind again is harmless, but a name bound to a different kind must be refused, or stored
  // graphs could load as the wrong node.
  const KNodeKind impostor[] = {
      {KProbeNode::kTypeFullName, KNodeKind::Of<KInvertNode>().factory, &KInvertNode::Metadata}};
  EXPECT_THROW(KTypeRegistry::RegisterNodeKinds(impostor), Engine::InvalidOperationException);
  EXPECT_TRUE(KTypeRegistry::Find("Quorvel.Kiln.KGraphData").has_value());
  EXPECT_TRUE(KTypeRegistry::Find("Quorvel.Kiln.KEdge").has_value());
}

}  // namespace
