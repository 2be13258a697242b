// Who may talk to the server, and that nothing a client sends takes it down.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "KEditorAssets.h"
#include "ServeTestSupport.h"
#include "engine/Exceptions.h"

namespace Quorvel::Kiln::Testing {
namespace {

TEST_F(ServeTest, ApiAnswersOnlyItsOwnHostOriginAndToken) {
  struct Case {
    const char* what;
    httplib::Headers headers;
    std::string path;
    int status;
  };
  const std::string port = std::to_string(server->Port());
  // A missing or wrong token gives 401, a foreign host or origin 403 even with the right token.
  // The wrong token differs from the right one in its last character only, so comparing a part of
  // it would not do. The page itself needs no token but still checks the host.
  const std::vector<Case> cases = {
      {"no token", {}, "/api/info", 401},
      {"a wrong token", {{"X-Kiln-Token", "0123456789abcdef0123456789abcdee"}}, "/api/info", 401},
      {"the token in the header", {{"X-Kiln-Token", kToken}}, "/api/info", 200},
      {"the token in the address", {}, std::string("/api/info?token=") + kToken, 200},
      {"a foreign host (DNS rebinding)",
       {{"X-Kiln-Token", kToken}, {"Host", "attacker.example:" + port}},
       "/api/info",
       403},
      {"the right name on another port",
       {{"X-Kiln-Token", kToken}, {"Host", "127.0.0.1:1"}},
       "/api/info",
       403},
      {"localhost", {{"X-Kiln-Token", kToken}, {"Host", "localhost:" + port}}, "/api/info", 200},
      {"a foreign origin",
       {{"X-Kiln-Token", kToken}, {"Origin", "http://attacker.example"}},
       "/api/info",
       403},
      {"its own origin",
       {{"X-Kiln-Token", kToken}, {"Origin", "http://127.0.0.1:" + port}},
       "/api/info",
       200},
      // A build without the page answers its address with a JSON error.
      {"the page without a token", {}, "/", EditorAssets().empty() ? 404 : 200},
      {"the page from a foreign host", {{"Host", "attacker.example:" + port}}, "/", 403},
  };
  WithClient([&] {
    for (const Case& c : cases) {
      // The client adds no token of its own, so what a row lists is what decides its answer.
      auto client = Client(false);
      auto result = client.Get(c.path, c.headers);
      ASSERT_TRUE(result) << c.what;
      EXPECT_EQ(result->status, c.status) << c.what;
      if (c.status != 200) {
        // Parses without throwing: a body that is not JSON becomes a discarded value, for which
        // `contains` is false, and the check then fails with the row's name.
        auto json = Engine::Json::Value::parse(result->body, nullptr, false);
        EXPECT_TRUE(json.contains("error")) << c.what << ": " << result->body;
      }
    }
  });
}

TEST_F(ServeTest, ThePageIsServedWithItsAssetsAndAStrictPolicy) {
  if (EditorAssets().empty()) GTEST_SKIP() << "this build has no editor page";
  WithClient([&] {
    // No token is sent here: the page and its script have to load without one.
    auto client = Client(false);
    auto page = client.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<div id=\"root\">"), std::string::npos);
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'self'"),
              std::string::npos);
    const std::size_t script = page->body.find("/assets/");
    ASSERT_NE(script, std::string::npos);
    // Cuts the first asset's path out of the page, up to the closing quote, so the test need not
    // know file names. For example, src="/assets/a.js" gives /assets/a.js.
    const std::string asset = page->body.substr(script, page->body.find('"', script) - script);
    auto js = client.Get(asset);
    ASSERT_TRUE(js);
    EXPECT_EQ(js->status, 200);
    EXPECT_TRUE(js->get_header_value("Content-Type").starts_with("text/javascript"));
  });
}

TEST_F(ServeTest, EveryErrorIsAJsonMessageWithItsStatus) {
  struct Case {
    const char* what;
    std::string path;
    std::string body;
    int status;
  };
  // The body over the limit is 70 * 1024 = 71680 blanks, which is not JSON either, so 413 instead
  // of 400 shows that the size is judged before the content.
  const std::vector<Case> cases = {
      {"not JSON", "/api/graph/edit?graph=worked-example.kiln", "{\"operations\": [", 400},
      {"JSON but not an object", "/api/graph/edit?graph=worked-example.kiln", "[1, 2]", 400},
      {"no operations", "/api/graph/edit?graph=worked-example.kiln", "{}", 400},
      {"no graph named", "/api/graph/edit", "{\"operations\": []}", 400},
      {"a body over the limit", "/api/graph/edit?graph=worked-example.kiln", std::string(70 * 1024, ' '),
       413},
      {"an address that serves nothing", "/api/nothing", "{}", 404},
  };
  WithClient([&] {
    for (const Case& c : cases) {
      Reply reply = PostText(c.path, c.body);
      EXPECT_EQ(reply.status, c.status) << c.what;
      // The object check comes first because looking up a key in an array or a string would throw.
      EXPECT_TRUE(reply.json.is_object() && reply.json["error"].is_string()) << c.what << ": " << reply.body;
    }
    EXPECT_EQ(Get("/api/graph/thumbnail?graph=worked-example.kiln&node=x&size=12").status, 400);
    EXPECT_EQ(Get("/api/graph/thumbnail?graph=worked-example.kiln&node=" + std::string(kSolid) + "&size=big")
                  .status,
              400);
  });
}

