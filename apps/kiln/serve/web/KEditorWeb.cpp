// The editor's API inside the web module: the page's calls (web/editor/src/transport/tabTransport.ts)
// are answered by the same `KEditorApi` as kiln serve's HTTP requests, over a folder of the module's
// file system. The page is the only client, so there are no events to tell and no file watch.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <filesystem>
#include <memory>
#include <string>

#include "KEditorApi.h"
#include "engine/Object.h"

namespace {

using emscripten::val;
using Quorvel::Kiln::KApiRequest;
using Quorvel::Kiln::KApiResponse;
using Quorvel::Kiln::KEditorApi;

/// Where the page puts the graphs it opens and the images they read.
constexpr const char* kFolder = "/graphs";

KEditorApi& Api() {
  static std::unique_ptr<KEditorApi> api = [] {
    std::filesystem::create_directories(kFolder);
    return std::make_unique<KEditorApi>(KEditorApi::Options{kFolder, true, {}});
  }();
  return *api;
}

KApiResponse Answer(const std::string& method, const std::string& path, const std::string& query,
                    const std::string& body, const std::string& client) {
  KApiRequest request{method, path, {}, body, client};
  const auto values = Engine::Json::Value::parse(query, nullptr, false);
  if (!values.is_object())
    return {400, "application/json", R"({"error":"The query is not a JSON object.","status":400})", {}};
  for (const auto& [name, value] : values.items())
    request.query.emplace(name, value.is_string() ? value.get<std::string>() : value.dump());
  KApiResponse response = Api().Handle(request);
  // What the call let go of (textures of removed nodes, replaced pictures) goes now, as after each
  // piece of kiln serve's GPU work.
  Engine::EndOfFrame();
  return response;
}

/// One call: `query` is a JSON object of texts. Answers { status, contentType, headers (JSON text),
/// body (a Uint8Array of its own) }.
val EditorCall(const std::string& method, const std::string& path, const std::string& query,
               const std::string& body, const std::string& client) {
  KApiResponse response;
  try {
    response = Answer(method, path, query, body, client);
  } catch (const std::exception& e) {
    // The API answers its own refusals; this is the folder or the module itself failing, which
    // would otherwise reach the page as a bare number.
    response = {
        500, "application/json", Engine::Json::Value{{"error", e.what()}, {"status", 500}}.dump(), {}};
  }
  Engine::Json::Value headers = Engine::Json::Value::object();
  for (const auto& [name, value] : response.headers) headers[name] = value;
  val result = val::object();
  result.set("status", response.status);
  result.set("contentType", response.contentType);
  result.set("headers", headers.dump());
  const auto* bytes = reinterpret_cast<const unsigned char*>(response.body.data());
  result.set("body",
             val::global("Uint8Array").new_(emscripten::typed_memory_view(response.body.size(), bytes)));
  return result;
}

}  // namespace

EMSCRIPTEN_BINDINGS(kiln_editor) { emscripten::function("editorCall", &EditorCall); }
