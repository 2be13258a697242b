// Renaming a graph: its file moves, and names that are taken, leave the folder or would leave
// edits behind are refused with the file left where it was.
#include <gtest/gtest.h>

#include "ServeTestSupport.h"

namespace Quorvel::Kiln::Testing {
namespace {

namespace fs = std::filesystem;
using Engine::Json::Value;

TEST_F(ServeTest, RenamingMovesTheFileAndRefusesWhatWouldLoseSomething) {
  // Gives the 409 case below an existing file to collide with.
  fs::copy(folder / kWorked, folder / "taken.kiln");
  WithClient([&] {
    const std::string rename = "/api/graph/rename?graph=" + std::string(kWorked);
    struct Refusal {
      Value body;
      int status;
    };
    // Nothing has been edited yet, so these refusals come from the new name alone. The file is
    // checked after each one.
    for (const Refusal& refusal :
         {Refusal{{{"to", "taken.kiln"}}, 409}, Refusal{{{"to", "../out.kiln"}}, 400},
          Refusal{{{"to", "bricks.png"}}, 400}, Refusal{{{"to", 7}}, 400}}) {
      SCOPED_TRACE(refusal.body.dump());
      EXPECT_EQ(Post(rename, refusal.body).status, refusal.status);
      EXPECT_TRUE(fs::is_regular_file(folder / kWorked));
    }

    // Moving an empty list of nodes changes nothing visible but still counts as an unsaved edit.
    ASSERT_EQ(
        Edit(kWorked, {{{"op", "MoveNodes"}, {"nodes", Value::array()}, {"delta", {{"x", 1}, {"y", 0}}}}})
            .status,
        200);
    // The same target name succeeds after the save below, so the unsaved edit is the only reason
    // for this refusal.
    const Reply unsaved = Post(rename, {{"to", "walls.kiln"}});
    EXPECT_EQ(unsaved.status, 409);
    EXPECT_NE(unsaved.json["error"].get<std::string>().find("Save"), std::string::npos);
    ASSERT_EQ(Post("/api/graph/save?graph=" + std::string(kWorked), Value::object()).status, 200);

    const Reply renamed = Post(rename, {{"to", "walls.kiln"}});
    ASSERT_EQ(renamed.status, 200);
    EXPECT_EQ(renamed.json["name"], "walls.kiln");
    EXPECT_FALSE(fs::exists(folder / kWorked));
    EXPECT_TRUE(fs::is_regular_file(folder / "walls.kiln"));
    EXPECT_EQ(Get("/api/graph?graph=walls.kiln").json["nodes"].size(), 3u);
    // The old name has to be gone from the server too, not answered from a graph it still holds in
    // memory.
    EXPECT_EQ(Get("/api/graph?graph=" + std::string(kWorked)).status, 404);
  });
}

}  // namespace
}  // namespace Quorvel::Kiln::Testing
