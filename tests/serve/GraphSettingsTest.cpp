// The graph's resolution and precision set through an edit, and a node's values as the 2D view
// reads them.
#include <gtest/gtest.h>

#include <cstring>

#include "ServeTestSupport.h"

namespace Quorvel::Kiln::Testing {
namespace {

using Engine::Json::Value;

// Takes its fields by value, so adding "op" leaves the caller's object alone. A setting that is
// not passed is absent from the operation.
Value SetGraph(Value fields) {
  fields["op"] = "SetGraph";
  return fields;
}

TEST_F(ServeTest, SetGraphRunsEveryNodeAtTheNewSettingsAndIsRefusedWholeForBadValues) {
  WithClient([&] {
    // Width and height differ, so an answer that swapped them would not pass.
    const Reply set =
        Edit(kWorked, {SetGraph({{"baseResolution", {{"x", 16}, {"y", 8}}}, {"useHighPrecision", false}})});
    ASSERT_EQ(set.status, 200);
    EXPECT_EQ(set.json["state"]["baseResolution"], Value({{"x", 16}, {"y", 8}}));
    EXPECT_EQ(set.json["state"]["useHighPrecision"], false);
    EXPECT_EQ(set.json["executed"].size(), set.json["state"]["nodes"].size());

    const std::string values = "/api/graph/values?graph=" + std::string(kWorked) + "&node=";
    const Reply white = Get(values + kSolid);
    ASSERT_EQ(white.status, 200);
    // Four floats a pixel even with high precision off: 16 * 8 * 4 * 4 = 2048 bytes.
    ASSERT_EQ(white.body.size(), 16u * 8u * 4u * sizeof(float));
    float first[4];
    // Copied out because the body is a char buffer, which need not be aligned for floats. The
    // example's colour is white, so the first pixel reads 1.
    std::memcpy(first, white.body.data(), sizeof first);
    EXPECT_EQ(first[0], 1.0f);
    EXPECT_EQ(first[3], 1.0f);
    // A well-formed GUID that no node has gives 404, while leaving the node out makes the request
    // itself wrong, 400.
    EXPECT_EQ(Get(values + "99999999-9999-4999-8999-999999999999").status, 404);
    EXPECT_EQ(Get("/api/graph/values?graph=" + std::string(kWorked)).status, 400);

    struct Refused {
      Value op;
      int status;
    };
    // Each entry has a single bad value: a zero, a size that is too large, a fraction, and text in
    // place of a boolean.
    for (const Refused& refused : {
             Refused{SetGraph({{"baseResolution", {{"x", 0}, {"y", 8}}}}), 400},
             Refused{SetGraph({{"baseResolution", {{"x", 16}, {"y", 5000}}}}), 400},
             Refused{SetGraph({{"baseResolution", {{"x", 1.5}, {"y", 8}}}}), 400},
             Refused{SetGraph({{"useHighPrecision", "yes"}}), 400},
         }) {
      SCOPED_TRACE(refused.op.dump());
      EXPECT_EQ(Edit(kWorked, {refused.op}).status, refused.status);
    }
    // A later operation refused takes the new settings back with it.
    const Reply partly =
        Edit(kWorked, {SetGraph({{"baseResolution", {{"x", 32}, {"y", 32}}}}),
                       Value{{"op", "RemoveNodes"}, {"nodes", {"99999999-9999-4999-8999-999999999999"}}}});
    EXPECT_NE(partly.status, 200);
    const Reply now = Get("/api/graph?graph=" + std::string(kWorked));
    // 16 by 8 is what the first edit set. Seeing 32 by 32 here would mean that the refused edit
    // had been applied in part.
    EXPECT_EQ(now.json["baseResolution"], Value({{"x", 16}, {"y", 8}}));
    EXPECT_EQ(now.json["useHighPrecision"], false);
  });
}

}  // namespace
}  // namespace Quorvel::Kiln::Testing
