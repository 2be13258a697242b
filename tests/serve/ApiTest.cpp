// The editor's API without HTTP, as the page's in-tab engine calls it: answers, events and errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "KEditorApi.h"
#include "ServeTestSupport.h"
#include "engine/Object.h"

namespace Quorvel::Kiln::Testing {
namespace {

namespace fs = std::filesystem;
using Engine::Json::Value;

// Gives each test its own temporary folder with a copy of the worked example, an API object
// serving that folder, and a list of the events it sent.
class ApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    folder = fs::temp_directory_path() / ("kiln-api-test-" + std::to_string(random()));
    fs::create_directories(folder);
    fs::copy(fs::path(KILN_SOURCE_DIR) / "examples" / kWorked, folder / kWorked);
    // The callback captures the fixture and appends to its event list, so the API object must be
    // gone before the list is. Members are destroyed in reverse order, which would end the list
    // first; TearDown therefore resets the API itself.
    api = std::make_unique<KEditorApi>(
        KEditorApi::Options{folder, false, [this](const std::string& graph, const std::string& event) {
                              events.push_back({graph, Value::parse(event)});
                            }});
  }
  void TearDown() override {
    // The API goes first, then EndOfFrame carries out destructions that were deferred, and only
    // then is the folder deleted.
    api.reset();
    Engine::EndOfFrame();
    // With an error code, remove_all reports a failed deletion instead of throwing, so leftovers
    // do not fail the test.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  // Every request is sent as client "tab-1", the name the edit event is expected to carry.
  KApiResponse Call(const std::string& method, const std::string& path,
                    std::map<std::string, std::string> query, const std::string& body = "") {
    return api->Handle({method, path, std::move(query), body, "tab-1"});
  }

  fs::path folder;
  std::unique_ptr<KEditorApi> api;
  std::vector<std::pair<std::string, Value>> events;
};

TEST_F(ApiTest, AnEditRedrawsTheThumbnailAndTellsTheOtherTabs) {
  const std::map<std::string, std::string> thumbnail = {{"graph", kWorked}, {"node", kOutput}, {"size", "8"}};
  const KApiResponse before = Call("GET", "/api/graph/thumbnail", thumbnail);
  ASSERT_EQ(before.status, 200) << before.body;
  EXPECT_EQ(before.contentType, "image/png");
  EXPECT_EQ(PngSize(before.body), std::make_pair(8, 8));

  // The braces matter: the extra level around the operation makes "operations" an array with one
  // object in it, not the object itself.
  const Value edit = {{"operations",
                       {{{"op", "SetParameter"},
                         {"node", kSolid},
                         {"name", "color"},
                         {"value", {{"r", 0.25}, {"g", 0.5}, {"b", 0.75}, {"a", 1.0}}}}}}};
  const KApiResponse answer = Call("POST", "/api/graph/edit", {{"graph", kWorked}}, edit.dump());
  ASSERT_EQ(answer.status, 200) << answer.body;
  // The changed Solid Color node runs, and so do the two nodes downstream of it.
  EXPECT_EQ(Value::parse(answer.body)["executed"].size(), 3u);
  // The thumbnail request before the edit sent no event, and the edit sent exactly one. The
  // assertion also guards the indexing below.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, kWorked);
  EXPECT_EQ(events[0].second["type"], "edit");
  EXPECT_EQ(events[0].second["client"], "tab-1");

  // The same query as before, so a different picture can only come from the edit.
  const KApiResponse after = Call("GET", "/api/graph/thumbnail", thumbnail);
  ASSERT_EQ(after.status, 200);
  EXPECT_NE(after.body, before.body);
}

TEST_F(ApiTest, RefusalsAreJsonErrorsWithTheirStatus) {
  struct Case {
    const char* what;
    std::string method, path;
    std::map<std::string, std::string> query;
    std::string body;
    int status;
  };
  // A known path with the wrong method is answered like an unknown path, with 404. A graph that is
  // not named or lies outside the folder is a bad request, 400, while a well-formed name with no
  // file behind it is 404.
  const std::vector<Case> cases = {
      {"an unknown call", "GET", "/api/nothing", {}, "", 404},
      {"a call with the wrong method", "GET", "/api/graph/edit", {{"graph", kWorked}}, "", 404},
      {"no graph named", "GET", "/api/graph", {}, "", 400},
      {"a graph outside the folder", "GET", "/api/graph", {{"graph", "../x.kiln"}}, "", 400},
      {"a missing graph", "GET", "/api/graph", {{"graph", "missing.kiln"}}, "", 404},
      {"a body that is not JSON", "POST", "/api/graph/edit", {{"graph", kWorked}}, "{", 400},
      {"an edit without operations", "POST", "/api/graph/edit", {{"graph", kWorked}}, "{}", 400},
      {"a size that is no number",
       "GET",
       "/api/graph/thumbnail",
       {{"graph", kWorked}, {"node", kOutput}, {"size", "big"}},
       "",
       400},
      {"no 3D preview here", "GET", "/api/graph/preview", {{"graph", kWorked}}, "", 404},
  };
  for (const Case& c : cases) {
    const KApiResponse answer = Call(c.method, c.path, c.query, c.body);
    EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
    EXPECT_EQ(answer.contentType, "application/json") << c.what;
    // With exceptions turned off, a body that is not JSON becomes a discarded value. For that
    // contains is false, and the && below stops before the key is read.
    const Value body = Value::parse(answer.body, nullptr, false);
    EXPECT_TRUE(body.contains("error") && body["error"].is_string()) << c.what;
    // The default of 0 matches no row, so a missing status fails too.
    EXPECT_EQ(body.value("status", 0), c.status) << c.what;
  }
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace Quorvel::Kiln::Testing
