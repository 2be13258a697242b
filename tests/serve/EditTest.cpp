// The graph core's editing operations through the API: each one's main path and its refusals,
// what runs again after an edit, thumbnails and timings.
#include "ServeTestSupport.h"
#include "engine/FileSystem.h"
#include "engine/ImageCodecs.h"

namespace Quorvel::Kiln::Testing {
namespace {

namespace fs = std::filesystem;
using Engine::Json::Value;

// AddNode accepts a GUID chosen by the caller, so later operations of the same batch can name a
// node that does not exist yet when the batch is sent.
constexpr const char* kNoise = "11111111-2222-4333-8444-555555555555";
constexpr const char* kNoiseOut = "11111111-2222-4333-8444-666666666666";

// The result points into the given state and is valid only as long as that state lives. It is null
// when no node has the GUID; callers that dereference it at once rely on the node being there.
const Value* NodeIn(const Value& state, const std::string& guid) {
  for (const Value& node : state["nodes"])
    if (node["guid"] == guid) return &node;
  return nullptr;
}

// As a set, the answer says which nodes ran but not in what order or how often.
std::set<std::string> Executed(const Reply& reply) {
  std::set<std::string> guids;
  for (const Value& guid : reply.json["executed"]) guids.insert(guid.get<std::string>());
  return guids;
}

// A noise beside the example's chain, wired to an Output of its own.
std::vector<Value> AddNoiseBranch() {
  // The operations are applied in order, so both nodes have to come before the edge that names
  // them. The first type is a full type name, the second a short one; AddNode takes either.
  return {
      Op("AddNode",
         {{"type", "Quorvel.Kiln.KPerlinNoiseNode"}, {"guid", kNoise}, {"position", {{"x", 0}, {"y", 300}}}}),
      Op("AddNode", {{"type", "Output"}, {"guid", kNoiseOut}, {"position", {{"x", 300}, {"y", 300}}}}),
      Op("AddEdge", {{"from", {{"node", kNoise}, {"slot", 0}}}, {"to", {{"node", kNoiseOut}, {"slot", 0}}}})};
}

TEST_F(ServeTest, EditsAreTheGraphCoresOperationsAndRunOnlyWhatChanged) {
  WithClient([&] {
    // The steps of this test build on each other: each edit starts from the graph the one before
    // it left.
    Reply added = Edit(kWorked, AddNoiseBranch());
    ASSERT_EQ(added.status, 200) << added.body;
    EXPECT_EQ(Executed(added), (std::set<std::string>{kNoise, kNoiseOut}));
    const Value& state = added.json["state"];
    // Three nodes and two edges come from the example, two nodes and one edge from the new branch.
    EXPECT_EQ(state["nodes"].size(), 5u);
    EXPECT_EQ(state["edges"].size(), 3u);
    // Three operations sent together raise the version only once.
    EXPECT_EQ(state["version"], 1);
    EXPECT_EQ(state["unsaved"], true);
    // No parameters were given, so this is the kind's default.
    EXPECT_EQ((*NodeIn(state, kNoise))["parameters"]["scale"], 5);

    // A parameter change runs the node and what lies downstream of it, nothing else.
    Reply changed =
        Edit(kWorked, {Op("SetParameter", {{"node", kSolid},
                                           {"name", "color"},
                                           {"value", {{"r", 0.0}, {"g", 1.0}, {"b", 0.0}, {"a", 1.0}}}})});
    ASSERT_EQ(changed.status, 200) << changed.body;
    EXPECT_EQ(Executed(changed), (std::set<std::string>{kSolid, kInvert, kOutput}));
    // The noise branch is not downstream of the colour, so its picture number must be the one from
    // the first reply.
    EXPECT_EQ((*NodeIn(changed.json["state"], kNoise))["picture"], (*NodeIn(state, kNoise))["picture"]);

    // Moving runs nothing.
    Reply moved =
        Edit(kWorked, {Op("MoveNodes", {{"nodes", {kNoise, kNoise}}, {"delta", {{"x", 10}, {"y", 2.5}}}})});
    ASSERT_EQ(moved.status, 200);
    EXPECT_TRUE(Executed(moved).empty());
    // The noise is named twice and is moved once for each mention: x is 0 + 10 + 10 = 20 and y is
    // 300 + 2.5 + 2.5 = 305.
    EXPECT_EQ((*NodeIn(moved.json["state"], kNoise))["position"], Value({{"x", 20.0}, {"y", 305.0}}));

    // Removing a node takes its edges along; what it fed runs again without it.
    Reply removed = Edit(kWorked, {Op("RemoveNodes", {{"nodes", {kInvert}}})});
    ASSERT_EQ(removed.status, 200) << removed.body;
    EXPECT_EQ(Executed(removed), std::set<std::string>{kOutput});
    // Both edges of the example touched the Invert node, so of three edges only the one in the
    // noise branch is left.
    EXPECT_EQ(removed.json["state"]["edges"].size(), 1u);
    EXPECT_EQ(NodeIn(removed.json["state"], kInvert), nullptr);

    // The only edge left feeds the noise's Output, so removing it must run that Output and not the
    // noise.
    const std::string edge = removed.json["state"]["edges"][0]["guid"];
    Reply unlinked = Edit(kWorked, {Op("RemoveEdges", {{"edges", {edge}}})});
    ASSERT_EQ(unlinked.status, 200);
    EXPECT_TRUE(unlinked.json["state"]["edges"].empty());
    EXPECT_EQ(Executed(unlinked), std::set<std::string>{kNoiseOut});

    // Running explicitly from a node is ExecuteAt too.
    Reply run = Post("/api/graph/execute?graph=worked-example.kiln", {{"nodes", {kSolid}}});
    ASSERT_EQ(run.status, 200);
    // With the Invert node removed, nothing lies downstream of the Solid Color node any more, and
    // it runs alone.
    EXPECT_EQ(Executed(run), std::set<std::string>{kSolid});
  });
}

// Undo of a removal and paste add nodes back with the parameters the state showed: every kind
// takes its own parameters back, and the node comes back as it was.
TEST_F(ServeTest, EveryKindIsAddedBackWithTheParametersItShows) {
  WithClient([&] {
    const Value kinds = Get("/api/kinds").json;
    // Keeps the loop from passing with an empty or very short list.
    ASSERT_GT(kinds.size(), 5u);
    for (const Value& kind : kinds) {
      // Added without parameters, the node shows its defaults. These are read, the node is removed
      // and added again with them, and both readings must agree.
      Reply added = Edit(kWorked, {Op("AddNode", {{"type", kind["typeName"]}, {"guid", kNoise}})});
      ASSERT_EQ(added.status, 200) << kind["typeName"] << ": " << added.body;
      const Value shown = (*NodeIn(added.json["state"], kNoise))["parameters"];
      ASSERT_EQ(Edit(kWorked, {Op("RemoveNodes", {{"nodes", {kNoise}}})}).status, 200);
      Reply back = Edit(
          kWorked, {Op("AddNode", {{"type", kind["typeName"]}, {"guid", kNoise}, {"parameters", shown}})});
      ASSERT_EQ(back.status, 200) << kind["typeName"] << ": " << back.body;
      EXPECT_EQ((*NodeIn(back.json["state"], kNoise))["parameters"], shown) << kind["typeName"];
      // Frees the GUID for the next kind; a GUID still in use would be refused with 409. That is
      // also why the steps here are assertions: after a failure the later kinds could not be
      // judged.
      ASSERT_EQ(Edit(kWorked, {Op("RemoveNodes", {{"nodes", {kNoise}}})}).status, 200);
    }
  });
}

TEST_F(ServeTest, ParametersGoThroughTheKindsSetters) {
  // The stored value is what the node must hold after the call, whether accepted or refused. Null
  // means there is no such parameter to read.
  struct Case {
    const char* name;
    Value value;
    int status;
    Value stored;
  };
  // The order of the rows matters. A number out of range is accepted and clamped, so 5.0 becomes
  // 1.0 and -3 becomes 1, while a value of the wrong type is refused. The refused rows expect 12
  // because the row before them stored it.
  const std::vector<Case> cases = {
      {"variant", 5.0, 200, 1.0},    // clamped to 0..1
      {"variant", -2.0, 200, 0.0},   //
      {"scale", -3, 200, 1},         // at least 1
      {"scale", 12, 200, 12},        //
      {"scale", "many", 400, 12},    // the wrong shape changes nothing
      {"scale", 2.5, 400, 12},       //
      {"nothing", 1, 400, nullptr},  // no such parameter
  };
  WithClient([&] {
    ASSERT_EQ(Edit(kWorked, AddNoiseBranch()).status, 200);
    for (const Case& c : cases) {
      Reply reply =
          Edit(kWorked, {Op("SetParameter", {{"node", kNoise}, {"name", c.name}, {"value", c.value}})});
      EXPECT_EQ(reply.status, c.status) << c.name << " " << c.value << ": " << reply.body;
      // Indexing a const JSON value with a key it lacks is undefined, so the row without a
      // parameter must not get that far.
      if (!c.stored.is_null()) {
        // Asks the server again, because the reply to a refused edit carries an error and the
        // stored value is what counts.
        const Value state = Get("/api/graph?graph=worked-example.kiln").json;
        EXPECT_EQ((*NodeIn(state, kNoise))["parameters"][c.name], c.stored) << c.name << " " << c.value;
      }
    }
  });
}

TEST_F(ServeTest, RefusedEditsLeaveTheGraphAsItWas) {
  // A well-formed GUID that no node or edge has. It leads to 404, whereas text that is not a GUID
  // leads to 400.
  const std::string unknown = "99999999-9999-4999-8999-999999999999";
  // All operations of a case go out as one batch. An empty message means the text of the error is
  // not checked.
  struct Case {
    const char* what;
    std::vector<Value> operations;
    int status;
    std::string message;
  };
  // A request that makes no sense is answered with 400, a missing node or edge with 404, and a
  // clash with the graph, such as a loop or a GUID in use, with 409. Of the two large moves, 1e308
  // does not fit a float at all. 3e38 does, since a float reaches about 3.4e38, but moving by it
  // twice gives 6e38 and passes the limit, so there the first operation has to be undone.
  const std::vector<Case> cases = {
      {"a loop",
       {Op("AddNode", {{"type", "Invert"}, {"guid", kNoise}}),
        Op("AddNode", {{"type", "Invert"}, {"guid", kNoiseOut}}),
        Op("AddEdge",
           {{"from", {{"node", kNoise}, {"slot", 1}}}, {"to", {{"node", kNoiseOut}, {"slot", 0}}}}),
        Op("AddEdge",
           {{"from", {{"node", kNoiseOut}, {"slot", 1}}}, {"to", {{"node", kNoise}, {"slot", 0}}}})},
       409,
       "The graph has connection loop at KInvertNode. Abort execution!"},
      {"a self-link",
       {Op("AddNode", {{"type", "Invert"}, {"guid", kNoise}}),
        Op("AddEdge", {{"from", {{"node", kNoise}, {"slot", 1}}}, {"to", {{"node", kNoise}, {"slot", 0}}}})},
       409,
       "The graph has connection loop at KInvertNode. Abort execution!"},
      {"an input that has an edge",
       {Op("AddEdge", {{"from", {{"node", kSolid}, {"slot", 0}}}, {"to", {{"node", kOutput}, {"slot", 0}}}})},
       409,
       ""},
      {"an unknown kind",
       {Op("AddNode", {{"type", "KNoSuchNode"}})},
       400,
       "No node kind is called 'KNoSuchNode'."},
      {"an unknown node",
       {Op("SetParameter", {{"node", unknown}, {"name", "color"}, {"value", 1}})},
       404,
       ""},
      {"an unknown edge", {Op("RemoveEdges", {{"edges", {unknown}}})}, 404, ""},
      {"an unknown node to remove", {Op("RemoveNodes", {{"nodes", {kSolid, unknown}}})}, 404, ""},
      {"an unknown node to move",
       {Op("MoveNodes", {{"nodes", {unknown}}, {"delta", {{"x", 1}, {"y", 1}}}})},
       404,
       ""},
      // Infinity would be stored as 0.
      {"a move beyond a float",
       {Op("MoveNodes", {{"nodes", {kSolid}}, {"delta", {{"x", 1e308}, {"y", 0}}}})},
       400,
       "\"x\" is not a number."},
      {"a move past any position",
       {Op("MoveNodes", {{"nodes", {kSolid}}, {"delta", {{"x", 3e38}, {"y", 0}}}}),
        Op("MoveNodes", {{"nodes", {kSolid}}, {"delta", {{"x", 3e38}, {"y", 0}}}})},
       400,
       "Moving node 0f8fad5b-d9cb-469f-a165-70867728950e by that much would take it past any position."},
      {"a GUID that is not one", {Op("RemoveNodes", {{"nodes", {"not-a-guid"}}})}, 400, ""},
      {"a GUID taken", {Op("AddNode", {{"type", "Invert"}, {"guid", kSolid}})}, 409, ""},
      {"an output used as input",
       {Op("AddEdge", {{"from", {{"node", kSolid}, {"slot", 0}}}, {"to", {{"node", kInvert}, {"slot", 1}}}})},
       400,
       ""},
      {"an unknown operation", {Op("Explode", Value::object())}, 400, ""},
      {"no operations", {}, 400, ""},
      {"a later operation refused",
       {Op("RemoveNodes", {{"nodes", {kInvert}}}), Op("AddNode", {{"type", "Invert"}}),
        Op("AddNode", {{"type", 7}})},
       400,
       ""},
  };
  WithClient([&] {
    // Read once and compared after every case, so anything a refused batch leaves behind shows up.
    // Several rows also add a node with the same GUID, which works only if the row before was
    // undone.
    const Value before = Get("/api/graph?graph=worked-example.kiln").json;
    for (const Case& c : cases) {
      Reply reply = Edit(kWorked, c.operations);
      EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
      if (!c.message.empty()) {
        EXPECT_EQ(reply.json["error"], c.message) << c.what;
      }
      const Value after = Get("/api/graph?graph=worked-example.kiln").json;
      EXPECT_EQ(after["nodes"].size(), before["nodes"].size()) << c.what;
      EXPECT_EQ(after["edges"], before["edges"]) << c.what;
      // A refused edit must not count as a version.
      EXPECT_EQ(after["version"], before["version"]) << c.what;
      // Undoing must bring back the pictures too, for example that of the Invert node the last row
      // removes before it fails.
      for (const Value& node : after["nodes"]) EXPECT_GT(node["picture"].get<int>(), 0) << c.what;
    }
  });
}

// A refused edit is taken back from what it touched, not from a copy of the whole graph: the
// graph comes back node for node (order, layout, parameters) and stores the same text.
TEST_F(ServeTest, ARefusedEditComesBackExactlyAsItWas) {
  const std::string file = (folder / kWorked).string();
  // Works on a copy, so the caller's state stays whole. The picture number and the time belong to
  // a run and may differ although the graph is the same.
  auto shown = [](Value state) {
    for (Value& node : state["nodes"]) {
      node.erase("picture");
      node.erase("ms");
    }
    return state;
  };
  // The two batches fail at different stages. The first ends in an operation that cannot be
  // applied. In the second each operation can be applied, but the last edge closes a loop with the
  // edge added just before it, which is refused when the graph is to run.
  const std::vector<std::pair<const char*, Value>> refusals = {
      {"an operation", Op("AddNode", {{"type", "KNoSuchNode"}})},
      {"a run", Op("AddEdge",
                   {{"from", {{"node", kNoiseOut}, {"slot", 1}}}, {"to", {{"node", kNoise}, {"slot", 0}}}})},
  };
  WithClient([&] {
    // Saving first makes the file text the server's own, so later saves can be compared with it
    // character by character.
    ASSERT_EQ(Post("/api/graph/save?graph=worked-example.kiln", Value::object()).status, 200);
    const std::string stored = Engine::File::ReadAllText(file);
    const Value before = shown(Get("/api/graph?graph=worked-example.kiln").json);
    // Both passes use this GUID, so the edge must come back with the GUID it had.
    const std::string edge = before["edges"][1]["guid"];
    for (const auto& [what, refused] : refusals) {
      // The batch is hard to undo on purpose. The colour is set twice and must return to the first
      // value, not to the one in between. The Output's GUID is reused for an Invert node, which
      // has to go before the Output can return. Subtracting the move of 0.1 again could leave a
      // rounding error, while the position must come back exactly.
      Reply reply =
          Edit(kWorked, {Op("SetParameter", {{"node", kSolid},
                                             {"name", "color"},
                                             {"value", {{"r", 0.0}, {"g", 0.5}, {"b", 0.0}, {"a", 1.0}}}}),
                         Op("MoveNodes", {{"nodes", {kInvert, kSolid}}, {"delta", {{"x", 0.1}, {"y", -7}}}}),
                         Op("RemoveEdges", {{"edges", {edge}}}), Op("RemoveNodes", {{"nodes", {kOutput}}}),
                         Op("AddNode", {{"type", "Invert"}, {"guid", kOutput}}),
                         Op("SetParameter", {{"node", kSolid},
                                             {"name", "color"},
                                             {"value", {{"r", 1.0}, {"g", 0.0}, {"b", 0.0}, {"a", 1.0}}}}),
                         Op("AddNode", {{"type", "Invert"}, {"guid", kNoise}}),
                         Op("AddNode", {{"type", "Invert"}, {"guid", kNoiseOut}}),
                         Op("AddEdge", {{"from", {{"node", kNoise}, {"slot", 1}}},
                                        {"to", {{"node", kNoiseOut}, {"slot", 0}}}}),
                         refused});
      // The two batches are refused for different reasons, so only the failure itself is checked
      // here.
      EXPECT_NE(reply.status, 200) << what;
      const Value after = Get("/api/graph?graph=worked-example.kiln").json;
      EXPECT_EQ(shown(after), before) << what;
      // The comparison above leaves the pictures out, so they are checked separately.
      for (const Value& node : after["nodes"]) EXPECT_GT(node["picture"].get<int>(), 0) << what;
      ASSERT_EQ(Post("/api/graph/save?graph=worked-example.kiln", Value::object()).status, 200) << what;
      EXPECT_EQ(Engine::File::ReadAllText(file), stored) << what;
    }
    // The white colour came back with the Solid Color node, and the Output drew it inverted: black.
    const Reply output =
        Get(std::string("/api/graph/thumbnail?graph=worked-example.kiln&size=4&node=") + kOutput);
    ASSERT_EQ(output.status, 200);
    // Decode reads from a file, so the PNG bytes of the reply are written to one first.
    Engine::File::WriteAllText(folder / "output.png", output.body);
    const auto pixels = Engine::ImageConversion::Decode(folder / "output.png", Engine::PixelDepth::UInt8);
    // Pixels are stored as four bytes, so these are red and green of the first one: white inverted
    // is 1 - 1 = 0.
    EXPECT_EQ(pixels.rgba8[0], 0);
    EXPECT_EQ(pixels.rgba8[1], 0);
  });
}

TEST_F(ServeTest, ThumbnailsShowTheOutputAtTheAskedSize) {
  WithClient([&] {
    ASSERT_EQ(Edit(kWorked, AddNoiseBranch()).status, 200);
    const std::string base = "/api/graph/thumbnail?graph=worked-example.kiln&node=";
    Reply solid = Get(base + kSolid + "&size=64");
    ASSERT_EQ(solid.status, 200);
    EXPECT_EQ(solid.contentType, "image/png");
    EXPECT_EQ(PngSize(solid.body), (std::pair{64, 64}));
    EXPECT_EQ(PngSize(Get(base + kNoise + "&size=512&slot=0").body), (std::pair{512, 512}));
    // 513 is one past the size of 512 accepted above.
    for (const char* size : {"0", "513", "-4"})
      EXPECT_EQ(Get(base + kSolid + "&size=" + size).status, 400) << size;
    // A slot the node does not have is a bad request, 400, while an unknown node is 404.
    EXPECT_EQ(Get(base + kSolid + "&slot=5").status, 400);
    EXPECT_EQ(Get(base + std::string("99999999-9999-4999-8999-999999999999")).status, 404);

    // The noise picture changes with its parameter; the solid colour is the colour.
    const fs::path file = folder / "thumb.png";
    // Each call overwrites the same file. The decoded pixels are returned by value, so earlier
    // results stay as they were.
    auto pixels = [&](const std::string& png) {
      Engine::File::WriteAllText(file, png);
      return Engine::ImageConversion::Decode(file, Engine::PixelDepth::UInt8);
    };
    const auto white = pixels(solid.body);
    EXPECT_EQ(white.rgba8[0], 255);
    EXPECT_EQ(white.rgba8[1], 255);
    const auto noiseBefore = pixels(Get(base + kNoise + "&size=32").body);
    ASSERT_EQ(Edit(kWorked, {Op("SetParameter", {{"node", kNoise}, {"name", "scale"}, {"value", 9}})}).status,
              200);
    const auto noiseAfter = pixels(Get(base + kNoise + "&size=32").body);
    int differing = 0;
    // Steps from pixel to pixel and compares the red bytes. The subtraction is done in int, so it
    // can go below zero before abs. A difference of up to 8 does not count.
    for (std::size_t i = 0; i < noiseBefore.rgba8.size(); i += 4)
      differing += std::abs(noiseBefore.rgba8[i] - noiseAfter.rgba8[i]) > 8;
    // More than 256 of the 1024 pixels must have changed.
    EXPECT_GT(differing, 32 * 32 / 4);
    // A Gray output shows gray, not red.
    for (std::size_t i = 0; i < noiseAfter.rgba8.size(); i += 4) {
      // Stops at the first pixel that is not gray, instead of reporting up to 1024 of them.
      ASSERT_EQ(noiseAfter.rgba8[i], noiseAfter.rgba8[i + 1]);
      ASSERT_EQ(noiseAfter.rgba8[i], noiseAfter.rgba8[i + 2]);
    }
  });
}

TEST_F(ServeTest, ThePreviewShowsTheGraphOnABuiltInMesh) {
  WithClient([&] {
    const std::string base = "/api/graph/preview?graph=two-outputs.kiln";
    Reply plane = Get(base + "&size=64");
    ASSERT_EQ(plane.status, 200) << plane.body;
    EXPECT_EQ(PngSize(plane.body), (std::pair{64, 64}));
    EXPECT_EQ(Get(base + "&size=48&mesh=sphere").status, 200);
    // Different pictures show that the mesh name really selects what is drawn.
    EXPECT_NE(Get(base + "&size=48&mesh=sphere").body, Get(base + "&size=48&mesh=cube").body);
    // The mesh must be one of the built-in names. "custom" is refused, and so is a path: %2F
    // stands for a slash. A size of 1000 is too large.
    for (const char* bad : {"&mesh=custom", "&mesh=%2Fetc%2Fmesh.obj", "&size=1000"})
      EXPECT_EQ(Get(base + bad).status, 400) << bad;
  });
}

TEST_F(ServeTest, TimingsAreThoseOfTheLastRun) {
  WithClient([&] {
    ASSERT_EQ(Edit(kWorked, AddNoiseBranch()).status, 200);
    Reply timings = Get("/api/graph/timings?graph=worked-example.kiln");
    ASSERT_EQ(timings.status, 200);
    // Five nodes are in the graph, but the last run drew only the two new ones.
    ASSERT_EQ(timings.json["nodes"].size(), 2u);
    std::set<std::string> ran;
    for (const Value& node : timings.json["nodes"]) {
      ran.insert(node["guid"].get<std::string>());
      EXPECT_EQ(node["resolution"], Value({{"x", 512}, {"y", 512}}));
      // A single node may be too quick to measure, so 0 is allowed here, but not for the total
      // below.
      EXPECT_GE(node["ms"].get<double>(), 0.0);
    }
    // Together with the count of two above, the set also rules out a node that is listed twice.
    EXPECT_EQ(ran, (std::set<std::string>{kNoise, kNoiseOut}));
    EXPECT_GT(timings.json["totalMs"].get<double>(), 0.0);
  });
}

}  // namespace
}  // namespace Quorvel::Kiln::Testing
