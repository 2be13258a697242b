/*
 * Gives every test a server of its own over a temporary copy of the examples, and turns HTTP
 * answers into Reply values. SetUp builds the folder and then the server; WithClient sends the
 * test's requests from a second thread while Run occupies the test's own thread until Stop. The
 * request helpers all end in ReplyOf, which records a failure when no answer came. TearDown
 * destroys the server before it deletes the folder.
 */
#include "ServeTestSupport.h"

#include <random>
#include <thread>

namespace Quorvel::Kiln::Testing {

namespace fs = std::filesystem;

void ServeTest::SetUp() {
  std::random_device random;
  folder = fs::temp_directory_path() / ("kiln-serve-test-" + std::to_string(random()));
  fs::create_directories(folder);
  const fs::path examples = fs::path(KILN_SOURCE_DIR) / "examples";
  for (const auto& entry : fs::directory_iterator(examples))
    fs::copy(entry.path(), folder / entry.path().filename(), fs::copy_options::recursive);
  KEditorServer::Options options;
  options.folder = folder;
  options.token = kToken;
  options.maxBodyBytes = 64 * 1024;
  server = std::make_unique<KEditorServer>(options);
}

void ServeTest::TearDown() {
  server.reset();
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

void ServeTest::WithClient(const std::function<void()>& client) {
  std::thread thread([&] {
    // An exception that left the thread would end the whole program. Caught here, it becomes a
    // test failure, and Stop is still reached so that Run can return.
    try {
      client();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the client failed: " << e.what();
    }
    server->Stop();
  });
  server->Run();
  thread.join();
}

httplib::Client ServeTest::Client(bool withToken) const {
  httplib::Client client("127.0.0.1", server->Port());
  client.set_read_timeout(30, 0);
  if (withToken) client.set_default_headers({{"X-Kiln-Token", kToken}});
  return client;
}

namespace {

Reply ReplyOf(const httplib::Result& result) {
  Reply reply;
  if (!result) {
    ADD_FAILURE() << "no answer: " << httplib::to_string(result.error());
    return reply;
  }
  reply.status = result->status;
  reply.body = result->body;
  reply.contentType = result->get_header_value("Content-Type");
  if (reply.contentType.starts_with("application/json"))
    reply.json = Engine::Json::Value::parse(reply.body, nullptr, false);
  return reply;
}

}  // namespace

Reply ServeTest::Get(const std::string& path) const { return ReplyOf(Client().Get(path)); }

Reply ServeTest::Post(const std::string& path, const Engine::Json::Value& body) const {
  return PostText(path, body.dump());
}

Reply ServeTest::PostText(const std::string& path, const std::string& body) const {
  return ReplyOf(Client().Post(path, body, "application/json"));
}

Reply ServeTest::Edit(const std::string& graph, const std::vector<Engine::Json::Value>& operations) const {
  Engine::Json::Value body = Engine::Json::Value::object();
  body["operations"] = operations;
  return Post("/api/graph/edit?graph=" + httplib::detail::encode_query_param(graph), body);
}

// Width and height are big-endian numbers at bytes 16 and 20, after the signature and the first
// chunk's length and type; hence the minimum of 24 bytes. The bytes 0, 0, 1, 44 give 256 + 44 =
// 300.
std::pair<int, int> PngSize(const std::string& png) {
  if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) return {0, 0};
  auto word = [&](std::size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  return {word(16), word(20)};
}

}  // namespace Quorvel::Kiln::Testing
