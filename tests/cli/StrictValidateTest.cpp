// validate --strict against copies of one small graph, each broken in one way a hand edit or a
// tool breaks graphs: each fails, with one line naming the file and, where there is one, the
// element's GUID, its kind's title and the field.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "CliTestSupport.h"
#include "KilnCli.h"

namespace Quorvel::Kiln::Cli::Testing {
namespace {

using Engine::Json::Value;

// kA, kB and kC are node GUIDs, kE1 and kE2 edge GUIDs. In the base graph kA is the Solid Color
// and kB the Output. kC belongs to whatever third node a case adds; the missing-node case adds
// none and lets an edge end there all the same.
constexpr const char* kA = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr const char* kB = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
constexpr const char* kC = "3f2a9c41-8e7b-4d15-a6c3-52b0e9d7f184";
constexpr const char* kE1 = "16fd2706-8baf-433b-82eb-8c7fada847da";
constexpr const char* kE2 = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";

// A case can pass extra stored members through `fields`; the misspelt-member case uses this to
// slip in 'colour', which the node has no field for.
Value Solid(const char* guid, Value fields = Value::object()) {
  return NodeElement("KSolidColorNode", NodeJson(guid, std::move(fields)));
}
// `more` is merged last, so a key it holds replaces the default given here: {"usage": {"value":
// 12}} takes the place of usage 0, while the output id stays "color".
Value Output(const char* guid, const char* id = "color", Value more = Value::object()) {
  Value fields = {{"outputId", {{"value", id}}}, {"usage", {{"value", 0}}}};
  fields.update(more);
  return NodeElement("KOutputNode", NodeJson(guid, fields));
}
// The source comes first: `from` is the output end and `to` the input end, as the expected
// messages for the missing slot and the missing node show. Swapping the two makes the
// wrong-direction case.
Value Edge(const char* guid, const char* from, int fromSlot, const char* to, int toSlot) {
  return EdgeElement(guid, from, fromSlot, to, toSlot);
}

class StrictValidateTest : public CliTest {};

// Each case changes one thing in the two-node base graph, writes it under a name of its own and
// runs the command on that file. Both the exit status and the wording are checked, so a case
// cannot pass by failing for some other reason.
TEST_F(StrictValidateTest, EachBrokenCopyFailsWithOneLineNamingTheFileAndTheElement) {
  const std::string a = kA, b = kB, c = kC, e1 = kE1, e2 = kE2;
  const Value base = GraphDocument({Solid(kA), Output(kB)}, {Edge(kE1, kA, 0, kB, 0)});
  // The unbroken graph has to pass first. If it did not, every case below would fail for a fault
  // they share and prove nothing about its own, hence ASSERT.
  ASSERT_EQ(RunKiln({"validate", "--strict", WriteGraph("base.kiln", base).string()}).status, kSuccess);

  // A copy, so that the change to the resolution stays out of `base`.
  Value resolution = base;
  resolution["baseResolution"]["x"] = 5000;
  Value misspelt = GraphDocument({Solid(kA, {{"colour", 1}}), Output(kB)}, {Edge(kE1, kA, 0, kB, 0)});
  // The third node is made without a type here, and its type information is then replaced by an
  // empty object below, which gives the "(no type name)" form of the message.
  Value emptyType = GraphDocument({Solid(kA), Output(kB), Element(std::nullopt, NodeJson(kC).dump())},
                                  {Edge(kE1, kA, 0, kB, 0)});
  // The graph's data is stored as JSON text inside a JSON string, so it has to be parsed, changed
  // and written back as text; indexing straight into the outer document would not reach the nodes.
  // Index 2 is the kC node, third in the list above.
  emptyType["graphDataSerialized"]["jsonData"] = [&] {
    Value data = Value::parse(emptyType["graphDataSerialized"]["jsonData"].get<std::string>());
    data["nodesSerialized"][2]["typeInfo"] = Value::object();
    return data.dump();
  }();
  // No edge is given, so the shortened GUID is the only malformed reference in the graph. The
  // expected line names no node, unlike those for faults found in a node whose GUID could be read.
  Value badGuid = GraphDocument({Solid("0f8fad5b-d9cb"), Output(kB)}, {});

  const struct {
    // Serves both as the trace label and as the stem of the file written, so it must be usable in
    // a file name and differ from case to case.
    const char* name;
    Value doc;
    // The text to look for, with % where the path of the file goes, as that is known only once the
    // file is written. A part of the line is enough: the shared-output-id entry, for one, stops
    // after the quoted id.
    std::string line;
  } cases[] = {
      {"empty-id", GraphDocument({Solid(kA), Output(kB, "")}, {Edge(kE1, kA, 0, kB, 0)}),
       "warning: %: node " + b + " (Output) has an empty output id; render refuses to save it."},
      {"out-of-range",
       GraphDocument(
           {Solid(kA), Output(kB), NodeElement("KBrickNode", NodeJson(kC, {{"gapSize", {{"value", 3.0}}}}))},
           {Edge(kE1, kA, 0, kB, 0)}),
       "warning: %: node " + c + " (Brick): 'gapSize' is 3.0, outside 0.0 to 1.0"},
      {"no-member",
       GraphDocument({Solid(kA), Output(kB, "color", {{"usage", {{"value", 12}}}})},
                     {Edge(kE1, kA, 0, kB, 0)}),
       "warning: %: node " + b +
           " (Output): 'usage' is 12, which names no member (None 0, Albedo 1, Height 2, Normal 3, Roughness "
           "4, "
           "Metallic 5, AmbientOcclusion 6, Emission 7, Opacity 8)."},
      {"unconnected", GraphDocument({Solid(kA), Output(kB)}, {}),
       "warning: %: node " + b + " (Output) has nothing connected to its input; it saves black."},
      {"missing-node", GraphDocument({Solid(kA), Output(kB)}, {Edge(kE1, kA, 0, kC, 0)}),
       "dropped: %: edge " + e1 + ": its input end names node " + c + ", which the graph does not have"},
      {"missing-slot", GraphDocument({Solid(kA), Output(kB)}, {Edge(kE1, kA, 5, kB, 0)}),
       "dropped: %: edge " + e1 + ": its output end names slot 5 of node " + a +
           " (Solid Color), which has no such slot"},
      {"repeated-node-guid", GraphDocument({Solid(kA), Solid(kA), Output(kB)}, {Edge(kE1, kA, 0, kB, 0)}),
       "error: %: An item with the same key has already been added. Key: " + a +
           " (2 nodes have this GUID: Solid Color and Solid Color; a GUID names one node)"},
      {"two-edges-into-one-input",
       GraphDocument({Solid(kA), Solid(kC), Output(kB)}, {Edge(kE1, kA, 0, kB, 0), Edge(kE2, kC, 0, kB, 0)}),
       "error: %: An item with the same key has already been added. Key: " + b + " slot 0 (edges " + e1 +
           " and " + e2 + " both end at input slot 0 \"Input\" of node " + b +
           " (Output); an input takes one edge)"},
      {"repeated-edge-guid",
       GraphDocument({Solid(kA), Output(kB), Output(kC, "other")},
                     {Edge(kE1, kA, 0, kB, 0), Edge(kE1, kA, 0, kC, 0)}),
       "error: %: An item with the same key has already been added. Key: " + e1 +
           " (2 edges have this GUID; a GUID names one edge)"},
      {"unknown-kind",
       GraphDocument({Solid(kA), Output(kB), NodeElement("KNoSuchNode", NodeJson(kC))},
                     {Edge(kE1, kA, 0, kB, 0)}),
       "error: %: node " + c +
           " (Quorvel.Kiln.KNoSuchNode): Cannot deserialize the item, object type not found."},
      {"empty-type-info", emptyType, "error: %: node " + c + " (no type name): Cannot deserialize the item"},
      {"malformed-guid", badGuid, "error: %: Guid should contain 32 digits with 4 dashes"},
      {"misspelt-member", misspelt,
       "warning: %: node " + a + ": stored member 'colour' is read by no field of KSolidColorNode."},
      {"resolution", resolution, "warning: %: 'baseResolution.x' is 5000, outside 1..4096; using 4096."},
      {"wrong-direction", GraphDocument({Solid(kA), Output(kB)}, {Edge(kE1, kB, 0, kA, 0)}),
       "warning: %: edge " + e1 + " links slots of the wrong direction"},
      {"edge-with-node-guid", GraphDocument({Solid(kA), Output(kB)}, {Edge(kA, kA, 0, kB, 0)}),
       "warning: %: edge " + a + " has the GUID of node " + a +
           " (Solid Color); a GUID should name one element."},
      {"missing-texture",
       GraphDocument({NodeElement("KLoadTextureNode",
                                  NodeJson(kA, {{"filePath", {{"value", "Resources/Textures/Missing"}}}})),
                      Output(kB)},
                     {Edge(kE1, kA, 0, kB, 0)}),
       "warning: %: Load Texture " + a + ": 'Resources/Textures/Missing' names no usable resource"},
      {"shared-output-id",
       GraphDocument({Solid(kA), Output(kB), Output(kC)}, {Edge(kE1, kA, 0, kB, 0), Edge(kE2, kA, 0, kC, 0)}),
       "warning: %: 2 Output nodes have the output id \"color\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = WriteGraph(std::string(c.name) + ".kiln", c.doc);
    const auto result = RunKiln({"validate", "--strict", file.string()});
    // Lines that begin with "warning:" or "dropped:" must fail the command just as "error:" does;
    // that is what --strict is tested for here.
    EXPECT_EQ(result.status, kFailure);
    const std::string expected = Replace(c.line, "%", file.string());
    // Both streams are searched together, so a case does not say which of them carries its line.
    std::istringstream lines(result.out + result.err);
    bool found = false;
    // Searching line by line, not in the whole text, makes a message that is broken over two lines
    // count as missing.
    for (std::string line; std::getline(lines, line);)
      found = found || line.find(expected) != std::string::npos;
    EXPECT_TRUE(found) << "expected a line with\n  " << expected << "\nin\n" << result.out << result.err;
  }
}

}  // namespace
}  // namespace Quorvel::Kiln::Cli::Testing
