/*
 * Checks the graph file format from both sides: that storing and loading gives back the same graph
 * and bytes, and that input which cannot be used is reported in a set way. A document that is
 * wrong as a whole throws an error naming the file and leaves the target graph alone, while a
 * single unreadable element is logged and left out. Most inputs are made from one valid document
 * of two connected probes, changed in one place, so each case has one cause. The rest covers files
 * the system or the size limit keeps from being read or written.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CliTestNodes.h"
#include "CliTestSupport.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "graph/KEdge.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "graph/KGraphFile.h"
#include "nodes/outputs/KOutputNode.h"

namespace Quorvel::Kiln::Cli::Testing {
namespace {

using Engine::Json::Value;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr const char* kA = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr const char* kB = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
constexpr const char* kEdge = "16fd2706-8baf-433b-82eb-8c7fada847da";

Value ProbeElement(const char* guid) { return NodeElement("KCliProbeNode", NodeJson(guid)); }

// The valid starting point: slot 1 of kA feeds slot 0 of kB. It gives no size, and the clamping
// test relies on the resulting 16x16.
Value TwoProbes() {
  return GraphDocument({ProbeElement(kA), ProbeElement(kB)}, {EdgeElement(kEdge, kA, 1, kB, 0)});
}

class GraphFileTest : public CliTest {
 protected:
  // The probe kind has to be registered before a test parses a document that names it, otherwise
  // its nodes would be dropped as being of unknown type.
  void SetUp() override {
    CliTest::SetUp();
    RegisterCliTestKinds();
  }
};

TEST_F(GraphFileTest, StoreIsStableAndKeepsEveryField) {
  KGraph graph;
  auto a = std::make_shared<KCliProbeNode>();
  auto b = std::make_shared<KCliProbeNode>();
  // The quotation marks have to survive being escaped once for each level of JSON held as a string
  // within JSON.
  b->label.value = "second \"one\"";
  b->usage.value = KTextureUsage::Normal;
  b->SetDrawState({{320, 40, 0, 0}});
  graph.GraphData()->AddNode(a);
  graph.GraphData()->AddNode(b);
  // The edge runs from the first reference to the second: slot 1 of a into slot 0 of b, as in
  // TwoProbes.
  graph.GraphData()->AddEdge(
      std::make_shared<KEdge>(KSlotReference::Create(a->GUID(), 1), KSlotReference::Create(b->GUID(), 0)));
  graph.SetBaseResolution({300, 200});
  graph.SetUseHighPrecision(false);

  const std::string text = KGraphFile::Store(graph);
  // Fixes the order of members and the indentation by two spaces, since stored graphs are compared
  // by their bytes. The second check covers the end of the text with its final newline.
  EXPECT_THAT(text, StartsWith("{\n  \"graphDataSerialized\": {\n    \"typeInfo\": {\n      \"fullName\": "
                               "\"Quorvel.Kiln.KGraphData\"\n    },\n    \"jsonData\": "));
  EXPECT_THAT(text, HasSubstr("\n  \"baseResolution\": {\n    \"x\": 300,\n    \"y\": 200\n  },\n  "
                              "\"useHighPrecision\": false\n}\n"));

  const auto file = dir / "graph.kiln";
  KGraphFile::Save(graph, file);
  EXPECT_EQ(ReadFile(file), text);

  KGraph loaded;
  // The counts say how many elements the file holds, not how many were loaded. Here nothing is
  // lost, so both agree.
  const auto counts = KGraphFile::Load(file, loaded);
  EXPECT_EQ(counts.nodes, 2u);
  EXPECT_EQ(counts.edges, 1u);
  EXPECT_EQ(loaded.BaseResolution(), Engine::Vector2Int(300, 200));
  EXPECT_FALSE(loaded.UseHighPrecision());
  const auto& nodes = loaded.GraphData()->Nodes();
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[1]->GUID(), b->GUID());
  auto second = std::dynamic_pointer_cast<KCliProbeNode>(nodes[1]);
  EXPECT_EQ(second->label.value, "second \"one\"");
  EXPECT_EQ(second->usage.value, KTextureUsage::Normal);
  // Storing the loaded graph has to give the first text again, which also covers fields not
  // checked one by one above, such as the draw state.
  EXPECT_EQ(KGraphFile::Store(loaded), text);
  // The folder of pictures and such beside the file is where its stored paths lead.
  EXPECT_EQ(Engine::Resources::GraphFile(), file);
}

// One document that must be refused as a whole, with a part of the message expected for it.
struct BadFile {
  const char* what;
  std::string text;
  const char* message;
};

// Works on its own copy, so calls can be nested and the caller's document stays as it was. The
// pointer is a path such as "/baseResolution/x".
Value With(Value doc, const std::string& pointer, Value value) {
  doc[Value::json_pointer(pointer)] = std::move(value);
  return doc;
}

Value Without(Value doc, const std::string& key) {
  doc.erase(key);
  return doc;
}

// Swaps the graph data for an element with the given type name and text; nullopt and an empty
// string are separate cases.
Value WithGraphData(const std::optional<std::string>& fullName, const std::optional<std::string>& jsonData) {
  return With(TwoProbes(), "/graphDataSerialized", Element(fullName, jsonData));
}

Value WithNodes(std::vector<Value> nodes) { return GraphDocument(std::move(nodes), {}); }

std::vector<BadFile> BadFiles() {
  const std::string good = TwoProbes().dump(2);
  // Takes a member out of the graph data element, one level below what Without can reach.
  auto elementWithout = [](const char* key) {
    Value doc = TwoProbes();
    doc["graphDataSerialized"].erase(key);
    return doc.dump();
  };
  // Syntax errors carry line and column: in the second-line case two spaces, the quoted key, a
  // colon and a space take 25 characters, so the bad word starts at column 26. The last three
  // cases break uniqueness: of node GUIDs, of edge GUIDs, and of the edge that feeds an input,
  // where the two edges have different GUIDs but both end at slot 0 of kB.
  return {
      {"empty", "", "bad.kiln:1:1: syntax error while parsing value - unexpected end of input"},
      {"not JSON", "graph: yes", "bad.kiln:1:1: syntax error while parsing value - invalid literal"},
      {"not JSON on a later line", "{\n  \"graphDataSerialized\": yes", "bad.kiln:2:26: syntax error"},
      {"truncated", good.substr(0, good.size() / 2), "bad.kiln:6:"},
      {"an array", "[]", "not a JSON object"},
      {"no graph data", Without(TwoProbes(), "graphDataSerialized").dump(),
       "Missing field 'graphDataSerialized'"},
      {"no resolution", Without(TwoProbes(), "baseResolution").dump(), "Missing field 'baseResolution'"},
      {"no precision", Without(TwoProbes(), "useHighPrecision").dump(), "Missing field 'useHighPrecision'"},
      {"element without text", elementWithout("jsonData"), "Missing field 'jsonData'"},
      {"element without type", elementWithout("typeInfo"), "Missing field 'typeInfo'"},
      {"graph data a string", With(TwoProbes(), "/graphDataSerialized", "x").dump(), "not an element object"},
      {"resolution a string", With(TwoProbes(), "/baseResolution", "512").dump(), "not an object"},
      {"resolution without y", With(TwoProbes(), "/baseResolution", {{"x", 4}}).dump(), "Missing field 'y'"},
      {"width fractional", With(TwoProbes(), "/baseResolution/x", 12.5).dump(),
       "'baseResolution.x' is 12.5, not an integer."},
      {"width a string", With(TwoProbes(), "/baseResolution/x", "64").dump(), "'baseResolution.x' is \"64\""},
      {"precision a number", With(TwoProbes(), "/useHighPrecision", 1).dump(), "not a boolean"},
      {"graph data with empty texts", WithGraphData("", "").dump(), "object type is invalid"},
      {"graph data of unknown type", WithGraphData("Quorvel.Kiln.KGraphDatum", "{}").dump(),
       "object type not found"},
      {"graph data of a node type", WithGraphData("Quorvel.Kiln.KCliProbeNode", "{}").dump(),
       "KCliProbeNode"},
      {"graph data text not JSON", WithGraphData("Quorvel.Kiln.KGraphData", "{\"nodes").dump(),
       "parse error"},
      {"node list not a list", WithGraphData("Quorvel.Kiln.KGraphData", R"({"nodesSerialized":{}})").dump(),
       "Expected an array"},
      {"malformed node GUID", WithNodes({NodeElement("KCliProbeNode", NodeJson("0f8fad5b-d9cb"))}).dump(),
       "Guid should contain 32 digits"},
      {"node without GUID", WithNodes({Element("Quorvel.Kiln.KCliProbeNode", "")}).dump(),
       "Value cannot be null"},
      {"repeated node GUID", WithNodes({ProbeElement(kA), ProbeElement(kA)}).dump(), "same key"},
      {"repeated edge GUID",
       GraphDocument({ProbeElement(kA), ProbeElement(kB)},
                     {EdgeElement(kEdge, kA, 1, kB, 0), EdgeElement(kEdge, kB, 1, kA, 0)})
           .dump(),
       "same key"},
      {"two edges into one input",
       GraphDocument({ProbeElement(kA), ProbeElement(kB)},
                     {EdgeElement(kEdge, kA, 1, kB, 0), EdgeElement(kA, kB, 1, kB, 0)})
           .dump(),
       "same key"},
  };
}

TEST_F(GraphFileTest, BadFilesAreOneFormatErrorNamingTheFileAndLeaveTheGraphAsItWas) {
  KGraph graph;
  KGraphFile::Parse(TwoProbes().dump(), "good.kiln", graph);
  // A size none of the bad documents has, so a load that set the resolution before failing would
  // show up.
  graph.SetBaseResolution({32, 48});
  const std::string before = KGraphFile::Store(graph);
  // Holds the node pointers themselves. Comparing them catches a load that replaced the nodes by
  // equal copies, which the comparison of stored text would miss.
  const auto nodesBefore = graph.GraphData()->Nodes();

  Engine::LogCapture log;
  for (const auto& bad : BadFiles()) {
    // The more specific type is caught first. Any other exception fails the case, as callers are
    // meant to handle one kind of error for a bad document.
    try {
      KGraphFile::Parse(bad.text, "bad.kiln", graph);
      ADD_FAILURE() << bad.what << ": loaded";
    } catch (const Engine::FormatException& e) {
      EXPECT_THAT(e.what(), StartsWith("bad.kiln:")) << bad.what;
      EXPECT_THAT(e.what(), HasSubstr(bad.message)) << bad.what;
    } catch (const std::exception& e) {
      ADD_FAILURE() << bad.what << ": not a FormatException: " << e.what();
    }
    EXPECT_EQ(graph.GraphData()->Nodes(), nodesBefore) << bad.what;
    EXPECT_EQ(KGraphFile::Store(graph), before) << bad.what;
  }
}

TEST_F(GraphFileTest, AStoredResolutionOutsideTheLimitsIsClampedWithAWarning) {
  // 1e300 fits no integer type, so it has to be clamped while it is still a floating-point number.
  // 64.0 has no fraction and passes as 64 without a warning, whereas 12.5 is an error in the list
  // of bad files.
  const std::vector<std::tuple<const char*, Value, Engine::Vector2Int, const char*>> cases = {
      {"/baseResolution/x", 0, {1, 16}, "'baseResolution.x' is 0, outside 1..4096; using 1."},
      {"/baseResolution/y", 5000, {16, 4096}, "'baseResolution.y' is 5000, outside 1..4096; using 4096."},
      {"/baseResolution/x", -3, {1, 16}, "'baseResolution.x' is -3, outside 1..4096; using 1."},
      {"/baseResolution/x", 1e300, {4096, 16}, "'baseResolution.x' is 1e+300, outside 1..4096; using 4096."},
      {"/baseResolution/x", 64.0, {64, 16}, nullptr},
  };
  for (const auto& [pointer, value, size, warning] : cases) {
    KGraph graph;
    const auto stored = KGraphFile::Parse(With(TwoProbes(), pointer, value).dump(), "big.kiln", graph);
    EXPECT_EQ(graph.BaseResolution(), size) << value;
    if (warning)
      EXPECT_THAT(stored.warnings, ::testing::ElementsAre(warning));
    else
      EXPECT_THAT(stored.warnings, ::testing::IsEmpty());
    EXPECT_EQ(graph.GraphData()->Nodes().size(), 2u);
  }
}

TEST_F(GraphFileTest, MissingAndOversizedFilesAreRefusedUnread) {
  KGraph graph;
  EXPECT_THROW(KGraphFile::Load(dir / "missing.kiln", graph), Engine::Exception);
  // A directory is refused as well, here the test's own.
  EXPECT_THROW(KGraphFile::Load(dir, graph), Engine::Exception);
  const auto big = dir / "big.kiln";
  // Extending the file to one byte over the limit avoids writing 64 MiB of text. The content no
  // longer matters, because the size has to be checked before anything is read.
  std::filesystem::resize_file(WriteGraph("big.kiln", TwoProbes()), KGraphFile::kMaxFileSize + 1);
  try {
    KGraphFile::Load(big, graph);
    ADD_FAILURE() << "loaded";
  } catch (const Engine::FormatException& e) {
    EXPECT_THAT(e.what(), HasSubstr("larger than 64 MiB"));
  }
  // A FIFO nobody writes to once kept the load waiting in its open for ever.
  const auto fifo = dir / "fifo.kiln";
  // Opening a FIFO for reading normally blocks until a writer appears, so the kind of file has to
  // be settled without such an open.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  try {
    KGraphFile::Load(fifo, graph);
    ADD_FAILURE() << "loaded";
  } catch (const Engine::Exception& e) {
    EXPECT_THAT(e.what(), HasSubstr("it is not a regular file"));
  }
}

// Escaping doubles quotes at each level of nesting, so a graph can store as more than a file may
// hold: it is refused before anything is written, never left as a file the next load refuses.
TEST_F(GraphFileTest, AGraphThatWouldStoreLargerThanAFileMayBeIsNotWritten) {
  KGraph graph;
  auto output = std::make_shared<KOutputNode>();
  // 17 MiB of quotation marks fit the limit as they are. Each becomes 2 characters in the node's
  // text, 4 in the graph data's and 8 in the file, which makes about 136 MiB.
  output->SetOutputId(KStringParameter(std::string(17u << 20, '"')));
  graph.GraphData()->AddNode(output);
  try {
    KGraphFile::Save(graph, dir / "quotes.kiln");
    ADD_FAILURE() << "written";
  } catch (const Engine::Exception& e) {
    EXPECT_THAT(e.what(), HasSubstr("more than the 64 MiB a graph file may hold"));
  }
  // The size has to be known before the file is created, so not even an empty file may remain.
  EXPECT_FALSE(std::filesystem::exists(dir / "quotes.kiln"));
}

// The reason a load failed, as the message of what it threw; from a child process that has given
// up root's rights when `unprivileged` (root reads any file whatever its permissions).
std::string LoadError(const std::filesystem::path& file, bool unprivileged) {
  auto load = [&]() -> std::string {
    try {
      KGraph graph;
      KGraphFile::Load(file, graph);
      return "loaded";
    } catch (const std::exception& e) {
      return e.what();
    }
  };
  // An ordinary user is already bound by the file's permissions and can load in this process. Root
  // needs the child below.
  if (!unprivileged || ::geteuid() != 0) return load();
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "no pipe";
  const pid_t pid = ::fork();
  // The child leaves through _exit, so it does not run the test program's exit handlers or flush
  // buffers it inherited from the parent.
  if (pid == 0) {
    ::close(pipeFds[0]);
    // The group goes first, because after setuid the process no longer has the right to change it.
    // If either call fails, the text sent back differs from the expected reason and the test
    // fails.
    const std::string message = ::setgid(65534) == 0 && ::setuid(65534) == 0 ? load() : "setuid failed";
    (void)!::write(pipeFds[1], message.data(), message.size());
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string message;
  char buffer[512];
  // Reads until the end of the stream, which comes once the write ends are closed in both
  // processes; this is why the parent closes its own first. Waiting for the child comes after
  // reading, so a child with a long message cannot block on a full pipe.
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, n);
  ::close(pipeFds[0]);
  ::waitpid(pid, nullptr, 0);
  return message;
}

TEST_F(GraphFileTest, UnreadableFilesGiveTheSystemsReason) {
  const auto locked = WriteGraph("locked.kiln", TwoProbes());
  // Takes away the owner's right to read too, so the load fails even for the user who created the
  // file.
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  std::filesystem::create_directory(dir / "folder.kiln");
  struct Case {
    std::filesystem::path file;
    bool unprivileged;
    const char* reason;
  };
  // Just the permission case needs an ordinary user. A directory and a missing file give the same
  // reason to root.
  for (const Case& c :
       {Case{locked, true, "Permission denied"}, Case{dir / "folder.kiln", false, "Is a directory"},
        Case{dir / "missing.kiln", false, "No such file or directory"}})
    EXPECT_EQ(LoadError(c.file, c.unprivileged),
              c.file.string() + ": cannot read the graph file: " + c.reason + ".");
}

// A document that loads in part: nodes and edges are what should remain in the graph, errors how
// many messages should be logged.
struct DroppedElement {
  const char* what;
  Value doc;
  std::size_t nodes, edges, errors;
};

// Elements that cannot be read are logged and left out, as are edges that lead nowhere; the rest
// of the graph loads, and the counts from the file show what is missing.
TEST_F(GraphFileTest, UnreadableElementsAreLoggedAndLeftOut) {
  const Value probes[] = {ProbeElement(kA), ProbeElement(kB)};
  const Value edge = EdgeElement(kEdge, kA, 1, kB, 0);
  // An edge that loses its node or names a missing slot, such as slot 7, is left out without a
  // message, so the first two cases log one error for the node alone. A slot id of 1e12 does not
  // fit an int, which makes the edge itself unreadable and is logged. An element of the wrong kind
  // in a list costs that element and not its neighbours.
  const std::vector<DroppedElement> cases = {
      {"node of unknown kind", GraphDocument({probes[0], NodeElement("KNoSuchNode", NodeJson(kB))}, {edge}),
       1, 0, 1},
      {"node with empty kind", GraphDocument({probes[0], Element("", NodeJson(kB).dump())}, {edge}), 1, 0, 1},
      {"node kind in the edge list", GraphDocument({probes[0], probes[1]}, {probes[0]}), 2, 0, 1},
      {"edge kind in the node list", GraphDocument({probes[0], edge, probes[1]}, {edge}), 2, 1, 1},
      {"edge into a missing slot", GraphDocument({probes[0], probes[1]}, {EdgeElement(kEdge, kA, 1, kB, 7)}),
       2, 0, 0},
      {"edge with a huge slot id",
       GraphDocument(
           {probes[0], probes[1]},
           {With(edge, "/jsonData",
                 With(Engine::Json::Parse(edge["jsonData"].get<std::string>()), "/inputSlot/slotId", 1e12)
                     .dump())}),
       2, 0, 1},
  };
  for (const auto& c : cases) {
    // A new capture for each case, so that errors do not add up from one to the next.
    Engine::LogCapture log;
    KGraph graph;
    const auto counts = KGraphFile::Parse(c.doc.dump(), "dropped.kiln", graph);
    EXPECT_EQ(graph.GraphData()->Nodes().size(), c.nodes) << c.what;
    EXPECT_EQ(graph.GraphData()->Edges().size(), c.edges) << c.what;
    EXPECT_EQ(log.Errors().size(), c.errors) << c.what;
    // The counts come from the file and must exceed what was loaded. In the first case the file
    // holds 2 nodes and 1 edge, and 1 node remains: 3 against 1.
    EXPECT_GT(counts.nodes + counts.edges, c.nodes + c.edges) << c.what;
  }
}

// Loading keeps the number 9 although no member has it, and storing writes it out again, so
// opening and saving a graph does not change such a value.
TEST_F(GraphFileTest, EnumerationNumbersOutsideTheirEnumerationAreKept) {
  KGraph graph;
  KGraphFile::Parse(
      WithNodes({NodeElement("KCliProbeNode", NodeJson(kA, {{"usage", {{"value", 9}}}}))}).dump(),
      "enum.kiln", graph);
  auto node = std::dynamic_pointer_cast<KCliProbeNode>(graph.GraphData()->Nodes().at(0));
  EXPECT_EQ(static_cast<int>(node->usage.value), 9);
  KGraph again;
  KGraphFile::Parse(KGraphFile::Store(graph), "again.kiln", again);
  EXPECT_EQ(static_cast<int>(
                std::dynamic_pointer_cast<KCliProbeNode>(again.GraphData()->Nodes().at(0))->usage.value),
            9);
}

}  // namespace
}  // namespace Quorvel::Kiln::Cli::Testing
