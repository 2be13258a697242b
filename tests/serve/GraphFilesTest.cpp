// Listing, creating, loading and saving the graphs of the served folder, and names that would leave it.
#include <gmock/gmock.h>

#include <algorithm>

#include "ServeTestSupport.h"
#include "engine/FileSystem.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "graph/KGraphFile.h"
#include "graph/KNodeDescription.h"

namespace Quorvel::Kiln::Testing {
namespace {

namespace fs = std::filesystem;
using Engine::Json::Value;

// Encodes a graph name for a query string, so that a slash, a backslash or a NUL byte reaches the
// server as part of the name.
std::string Q(const std::string& name) { return httplib::detail::encode_query_param(name); }

TEST_F(ServeTest, ListsCreatesAndLoadsGraphs) {
  fs::create_directories(folder / "sub");
  fs::copy(folder / kWorked, folder / "sub" / "copy.kiln");
  fs::create_directories(folder / ".hidden");
  // The hidden folder holds a real graph that `expected` leaves out, so the comparison fails if
  // the server lists graphs from it.
  fs::copy(folder / kWorked, folder / ".hidden" / "secret.kiln");
  WithClient([&] {
    Reply list = Get("/api/graphs");
    ASSERT_EQ(list.status, 200);
    // The other expected names are read from the examples folder itself, so a new example needs no
    // change here.
    std::vector<std::string> expected = {"sub/copy.kiln"};
    const fs::path examples = fs::path(KILN_SOURCE_DIR) / "examples";
    for (const auto& entry : fs::recursive_directory_iterator(examples))
      if (entry.path().extension() == ".kiln")
        expected.push_back(fs::relative(entry.path(), examples).generic_string());
    // JSON arrays compare element by element, so the order counts too: the server has to list the
    // names in plain string order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(list.json["graphs"], Value(expected));

    // A body without a name gets a default one. The second such request moves on to "New Kiln
    // 2.kiln" because the first file is already there.
    Reply first = Post("/api/graphs", Value::object());
    EXPECT_EQ(first.status, 201);
    EXPECT_EQ(first.json["name"], "New Kiln.kiln");
    EXPECT_EQ(first.json["baseResolution"], Value({{"x", 512}, {"y", 512}}));
    EXPECT_EQ(first.json["useHighPrecision"], true);
    EXPECT_EQ(Post("/api/graphs", Value::object()).json["name"], "New Kiln 2.kiln");
    EXPECT_EQ(Post("/api/graphs", {{"name", "sub/mine.kiln"}}).status, 201);
    // The same name a second time is a conflict; creating does not replace the file just made.
    EXPECT_EQ(Post("/api/graphs", {{"name", "sub/mine.kiln"}}).status, 409);
    EXPECT_TRUE(fs::is_regular_file(folder / "sub" / "mine.kiln"));

    Reply loaded = Get("/api/graph?graph=sub%2Fcopy.kiln");
    ASSERT_EQ(loaded.status, 200);
    ASSERT_EQ(loaded.json["nodes"].size(), 3u);
    EXPECT_EQ(loaded.json["edges"].size(), 2u);
    for (const Value& node : loaded.json["nodes"])
      EXPECT_GT(node["picture"].get<int>(), 0) << "every node ran";
    EXPECT_EQ(loaded.json["nodes"][0]["title"], "Solid Color");
    EXPECT_EQ(loaded.json["nodes"][0]["parameters"]["color"],
              Value({{"r", 1.0}, {"g", 1.0}, {"b", 1.0}, {"a", 1.0}}));
  });
}

TEST_F(ServeTest, NamesThatLeaveTheFolderAreRefused) {
  // The path of this sibling folder starts with the served folder's whole path, so a check that
  // merely compared text prefixes would take it for inside.
  const fs::path outside = folder.string() + "-outside";
  fs::create_directories(outside);
  fs::copy(folder / kWorked, outside / "g.kiln");
  // Both links sit in the served folder under acceptable names and lead to a graph that loads, so
  // only their target can be the reason for a refusal.
  fs::create_directory_symlink(outside, folder / "linked");
  fs::create_symlink(outside / "g.kiln", folder / "alias.kiln");
  Engine::File::WriteAllText(folder / "broken.kiln", "{\"graphDataSerialized\": 3");
  struct Case {
    std::string name;
    int status;
  };
  // The status tells why a name fails: 400 for its spelling, 403 for a link that leads out, 404
  // for no such file, 422 for a file that does not parse. "./worked-example.kiln" gets 400
  // although it would lead to an existing graph. The NUL case passes its length, 3 + 1 + 5 = 9,
  // because the string would otherwise end at the NUL.
  const std::vector<Case> cases = {
      {"../worked-example.kiln", 400},
      {"sub/../worked-example.kiln", 400},
      {"/etc/passwd.kiln", 400},
      {"./worked-example.kiln", 400},
      {"a\\b.kiln", 400},
      {"worked-example.json", 400},
      {"", 400},
      {std::string(300, 'n') + ".kiln", 400},
      {std::string("nul\0.kiln", 9), 400},
      {"linked/g.kiln", 403},
      {"alias.kiln", 403},
      {"missing.kiln", 404},
      {"nofolder/x.kiln", 404},
      {"broken.kiln", 422},
  };
  WithClient([&] {
    for (const Case& c : cases) {
      Reply reply = Get("/api/graph?graph=" + Q(c.name));
      EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
      EXPECT_TRUE(reply.json["error"].is_string()) << c.name;
      // The message names the graph as asked for, never the folder's path.
      EXPECT_EQ(reply.body.find(folder.string()), std::string::npos) << reply.body;
      // The message has to spell the NUL as the four visible characters \x00.
      if (c.name.find('\0') != std::string::npos) {
        EXPECT_THAT(reply.json["error"].get<std::string>(), ::testing::HasSubstr("nul\\x00.kiln"));
      }
      // Creating judges names as loading does. An empty name is refused here, whereas a body with
      // no name at all gets a default. The 404 and 422 cases are left out because they depend on
      // what is on disk, not on the name.
      if (c.status == 400 || c.status == 403) {
        EXPECT_EQ(Post("/api/graphs", {{"name", c.name}}).status, c.status) << c.name;
      }
    }
    const Value graphs = Get("/api/graphs").json["graphs"];
    for (const Value& name : graphs) EXPECT_FALSE(name == "linked/g.kiln" || name == "alias.kiln") << name;
  });
  EXPECT_FALSE(fs::exists(outside / "missing.kiln"));
  // This folder lies beside the served one, so removing the served folder would not take it along.
  fs::remove_all(outside);
}

TEST_F(ServeTest, SaveWritesTheCanonicalFormAndLoadsAsLeft) {
  Value before;
  WithClient([&] {
    // One request changes a parameter, adds a node and moves another, so the saved file has to
    // carry all three kinds of change.
    ASSERT_EQ(
        Edit(kWorked, {{{"op", "SetParameter"},
                        {"node", kSolid},
                        {"name", "color"},
                        {"value", {{"r", 0.25}, {"g", 0.5}, {"b", 0.75}, {"a", 1.0}}}},
                       {{"op", "AddNode"}, {"type", "Perlin Noise"}, {"position", {{"x", 10}, {"y", 300}}}},
                       {{"op", "MoveNodes"}, {"nodes", {kOutput}}, {"delta", {{"x", 5}, {"y", -5}}}}})
            .status,
        200);
    Reply saved = Post("/api/graph/save?graph=worked-example.kiln", Value::object());
    ASSERT_EQ(saved.status, 200);
    EXPECT_EQ(saved.json["unsaved"], false);
    // Written on the client's thread and read only after WithClient has returned, so the two
    // threads do not touch it at the same time.
    before = saved.json;
  });
  // The file is what the graph core stores for the graph it holds, byte for byte.
  const std::string text = Engine::File::ReadAllText(folder / kWorked);
  KGraph graph;
  KGraphFile::Parse(text, folder / kWorked, graph);
  EXPECT_EQ(KGraphFile::Store(graph), text);

  // A new server finds the graph as it was left.
  KEditorServer::Options options;
  // The new server shares nothing with the old one but the folder, so the state it answers with
  // has to come from the saved file.
  options.folder = folder;
  options.token = kToken;
  server = std::make_unique<KEditorServer>(options);
  WithClient([&] {
    Value after = Get("/api/graph?graph=worked-example.kiln").json;
    // The loop goes over pointers so that it changes `before` and `after` themselves. The picture
    // number and the time belong to a server's run, not to the stored graph, and would differ
    // between the two servers.
    for (Value* state : {&before, &after})
      for (Value& node : (*state)["nodes"]) node.erase("picture"), node.erase("ms");
    EXPECT_EQ(after["nodes"], before["nodes"]);
    EXPECT_EQ(after["edges"], before["edges"]);
  });
}

/// The graph in `file` as another program would leave it: its Solid Color's red set to `red`.
std::string WithSolidRed(const fs::path& file, double red) {
  // Works on a graph of its own read from disk, without the server, and returns the text
  // unwritten; the caller decides when the file changes. The file must hold the node kSolid.
  KGraph graph;
  KGraphFile::Load(file, graph);
  auto solid = graph.GraphData()->GetNodeByGUID(*Engine::Guid::TryParse(kSolid));
  // Green and blue go to 0 too, so a `red` of 0.25 turns the node's colour into (0.25, 0, 0, 1).
  SetParameter(*solid, "color", {{"r", red}, {"g", 0.0}, {"b", 0.0}, {"a", 1.0}});
  return KGraphFile::Store(graph);
}

// Returns -1 when the state has no such node. The tests use reds from 0.25 to 0.75, so a missing
// node fails the comparison instead of passing by chance.
double SolidRed(const Value& state) {
  for (const Value& node : state["nodes"])
    if (node["guid"] == kSolid) return node["parameters"]["color"]["r"].get<double>();
  return -1;
}

TEST_F(ServeTest, AFileChangedOnDiskIsReadAgainOrNotOverwrittenUnasked) {
  const fs::path file = folder / kWorked;
  WithClient([&] {
    const Reply opened = Get("/api/graph?graph=worked-example.kiln");
    ASSERT_EQ(opened.status, 200);

    // No edits in the editor: the file as another program wrote it is what the editor shows next.
    Engine::File::WriteAllText(file, WithSolidRed(file, 0.25));
    const Reply reread = Get("/api/graph?graph=worked-example.kiln");
    EXPECT_DOUBLE_EQ(SolidRed(reread.json), 0.25);
    // The version has to grow on a re-read as well, so that a client can tell the new state from
    // the one it holds.
    EXPECT_GT(reread.json["version"].get<int>(), opened.json["version"].get<int>());
    for (const Value& node : reread.json["nodes"])
      EXPECT_GT(node["picture"].get<int>(), 3) << "picture versions keep counting up";

    // A file that no longer loads leaves the graph shown as it was.
    const std::string good = Engine::File::ReadAllText(file);
    Engine::File::WriteAllText(file, "{\"graphDataSerialized\": 3");
    EXPECT_DOUBLE_EQ(SolidRed(Get("/api/graph?graph=worked-example.kiln").json), 0.25);
    Engine::File::WriteAllText(file, good);

    // With edits of its own, the editor keeps them, and saving asks before it overwrites.
    ASSERT_EQ(Edit(kWorked, {{{"op", "SetParameter"},
                              {"node", kSolid},
                              {"name", "color"},
                              {"value", {{"r", 0.5}, {"g", 0.0}, {"b", 0.0}, {"a", 1.0}}}}})
                  .status,
              200);
    // The edit above is not on disk yet, so this starts from the file with red 0.25. From here the
    // server holds 0.5 and the file 0.75.
    const std::string theirs = WithSolidRed(file, 0.75);
    Engine::File::WriteAllText(file, theirs);
    EXPECT_DOUBLE_EQ(SolidRed(Get("/api/graph?graph=worked-example.kiln").json), 0.5);
    const Reply refused = Post("/api/graph/save?graph=worked-example.kiln", Value::object());
    EXPECT_EQ(refused.status, 409);
    EXPECT_NE(refused.json["error"].get<std::string>().find("changed on disk"), std::string::npos);
    // A refused save must leave the other program's text untouched, byte for byte.
    EXPECT_EQ(Engine::File::ReadAllText(file), theirs);
    EXPECT_EQ(Post("/api/graph/save?graph=worked-example.kiln&overwrite=1", Value::object()).status, 200);
    KGraph saved;
    KGraphFile::Load(file, saved);
    EXPECT_EQ(Engine::File::ReadAllText(file), KGraphFile::Store(saved));
    EXPECT_NE(Engine::File::ReadAllText(file), theirs);
    // Saved, the file is the editor's again: saving once more needs no asking.
    EXPECT_EQ(Post("/api/graph/save?graph=worked-example.kiln", Value::object()).status, 200);
  });
}

TEST_F(ServeTest, SavingAsksBeforeItDropsWhatTheLoadCouldNotRead) {
  // The worked example with a node of a kind this build does not have.
  const fs::path file = folder / kWorked;
  Value graph = Value::parse(Engine::File::ReadAllText(file));
  Value& data = graph["graphDataSerialized"]["jsonData"];
  // The graph data may be stored as JSON text inside a string. It is unpacked in place through the
  // reference, so the added node ends up in `graph` and the file then holds a plain object.
  if (data.is_string()) data = Value::parse(data.get<std::string>());
  data["nodesSerialized"].push_back({{"typeInfo", {{"fullName", "Quorvel.Kiln.KNodeOfLaterVersions"}}},
                                     {"jsonData", {{"guidString", "5a1b2c3d-0000-4000-8000-000000000001"}}}});
  const std::string stored = graph.dump(2);
  Engine::File::WriteAllText(file, stored);
  WithClient([&] {
    const Reply opened = Get("/api/graph?graph=worked-example.kiln");
    ASSERT_EQ(opened.status, 200);
    // The load succeeds with the three known nodes and reports the fourth in "error", although the
    // status is 200.
    EXPECT_EQ(opened.json["nodes"].size(), 3u);
    EXPECT_THAT(opened.json["error"].get<std::string>(), ::testing::HasSubstr("lost 1 node(s)"));
    // Nothing was edited and the file has not changed since it was read, so the lost node alone is
    // the reason for this 409.
    const Reply refused = Post("/api/graph/save?graph=worked-example.kiln", Value::object());
    EXPECT_EQ(refused.status, 409);
    EXPECT_THAT(refused.json["error"].get<std::string>(), ::testing::HasSubstr("KNodeOfLaterVersions"));
    EXPECT_EQ(Engine::File::ReadAllText(file), stored);
    const Reply overwritten = Post("/api/graph/save?graph=worked-example.kiln&overwrite=1", Value::object());
    EXPECT_EQ(overwritten.status, 200);
    // Once overwritten, the file no longer holds the unknown node, so there is no loss left to
    // report.
    EXPECT_TRUE(overwritten.json["error"].is_null());
    EXPECT_EQ(Engine::File::ReadAllText(file).find("KNodeOfLaterVersions"), std::string::npos);
  });
}

}  // namespace
}  // namespace Quorvel::Kiln::Testing
