// kiln serve answers uncompressed, whatever the client accepts: on loopback compressing only costs
// time, and the HTTP library's brotli made a fresh page wait half a second for its script.
#include "KEditorAssets.h"
#include "ServeTestSupport.h"

namespace Quorvel::Kiln::Testing {
namespace {

TEST_F(ServeTest, ThePageAndTheApiAreSentUncompressedToABrowserThatAcceptsCompression) {
  if (EditorAssets().empty()) GTEST_SKIP() << "this build has no editor page";
  WithClient([&] {
    httplib::Client client = Client();
    const httplib::Headers accepting = {{"Accept-Encoding", "gzip, deflate, br"}};
    auto page = client.Get("/", accepting);
    ASSERT_TRUE(page);
    const auto script = page->body.find("/assets/");
    ASSERT_NE(script, std::string::npos) << page->body;
    const std::string asset = page->body.substr(script, page->body.find('"', script) - script);
    for (const std::string path :
         {asset, std::string("/api/kinds"), std::string("/api/graph?graph=") + kWorked}) {
      auto answer = client.Get(path, accepting);
      ASSERT_TRUE(answer) << path;
      EXPECT_EQ(answer->status, 200) << path;
      EXPECT_FALSE(answer->has_header("Content-Encoding")) << path;
    }
  });
}

}  // namespace
}  // namespace Quorvel::Kiln::Testing
