// Graph templates through the API: instances' own slots and parameters, exposing a field and
// setting exposed and instance values, the folder's pictures fed to Graph Inputs; and the refusals.
#include <chrono>
#include <fstream>
#include <thread>

#include "ServeTestSupport.h"

namespace Quorvel::Kiln::Testing {
namespace {

using Engine::Json::Value;

// Drives the graph API over the castle, wall and worked graphs and checks statuses, reply JSON and
// what a later GET shows. Edits go out as lists of operations; the reply's `state` holds the graph
// afterwards and `executed` the nodes that ran. The helpers look up nodes and parameters in that
// JSON by GUID, type or name. Steps inside a test build on each other, so a check may depend on an
// earlier edit having been applied or refused.
constexpr const char* kCastle = "castle.kiln";
constexpr const char* kWall = "brick-wall.kiln";
// GUID of the castle's instance of kWall; the first test asserts that link through
// `instance.graph`.
constexpr const char* kTower = "ca571e00-0000-4000-8000-000000000002";

// The result points into `state`, which must outlive it. An unknown GUID throws, with the GUID in
// the message.
const Value& NodeIn(const Value& state, const std::string& guid) {
  for (const Value& node : state["nodes"])
    if (node["guid"] == guid) return node;
  throw std::runtime_error("no node " + guid);
}

// The first match in array order; an empty string, not an exception, when no node has the type.
std::string NodeOfType(const Value& state, const std::string& type) {
  for (const Value& node : state["nodes"])
    if (node["type"] == type) return node["guid"];
  return "";
}

// Returns a copy, unlike NodeIn, so the list may be a temporary. A missing name gives null.
Value ParameterIn(const Value& list, const std::string& name) {
  for (const Value& p : list)
    if (p["name"] == name) return p;
  return nullptr;
}

bool Ran(const Reply& reply, const std::string& guid) {
  for (const Value& g : reply.json["executed"])
    if (g == guid) return true;
  return false;
}

TEST_F(ServeTest, InstancesShowTheirInnerGraphAndTakeTheirOwnValues) {
  // A failed ASSERT_ returns from this lambda only, so control goes back to WithClient and not
  // straight out of the test.
  WithClient([&] {
    const Reply castle = Get(std::string("/api/graph?graph=") + kCastle);
    ASSERT_EQ(castle.status, 200) << castle.body;
    const Value& tower = NodeIn(castle.json, kTower);
    // Compared whole: ids, names, directions, types and the order of the slots must match.
    EXPECT_EQ(tower["slots"], Value::parse(R"([{"id":0,"name":"wear","direction":"input","dataType":"Gray"},
                                              {"id":1,"name":"albedo","direction":"output","dataType":"RGBA"}])"));
    EXPECT_EQ(tower["instance"]["graph"], kWall);
    // 3 is the value before any edit; the edit below sends 5, so the later check can't pass on the
    // old value.
    EXPECT_EQ(ParameterIn(tower["instance"]["parameters"], "bricks")["value"], 3);
    EXPECT_EQ(ParameterIn(castle.json["exposed"], "towerShare")["parameter"]["type"], "float");
    EXPECT_EQ(Get(std::string("/api/graph/thumbnail?graph=") + kCastle + "&node=" + kTower).status, 200);

    const Reply set =
        Edit(kCastle, {Op("SetInstanceValue", {{"node", kTower}, {"name", "bricks"}, {"value", 5}})});
    ASSERT_EQ(set.status, 200) << set.body;
    // The new value must make the instance run, not merely appear in the stored state.
    EXPECT_TRUE(Ran(set, kTower));
    EXPECT_EQ(ParameterIn(NodeIn(set.json["state"], kTower)["instance"]["parameters"], "bricks")["value"], 5);

    // SetExposed addresses the parameter by its exposed name, with no node. 0.25 is exact in
    // binary, so it survives a float and can be compared for equality.
    const Reply share = Edit(kCastle, {Op("SetExposed", {{"name", "towerShare"}, {"value", 0.25}})});
    ASSERT_EQ(share.status, 200) << share.body;
    EXPECT_EQ(ParameterIn(share.json["state"]["exposed"], "towerShare")["value"], 0.25);

    const std::string blend = NodeOfType(castle.json, "Quorvel.Kiln.KBlendNode");
    struct Refused {
      Value op;
      const char* says;
    };
    // Each row pairs one operation with text its error must contain, so a refusal for some other
    // reason still fails. towerShare is already exposed, "1st" starts with a digit, and the last
    // row leaves out `field`.
    const std::vector<Refused> refused = {
        {Op("SetInstanceValue", {{"node", kTower}, {"name", "nope"}, {"value", 1}}), "nope"},
        {Op("SetInstanceValue", {{"node", blend}, {"name", "bricks"}, {"value", 1}}), "not a Graph Instance"},
        {Op("SetExposed", {{"name", "nope"}, {"value", 1}}), "nope"},
        {Op("Expose", {{"node", blend}, {"field", "opacity"}, {"name", "towerShare"}}), "towerShare"},
        {Op("Expose", {{"node", blend}, {"field", "opacity"}, {"name", "1st"}}), "1st"},
        {Op("Expose", {{"node", blend}, {"field", "nope"}, {"name", "fresh"}}), "nope"},
        {Op("Expose", {{"node", blend}, {"name", "fresh"}}), "field"},
    };
    for (const Refused& r : refused) {
      // Sent one at a time, so that no row can hide behind another's refusal.
      const Reply reply = Edit(kCastle, {r.op});
      EXPECT_EQ(reply.status, 400) << r.op.dump();
      EXPECT_NE(reply.json.value("error", "").find(r.says), std::string::npos) << reply.body;
    }
    // Read with a new GET: none of the refused Expose rows may have added an entry.
    EXPECT_EQ(Get(std::string("/api/graph?graph=") + kCastle).json["exposed"].size(),
              castle.json["exposed"].size());

    // An instance never reads a graph outside the folder: it says so and draws black.
    const Reply outside =
        Edit(kCastle,
             {Op("SetParameter", {{"node", kTower}, {"name", "graphPath"}, {"value", "../castle.kiln"}})});
    // The edit is accepted: a path that can't be used shows up as the instance's `problem`, not as
    // a failed request.
    ASSERT_EQ(outside.status, 200) << outside.body;
    const Value& lost = NodeIn(outside.json["state"], kTower)["instance"];
    EXPECT_NE(lost["problem"].get<std::string>().find("../castle.kiln"), std::string::npos) << lost.dump();
    EXPECT_FALSE(lost.contains("graph"));
    // The same operation on this node gave 200 earlier. Now that the instance has no graph, the
    // answer is 409, not the 400 of a bad request.
    EXPECT_EQ(
        Edit(kCastle, {Op("SetInstanceValue", {{"node", kTower}, {"name", "bricks"}, {"value", 2}})}).status,
        409);
  });
}

TEST_F(ServeTest, AnInstanceRunsAgainWhenItsGraphFileChanges) {
  WithClient([&] {
    // The GET reply is a temporary that NodeIn's result points into, so the number is copied out
    // within the same expression.
    const auto picture = [&] {
      return NodeIn(Get(std::string("/api/graph?graph=") + kCastle).json, kTower)["picture"].get<int>();
    };
    const int before = picture();
    // Another tab (or program) saves the wall: the castle shows the wall as it is now.
    std::ofstream(folder / kWall, std::ios::app) << "\n";
    // Waits 50 ms before each of up to 100 reads, about 5 seconds plus the requests, and stops as
    // soon as the number changes.
    int after = before;
    for (int i = 0; i < 100 && after == before; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      after = picture();
    }
    // If the polling runs out, `after` still equals `before` and this fails.
    EXPECT_GT(after, before);
  });
}

TEST_F(ServeTest, ExposingMakesTheParametersNodeAndIsTakenBackWithARefusedEdit) {
  WithClient([&] {
    // Sent first in a batch and then alone. Its success alone shows that the batch was refused for
    // its second operation.
    const Value expose = Op("Expose", {{"node", kSolid}, {"field", "color"}, {"name", "tint"}});
    const std::size_t nodes = Get(std::string("/api/graph?graph=") + kWorked).json["nodes"].size();
    // Expose is valid here, but "red" is refused as the value of tint. The 400 must undo the whole
    // list, including the Expose that came before.
    const Reply refused = Edit(kWorked, {expose, Op("SetExposed", {{"name", "tint"}, {"value", "red"}})});
    EXPECT_EQ(refused.status, 400) << refused.body;
    const Value before = Get(std::string("/api/graph?graph=") + kWorked).json;
    EXPECT_EQ(before["exposed"].size(), 0u);
    EXPECT_EQ(before["nodes"].size(), nodes);

    const Reply exposed = Edit(kWorked, {expose});
    ASSERT_EQ(exposed.status, 200) << exposed.body;
    // Nothing was exposed until now, so this first Expose adds exactly one node.
    EXPECT_EQ(exposed.json["state"]["nodes"].size(), nodes + 1);
    const Value tint = ParameterIn(exposed.json["state"]["exposed"], "tint");
    EXPECT_EQ(tint["parameter"]["type"], "color");
    // The exposed parameter takes the value of the field it is bound to.
    EXPECT_EQ(tint["value"], NodeIn(exposed.json["state"], kSolid)["parameters"]["color"]);

    // Unexpose (the page's undo of Expose) takes the binding back, and the parameter with it.
    const Value unexpose = Op("Unexpose", {{"node", kSolid}, {"field", "color"}, {"name", "tint"}});
    const Reply taken = Edit(kWorked, {unexpose});
    ASSERT_EQ(taken.status, 200) << taken.body;
    EXPECT_EQ(taken.json["state"]["exposed"].size(), 0u);
    // The binding is already gone, so repeating the operation finds nothing to remove.
    EXPECT_EQ(Edit(kWorked, {unexpose}).status, 404);
  });
}

TEST_F(ServeTest, GraphInputsAreFedPicturesOfTheFolderOnly) {
  WithClient([&] {
    const Reply images = Get("/api/images");
    ASSERT_EQ(images.status, 200);
    // Relative to the folder; the same string is looked up in the list, fed, and expected back as
    // `feed`.
    const std::string picture = "Resources/Textures/Corners.png";
    EXPECT_NE(std::find(images.json["images"].begin(), images.json["images"].end(), picture),
              images.json["images"].end());

    const Value wall = Get(std::string("/api/graph?graph=") + kWall).json;
    const std::string input = NodeOfType(wall, "Quorvel.Kiln.KGraphInputNode");
    const std::string feed = std::string("/api/graph/feed?graph=") + kWall;
    const Reply fed = Post(feed, {{"node", input}, {"image", picture}});
    ASSERT_EQ(fed.status, 200) << fed.body;
    // Feeding a picture also runs the input node, as an edit would.
    EXPECT_TRUE(Ran(fed, input));
    EXPECT_EQ(NodeIn(fed.json["state"], input)["feed"], picture);

    struct Refused {
      Value body;
      int status;
    };
    // 404 is kept for an acceptable path with no file behind it. Paths that leave the folder, a
    // file that isn't a picture, a value that isn't a string and a node that isn't a Graph Input
    // give 400.
    const std::vector<Refused> refused = {
        {{{"node", input}, {"image", "../outside.png"}}, 400},
        {{{"node", input}, {"image", "/etc/passwd.png"}}, 400},
        {{{"node", input}, {"image", kCastle}}, 400},
        {{{"node", input}, {"image", "missing.png"}}, 404},
        {{{"node", input}, {"image", 7}}, 400},
        {{{"node", NodeOfType(wall, "Quorvel.Kiln.KBlendNode")}, {"image", picture}}, 400},
    };
    for (const Refused& r : refused) EXPECT_EQ(Post(feed, r.body).status, r.status) << r.body.dump();

    // Null is the one non-string `image` accepted here: it takes the picture away, and the `feed`
    // key disappears instead of turning null.
    const Reply cleared = Post(feed, {{"node", input}, {"image", nullptr}});
    ASSERT_EQ(cleared.status, 200) << cleared.body;
    EXPECT_FALSE(NodeIn(cleared.json["state"], input).contains("feed"));
  });
}

}  // namespace
}  // namespace Quorvel::Kiln::Testing
