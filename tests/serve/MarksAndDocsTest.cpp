// Muting and labelling nodes through the API, and the node reference the editor shows.
#include <fstream>

#include "KDocsPages.h"
#include "ServeTestSupport.h"
#include "engine/FileSystem.h"

namespace Quorvel::Kiln::Testing {
namespace {

namespace fs = std::filesystem;
using Engine::Json::Value;

// The result refers into `state`, which therefore has to outlive it. When no node matches, it
// refers to a null value that is static so that it outlives the call.
const Value& NodeIn(const Value& state, const std::string& guid) {
  for (const Value& node : state["nodes"])
    if (node["guid"] == guid) return node;
  static const Value kNone;
  return kNone;
}

TEST_F(ServeTest, MutingAndLabellingAreEditsThatRunWhatTheyChangeAndAreSaved) {
  WithClient([&] {
    const Reply muted = Edit(kWorked, {Op("SetMuted", {{"nodes", {kInvert}}, {"muted", true}}),
                                       Op("SetLabel", {{"node", kInvert}, {"label", "Skipped"}})});
    ASSERT_EQ(muted.status, 200) << muted.body;
    // Muting Invert runs it and the Output behind it again, but not the Solid Color in front,
    // whose result does not change.
    EXPECT_EQ(muted.json["executed"], Value({kInvert, kOutput}));
    const Value& invert = NodeIn(muted.json["state"], kInvert);
    EXPECT_EQ(invert["muted"], true);
    EXPECT_EQ(invert["label"], "Skipped");
    // An empty text means that the node can be muted; otherwise it holds the reason, the same
    // sentence the refused edit below answers with.
    EXPECT_EQ(invert["muteRefusal"], "");
    EXPECT_EQ(NodeIn(muted.json["state"], kSolid)["muteRefusal"],
              "A Solid Color node cannot be muted: it has no input to hand on.");

    // One node that cannot be muted refuses the whole edit, and the graph stays as it was.
    const Reply refused = Edit(kWorked, {Op("SetMuted", {{"nodes", {kInvert, kSolid}}, {"muted", false}}),
                                         Op("SetMuted", {{"nodes", {kSolid}}, {"muted", true}})});
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.json["error"], "A Solid Color node cannot be muted: it has no input to hand on.");
    // The refused edit began by unmuting Invert, so finding it still muted shows that its first
    // operation had no lasting effect.
    EXPECT_EQ(NodeIn(Get("/api/graph?graph=worked-example.kiln").json, kInvert)["muted"], true);

    // Wrong types, a label of 201 characters, and a mute flag given while adding a node are all
    // refused with 400.
    for (const Value& bad : {Op("SetLabel", {{"node", kInvert}, {"label", 3}}),
                             Op("SetLabel", {{"node", kInvert}, {"label", std::string(201, 'x')}}),
                             Op("SetMuted", {{"nodes", {kInvert}}, {"muted", "yes"}}),
                             Op("AddNode", {{"type", "Solid Color"}, {"muted", true}})})
      EXPECT_EQ(Edit(kWorked, {bad}).status, 400) << bad.dump();

    ASSERT_EQ(Post("/api/graph/save?graph=worked-example.kiln", Value::object()).status, 200);
  });
  const std::string saved = Engine::File::ReadAllText(folder / kWorked);
  // The node's JSON is text within text, so its quotes are escaped twice: " becomes \" and then
  // \\\". The search also depends on "muted" being stored right before "label".
  EXPECT_NE(saved.find(R"(\\\"muted\\\":true,\\\"label\\\":\\\"Skipped\\\")"), std::string::npos) << saved;
}

TEST_F(ServeTest, TheNodeReferenceIsServedByNameOnly) {
  WithClient([&] {
    const Reply page = Get("/api/docs/Blend.md");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.contentType, "text/markdown; charset=utf-8");
    EXPECT_TRUE(page.body.starts_with("# Blend\n")) << page.body.substr(0, 100);
    EXPECT_EQ(PngSize(Get("/api/docs/Blend.png").body), std::make_pair(128, 128));
    EXPECT_EQ(Get("/api/docs/samples/Colors.png").status, 200);
    // The reference needs the token like the rest of the API.
    EXPECT_EQ(Client(false).Get("/api/docs/Blend.md")->status, 401);
    // The third name would lead to the page served above, yet it is not found under that spelling.
    for (const char* name : {"/api/docs/Nothing.md", "/api/docs/..%2FREADME.md",
                             "/api/docs/samples/../Blend.md", "/api/docs/%2Fetc%2Fpasswd"})
      EXPECT_EQ(Get(name).status, 404) << name;
  });
}

TEST(DocsPagesTest, OnlyTheFolderOwnPagesAndPicturesAreFound) {
  // The process id keeps test runs at the same time from sharing a folder.
  const fs::path dir = fs::temp_directory_path() / ("kiln-docs-test-" + std::to_string(::getpid()));
  fs::create_directories(dir / "samples");
  // Each stream is a temporary that closes its file at the end of the statement, so the text is on
  // disk before Find reads it.
  std::ofstream(dir / "Pow.md") << "# Pow\n";
  std::ofstream(dir / "notes.txt") << "not served";
  std::ofstream(dir / "samples" / "Mask.png") << "png";
  const fs::path outside = dir.parent_path() / (dir.filename().string() + "-outside.md");
  std::ofstream(outside) << "secret";
  // The link has a page's name and leads to a readable file, so its target outside the folder is
  // what rules it out.
  fs::create_symlink(outside, dir / "Linked.md");
  EXPECT_EQ(KDocsPages::Find(dir, "Pow.md")->content, "# Pow\n");
  EXPECT_EQ(KDocsPages::Find(dir, "samples/Mask.png")->contentType, "image/png");
  // Among these are a file of another type, a folder in place of a file, and a roundabout spelling
  // of Pow.md, which is found under its plain name.
  for (const char* name : {"notes.txt", "Linked.md",
                           "../"
                           "kiln-docs-outside.md",
                           "samples", "samples/../Pow.md", "", "Missing.md"})
    EXPECT_FALSE(KDocsPages::Find(dir, name)) << name;
  fs::remove_all(dir);
  // The linked file lies beside the folder, so it has to be removed separately.
  fs::remove(outside);
}

}  // namespace
}  // namespace Quorvel::Kiln::Testing
