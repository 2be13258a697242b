/*
 * Turns one call into work on a graph and the outcome into a status, a body and headers. Handle
 * wraps Route, which tries method and path in turn; the parameter readers refuse bad input by
 * throwing KApiError, and Handle makes error answers of what is thrown. Routes that work on an
 * open graph get it from Session, which also points Engine::Resources at that graph's file, a
 * setting shared by all graphs, so it has to come before the work. Edits, runs and fed images go
 * through AnswerRun, which tells the other tabs once the work has succeeded.
 */
#include "KEditorApi.h"

#include <charconv>
#include <optional>

#include "KApiError.h"
#include "KEditorSession.h"
#include "engine/Exceptions.h"
#include "engine/ImageCodecs.h"
#include "engine/Resources.h"
#include "engine/gpu/Texture2D.h"
#include "graph/KGraph.h"
#include "graph/KNodeDescription.h"
#include "graph/KVersionInfo.h"
#include "nodes/KNodeLibrary.h"

namespace Quorvel::Kiln {

using Engine::Guid;
using Engine::Json::Value;

namespace {

KApiResponse Json(const Value& value, int status = 200) {
  KApiResponse response;
  response.status = status;
  response.body = value.dump();
  return response;
}

KApiResponse Error(int status, const std::string& message) {
  return Json({{"error", message}, {"status", status}}, status);
}

// A picture or values the editor asks for again under a new picture version whenever the node has
// drawn anew.
KApiResponse Cached(std::string body, const char* contentType) {
  KApiResponse response;
  response.contentType = contentType;
  response.body = std::move(body);
  response.headers.emplace_back("Cache-Control", "private, max-age=3600");
  return response;
}

// Null means the parameter is absent, which differs from an empty value: "?slot=" yields a pointer
// to an empty text, and IntParam refuses that. The pointer leads into the request and lives no
// longer than it.
const std::string* Param(const KApiRequest& request, const char* name) {
  const auto it = request.query.find(name);
  return it == request.query.end() ? nullptr : &it->second;
}

// An empty body counts as {}, so a call whose fields are all optional, such as execute, can be
// sent without one. The last argument of parse makes bad JSON come back as a discarded value
// instead of an exception, which lets the refusal carry its own message.
Value Body(const KApiRequest& request) {
  if (request.body.empty()) return Value::object();
  Value body = Value::parse(request.body, nullptr, false);
  if (body.is_discarded()) throw KApiError(400, "The request body is not JSON.");
  if (!body.is_object()) throw KApiError(400, "The request body is not a JSON object.");
  return body;
}

std::string GraphName(const KApiRequest& request) {
  const std::string* name = Param(request, "graph");
  if (!name) throw KApiError(400, "The request does not name a graph (?graph=NAME).");
  return *name;
}

Guid NodeParam(const KApiRequest& request) {
  const std::string* node = Param(request, "node");
  if (!node) throw KApiError(400, "The request does not name a node (?node=GUID).");
  return ParseGuid(*node, "node");
}

std::optional<int> IntParam(const KApiRequest& request, const char* name) {
  const std::string* text = Param(request, name);
  if (!text) return std::nullopt;
  int value = 0;
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  // The whole text has to be the number: "12px" stops before the end, while "", "+5" and a value
  // too large for an int set the error. An absent parameter has already returned nullopt, so each
  // caller picks its own default.
  if (error != std::errc() || end != text->data() + text->size())
    throw KApiError(400, std::string("\"") + name + "\" is not an integer.");
  return value;
}

Value GuidsJson(const std::vector<Guid>& guids) {
  Value list = Value::array();
  for (const Guid& guid : guids) list.push_back(guid.ToString());
  return list;
}

Value KindsJson() {
  Value kinds = Value::array();
  for (const KNodeKind& kind : KNodeLibrary::Entries()) kinds.push_back(ToJson(DescribeNodeKind(kind)));
  return kinds;
}

}  // namespace

// options_ is declared before folder_ and so is initialised first; folder_ has to read the path
// from options_, because the argument has been moved from by then.
KEditorApi::KEditorApi(Options options) : options_(std::move(options)), folder_(options_.folder) {}

// Defined here because the header only declares KEditorSession, and destroying the map's
// unique_ptrs needs the complete type.
KEditorApi::~KEditorApi() = default;

void KEditorApi::CloseAll() { sessions_.clear(); }

KApiResponse KEditorApi::Handle(const KApiRequest& request) {
  try {
    return Route(request);
  } catch (const KApiError& e) {
    return Error(e.Status(), e.what());
  } catch (const Value::exception& e) {
    return Error(400, std::string("The request is not understood: ") + e.what());
  } catch (const Engine::ArgumentException& e) {
    return Error(400, e.what());
  } catch (const Engine::FormatException& e) {
    return Error(400, e.what());
  } catch (const Engine::InvalidOperationException& e) {
    return Error(503, e.what());
  } catch (const std::exception& e) {
    // The first matching handler wins, so this one has to stay last: placed above the others it
    // would turn a KApiError with status 404 into a 500.
    return Error(500, e.what());
  }
}

void KEditorApi::Tell(const std::string& graph, const Value& event) const {
  if (options_.publish) options_.publish(graph, event.dump());
}

// The reference stays valid while other graphs are opened, since the map holds pointers; it ends
// when this graph's entry is replaced or removed.
KEditorSession& KEditorApi::Session(const std::string& name) {
  // Instances find their graphs beside the graph being worked on.
  Engine::Resources::SetGraphFile(folder_.Resolve(name, false));
  auto it = sessions_.find(name);
  if (it == sessions_.end()) {
    // The session enters the map only once it is fully constructed, so a graph that fails to open
    // leaves no entry and the next call tries again.
    auto session = std::make_unique<KEditorSession>(name, folder_.Resolve(name, true));
    return *sessions_.emplace(name, std::move(session)).first->second;
  }
  KEditorSession& session = *it->second;
  ReloadIfChangedOnDisk(name, session);
  return session;
}

// At most one event goes out: changed instances are run only when the graph itself was not
// reloaded. The events name no client, as no tab caused them. The graph file is set here too
// because ReloadChangedFiles comes here without Session and walks several graphs in a row.
void KEditorApi::ReloadIfChangedOnDisk(const std::string& name, KEditorSession& session) {
  const auto file = folder_.Resolve(name, false);
  Engine::Resources::SetGraphFile(file);
  if (session.ReloadIfChangedOnDisk(file))
    Tell(name, {{"type", "reload"}, {"version", session.Version()}});
  else if (const auto ran = session.RunChangedInstances(); !ran.empty())
    Tell(name, {{"type", "run"}, {"version", session.Version()}, {"executed", GuidsJson(ran)}});
}

void KEditorApi::ReloadChangedFiles() {
  for (auto& [name, session] : sessions_) {
    // Caught per graph, so that one failing file does not keep the graphs after it from being
    // checked.
    try {
      ReloadIfChangedOnDisk(name, *session);
    } catch (const std::exception&) {
      // A file moved out of the folder or away stays as the editor has it; requests say why.
    }
  }
}

KApiResponse KEditorApi::AnswerRun(const std::string& name, const KApiRequest& request, const char* event,
                                   const std::function<std::vector<Guid>(KEditorSession&)>& run) {
  // The order matters: the state is taken after the run, so its version includes the run's
  // changes, and the event and the answer both use that one copy and agree. If the run throws, no
  // event is told. The callback is finished before this returns, so callers may capture their
  // locals by reference.
  KEditorSession& session = Session(name);
  const Value executed = GuidsJson(run(session));
  const Value state = session.State();
  Tell(name,
       {{"type", event}, {"version", state["version"]}, {"executed", executed}, {"client", request.client}});
  return Json({{"state", state}, {"executed", executed}});
}

KApiResponse KEditorApi::Route(const KApiRequest& request) {
  const std::string& path = request.path;
  const bool get = request.method == "GET";
  const bool post = request.method == "POST";

  if (get && path == "/api/info")
    return Json({{"product", KVersionInfo::ProductNameAndVersion()},
                 {"folder", folder_.Root().filename().string()},
                 {"preview", options_.preview},
                 {"maxThumbnailSize", KEditorSession::kMaxThumbnailSize}});

  if (get && path == "/api/kinds") {
    // Built at the first request and kept for the life of the process; a kind added to the library
    // afterwards would not be listed.
    static const Value kinds = KindsJson();
    return Json(kinds);
  }

  if (get && path == "/api/graphs") return Json({{"graphs", folder_.List()}});

  if (post && path == "/api/graphs") {
    const Value body = Body(request);
    std::string name;
    if (body.contains("name")) {
      if (!body["name"].is_string()) throw KApiError(400, "\"name\" is not a text.");
      name = body["name"].get<std::string>();
    } else {
      name = folder_.FreeName(KGraph::kDefaultFileName);
    }
    const auto file = folder_.Resolve(name, false);
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // taken; a plain exists would follow it and report the name free.
    if (std::filesystem::exists(std::filesystem::symlink_status(file)))
      throw KApiError(409, "A graph '" + name + "' exists already.");
    // The right side is evaluated first, so when Create throws, no empty entry is left under the
    // name. A session still open under it, its file having been removed, is replaced.
    sessions_[name] = KEditorSession::Create(name, file);
    return Json(sessions_[name]->State(), 201);
  }

  if (get && path == "/api/graph") return Json(Session(GraphName(request)).State());

  if (post && path == "/api/graph/edit") {
    const std::string name = GraphName(request);
    const Value body = Body(request);
    if (!body.contains("operations")) throw KApiError(400, "The edit lacks \"operations\".");
    return AnswerRun(name, request, "edit",
                     [&](KEditorSession& session) { return session.Apply(body["operations"]); });
  }

  if (post && path == "/api/graph/execute") {
    const std::string name = GraphName(request);
    const Value body = Body(request);
    std::vector<Guid> nodes;
    if (body.contains("nodes")) {
      if (!body["nodes"].is_array()) throw KApiError(400, "\"nodes\" is not a list of GUIDs.");
      for (const Value& guid : body["nodes"]) nodes.push_back(ParseGuid(guid, "nodes"));
    }
    return AnswerRun(name, request, "execute",
                     [&](KEditorSession& session) { return session.Execute(nodes); });
  }

  if (get && path == "/api/graph/thumbnail") {
    const std::string name = GraphName(request);
    const Guid node = NodeParam(request);
    const int size = IntParam(request, "size").value_or(128);
    const std::optional<int> slot = IntParam(request, "slot");
    // The parameters are read before this, so a malformed one is refused without opening the
    // graph.
    const auto png = Session(name).Thumbnail(node, slot, size);
    return Cached(std::string(png.begin(), png.end()), "image/png");
  }

  if (get && path == "/api/graph/values") {
    const std::string name = GraphName(request);
    const Guid node = NodeParam(request);
    const std::optional<int> slot = IntParam(request, "slot");
    const auto values = Session(name).Values(node, slot);
    // The floats go out as raw bytes in this machine's byte order, four per value, so 16 values
    // make 64 bytes. Nothing in the body gives the shape; the reader needs the two headers below.
    KApiResponse response = Cached(
        std::string(reinterpret_cast<const char*>(values.rgba.data()), values.rgba.size() * sizeof(float)),
        "application/octet-stream");
    response.headers.emplace_back("X-Kiln-Width", std::to_string(values.width));
    response.headers.emplace_back("X-Kiln-Height", std::to_string(values.height));
    return response;
  }

  if (get && path == "/api/graph/preview") {
    const std::string name = GraphName(request);
    if (!options_.preview) throw KApiError(404, "This editor draws no 3D preview.");
    const int size = IntParam(request, "size").value_or(256);
    const std::string* mesh = Param(request, "mesh");
    const auto png = Session(name).Preview(mesh ? *mesh : "plane", size);
    return Cached(std::string(png.begin(), png.end()), "image/png");
  }

  if (post && path == "/api/graph/save") {
    const std::string name = GraphName(request);
    KEditorSession& session = Session(name);
    const std::string* overwrite = Param(request, "overwrite");
    // Only the exact value "1" overwrites; "true" or an empty value counts as no.
    session.Save(folder_.Resolve(name, false), overwrite && *overwrite == "1");
    const Value state = session.State();
    Tell(name, {{"type", "save"}, {"version", state["version"]}, {"client", request.client}});
    return Json(state);
  }

  if (post && path == "/api/graph/rename") {
    const std::string name = GraphName(request);
    const Value body = Body(request);
    if (!body.contains("to") || !body["to"].is_string()) throw KApiError(400, "\"to\" is not a text.");
    const std::string to = body["to"].get<std::string>();
    const Value state = RenameGraph(name, to);
    // Told under the old name, which the other tabs on this graph still use; a refused rename
    // throws before this and tells nothing.
    Tell(name, {{"type", "renamed"}, {"to", to}, {"client", request.client}});
    return Json(state);
  }

  if (get && path == "/api/images") return Json({{"images", folder_.List(KGraphFolder::KFileKind::Image)}});

  if (post && path == "/api/graph/feed") {
    const std::string name = GraphName(request);
    const Value body = Body(request);
    if (!body.contains("node")) throw KApiError(400, "The request lacks \"node\".");
    const Guid node = ParseGuid(body["node"], "node");
    // A missing "image" is read as null, and both lead to an empty path and a null picture handed
    // to Feed.
    const Value image = body.value("image", Value());
    if (!image.is_null() && !image.is_string())
      throw KApiError(400, "\"image\" is not the name of an image in the folder, or null.");
    const auto file = image.is_null()
                          ? std::filesystem::path()
                          : folder_.Resolve(image.get<std::string>(), true, KGraphFolder::KFileKind::Image);
    return AnswerRun(name, request, "edit", [&](KEditorSession& session) {
      std::shared_ptr<Engine::Texture2D> picture;
      if (!file.empty()) {
        try {
          picture = Engine::Texture2D::FromImage(Engine::ImageConversion::Decode(file));
        } catch (const Engine::Exception& e) {
          // Rethrown as 422 to set an undecodable image apart; left alone, Handle would answer
          // 400, 503 or 500 depending on the exception's type. Feed has not been reached yet, so
          // the input keeps what it had.
          throw KApiError(422, e.what());
        }
        // What the page shows as the input's picture.
        picture->SetName(image.get<std::string>());
      }
      return session.Feed(node, std::move(picture));
    });
  }

  if (get && path == "/api/graph/timings") return Json(Session(GraphName(request)).Timings());

  // A known path with the wrong method ends here too, so GET /api/graph/save is answered with 404.
  throw KApiError(404, "Nothing is served at " + path.substr(0, 200) + ".");
}

}  // namespace Quorvel::Kiln