TEST_F(ServeTest, GarbageOnTheSocketLeavesTheServerAnswering) {
  WithClient([&] {
    // The first text holds a NUL, so its length is given: 5 + 7 + 4 = 16 bytes. The second
    // announces a huge body that never comes, and the third sends a header line without an end.
    for (const std::string& junk :
         {std::string("\x16\x03\x01\x02\x00garbage\r\n\r\n", 16),
          std::string("GET /api/info HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 99999999999999\r\n\r\n"),
          std::string("POST /api/graph/edit HTTP/1.1\r\n") + std::string(20000, 'X')}) {
      // A plain socket is used because an HTTP client would send only well-formed requests.
      int s = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<uint16_t>(server->Port()));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      // The server may close early. MSG_NOSIGNAL turns a write to a closed connection into an
      // error, where SIGPIPE would end the test process.
      EXPECT_GT(send(s, junk.data(), junk.size(), MSG_NOSIGNAL), 0);
      // Ends the sending side only, so the server sees the end of the input while its answer can
      // still be read.
      shutdown(s, SHUT_WR);
      char buffer[512];
      // Reads until the server closes the connection or an error occurs, so the next text is sent
      // after this connection is done with.
      while (recv(s, buffer, sizeof buffer, 0) > 0) {
      }
      close(s);
    }
    EXPECT_EQ(Get("/api/info").status, 200);
  });
}

TEST_F(ServeTest, ClientsTricklingTheirRequestsAreCutOffAndThePageIsStillAnswered) {
  KEditorServer::Options options;
  options.folder = folder;
  options.token = kToken;
  // A short limit keeps the test quick. The tricklers send a byte about every 200 ms, so a limit
  // on silence alone would not stop them; the limit has to cover the whole request.
  options.requestTime = std::chrono::milliseconds(1500);
  // The old server is destroyed before the new one is built, so the two do not exist side by side.
  server.reset();
  server = std::make_unique<KEditorServer>(options);
  WithClient([&] {
    // More tricklers than the server has threads: half trickle a header, half a body.
    std::vector<int> sockets;
    for (int i = 0; i < 60; ++i) {
      const int s = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<uint16_t>(server->Port()));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      // Odd connections stay inside a header line. Even ones promise 1000 bytes of body, which at
      // one byte per 200 ms would take 200 seconds, far beyond the limit of 1.5.
      const std::string start =
          i % 2 ? "GET /api/info HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: "
                : "POST /api/graphs HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n\r\n";
      send(s, start.data(), start.size(), MSG_NOSIGNAL);
      sockets.push_back(s);
    }
    std::atomic<bool> trickling = true;
    std::thread trickler([&] {
      while (trickling) {
        // Sends to connections already cut off fail, and the result is ignored on purpose: the
        // thread keeps trickling to the others.
        for (int s : sockets) send(s, "a", 1, MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
    });
    const auto asked = std::chrono::steady_clock::now();
    // An ordinary request made while the tricklers hold their connections has to be answered
    // within five seconds.
    EXPECT_EQ(Get("/api/info").status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
    // Every trickler is cut off soon after its time is up, however long it keeps sending.
    for (int s : sockets) {
      // A connection that stays open makes recv fail after six seconds instead of blocking for
      // good.
      timeval wait{6, 0};
      setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
      char buffer[512];
      ssize_t got;
      while ((got = recv(s, buffer, sizeof buffer, 0)) > 0) {
      }
      // 0 is an orderly close. A reset counts too, since closing a socket with unread bytes may
      // send one.
      EXPECT_TRUE(got == 0 || errno == ECONNRESET) << "still open: " << std::strerror(errno);
    }
    trickling = false;
    // The thread is joined before the sockets are closed. Otherwise it could send to a descriptor
    // number that has since been given to something else.
    trickler.join();
    for (int s : sockets) close(s);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(10));
    EXPECT_EQ(Get("/api/info").status, 200);
  });
}

TEST_F(ServeTest, ASecondServerCannotTakeThePort) {
  KEditorServer::Options options;
  options.folder = folder;
  options.port = server->Port();
  // The braces matter: with parentheses the statement would declare a new variable named `options`
  // instead of building a server from the existing one.
  EXPECT_THROW(KEditorServer{options}, Engine::Exception);
}

}  // namespace
}  // namespace Quorvel::Kiln::Testing
