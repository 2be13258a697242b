// Many tabs at once: requests from several threads, and the events that tell every tab of an edit.
#include <atomic>
#include <thread>

#include "ServeTestSupport.h"

namespace Quorvel::Kiln::Testing {
namespace {

using Engine::Json::Value;

TEST_F(ServeTest, ConcurrentRequestsAllGetTheirAnswer) {
  constexpr int kThreads = 6;
  constexpr int kRounds = 12;
  std::atomic<int> failures = 0;
  WithClient([&] {
    std::vector<std::thread> tabs;
    for (int t = 0; t < kThreads; ++t)
      tabs.emplace_back([&, t] {
        for (int i = 0; i < kRounds; ++i) {
          // Each edit gets a red of its own, from 0 to 71/72: thread 1 in round 0 sends 12/72. No
          // edit therefore repeats a value that is already set.
          const double red = (t * kRounds + i) / double(kThreads * kRounds);
          const bool ok =
              Edit(kWorked, {{{"op", "SetParameter"},
                              {"node", kSolid},
                              {"name", "color"},
                              {"value", {{"r", red}, {"g", 0.5}, {"b", 0.5}, {"a", 1.0}}}}})
                      .status == 200 &&
              Get("/api/graph/thumbnail?graph=worked-example.kiln&size=48&node=" + std::string(kOutput))
                      .status == 200 &&
              Get("/api/graph?graph=worked-example.kiln").status == 200;
          if (!ok) ++failures;
        }
      });
    for (auto& tab : tabs) tab.join();
    // Read after all threads have joined. Each of the 6 * 12 = 72 edits must raise the version by
    // exactly one, so a lost or doubly counted edit shows here.
    EXPECT_EQ(Get("/api/graph?graph=worked-example.kiln").json["version"], kThreads * kRounds);
  });
  EXPECT_EQ(failures, 0);
}

TEST_F(ServeTest, EveryTabHearsOfAnEdit) {
  WithClient([&] {
    std::vector<Value> heard;
    // Set with the first event. The edit below waits for it, since an edit made before the stream
    // is open might not be heard. `heard` itself has no lock and is read only after the join.
    std::atomic<bool> listening = false;
    std::thread tab([&] {
      auto client = Client();
      std::string buffer;
      client.Get(
          std::string("/api/events?graph=worked-example.kiln&token=") + kToken, httplib::Headers{},
          [&](const httplib::Response& response) {
            EXPECT_EQ(response.get_header_value("Content-Type"), "text/event-stream");
            return true;
          },
          [&](const char* data, std::size_t length) {
            buffer.append(data, length);
            // A chunk may hold part of an event or several, so only those completed by a blank
            // line are taken and the rest stays buffered. For "data: {}" the blank line is found
            // at 8, and substr(6, 2) gives "{}". The erase is in the loop header so that
            // `continue` runs it too.
            for (std::size_t end; (end = buffer.find("\n\n")) != std::string::npos;
                 buffer.erase(0, end + 2)) {
              if (!buffer.starts_with("data: ")) continue;
              heard.push_back(Value::parse(buffer.substr(6, end - 6)));
              listening = true;
            }
            // Returning false after the third event ends the request, which lets the join below
            // return.
            return heard.size() < 3;
          });
    });
    while (!listening) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto client = Client();
    // This replaces the headers set by Client(), so the token has to be given again.
    client.set_default_headers({{"X-Kiln-Token", kToken}, {"X-Kiln-Client", "tab-2"}});
    const Value edit = {{"operations",
                         {{{"op", "SetParameter"},
                           {"node", kSolid},
                           {"name", "color"},
                           {"value", {{"r", 0.0}, {"g", 0.0}, {"b", 1.0}, {"a", 1.0}}}}}}};
    auto result = client.Post("/api/graph/edit?graph=worked-example.kiln", edit.dump(), "application/json");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    ASSERT_EQ(client.Post("/api/graph/save?graph=worked-example.kiln", "", "application/json")->status, 200);
    tab.join();
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0]["type"], "hello");
    EXPECT_EQ(heard[1]["type"], "edit");
    EXPECT_EQ(heard[1]["client"], "tab-2");
    EXPECT_EQ(heard[1]["version"], 1);
    // Changing Solid Color runs it and the two nodes that depend on it.
    EXPECT_EQ(heard[1]["executed"].size(), 3u);
    EXPECT_EQ(heard[2]["type"], "save");
  });
}

}  // namespace
}  // namespace Quorvel::Kiln::Testing
