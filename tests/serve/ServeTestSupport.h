#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KEditorServer.h"
#include "engine/JsonFields.h"

namespace Quorvel::Kiln::Testing {

/// An answer of the server: its status, its body, and the body as JSON when it is JSON.
struct Reply {
  int status = 0;
  std::string body;
  std::string contentType;
  Engine::Json::Value json;
};

/// A server on a loopback port over a fresh folder that holds copies of examples/. The client
/// code of a test runs on a thread of its own while the test's thread does the server's GPU work,
/// as the main thread of `kiln serve` does.
class ServeTest : public ::testing::Test {
 protected:
  static constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

  void SetUp() override;
  void TearDown() override;

  /// Runs `client` against the server and returns when it has finished and the server stopped.
  void WithClient(const std::function<void()>& client);

  httplib::Client Client(bool withToken = true) const;
  Reply Get(const std::string& path) const;
  Reply Post(const std::string& path, const Engine::Json::Value& body) const;
  Reply PostText(const std::string& path, const std::string& body) const;
  /// POST /api/graph/edit of `graph` with `operations`.
  Reply Edit(const std::string& graph, const std::vector<Engine::Json::Value>& operations) const;

  std::filesystem::path folder;
  std::unique_ptr<KEditorServer> server;
};

/// An operation of an edit: `fields` with its "op".
inline Engine::Json::Value Op(const char* name, Engine::Json::Value fields) {
  fields["op"] = name;
  return fields;
}

/// Width and height from a PNG's header; (0, 0) when the bytes are not a PNG.
std::pair<int, int> PngSize(const std::string& png);

/// GUIDs of the example graph worked-example.kiln: Solid Color -> Invert -> Output.
inline constexpr const char* kSolid = "0f8fad5b-d9cb-469f-a165-70867728950e";
inline constexpr const char* kInvert = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
inline constexpr const char* kOutput = "3f2a9c41-8e7b-4d15-a6c3-52b0e9d7f184";
inline constexpr const char* kWorked = "worked-example.kiln";

}  // namespace Quorvel::Kiln::Testing
