#include "KEditorServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <charconv>
#include <future>
#include <random>
#include <thread>

#include "KApiError.h"
#include "KDocsPages.h"
#include "KEditorAssets.h"
#include "KEditorSession.h"
#include "KFileWatch.h"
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
using httplib::Request;
using httplib::Response;

namespace {

// Each event stream holds a thread for as long as its tab is open; the rest serve requests.
constexpr std::size_t kThreads = KEventHub::kMaxListeners + 16;
constexpr auto kKeepAliveInterval = std::chrono::seconds(15);
// How soon an idle page shows a change another program made to its graph's file.
constexpr auto kFileWatchInterval = std::chrono::milliseconds(500);
constexpr const char* kTokenHeader = "X-Kiln-Token";
constexpr const char* kClientHeader = "X-Kiln-Client";
// The page runs only its own script; inline styles are the node canvas's.
constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
    "connect-src 'self'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'";

std::string NewToken() {
  std::random_device random;
  std::string token;
  const char* digits = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) token += digits[random() % 16];
  return token;
}

// The same time for every text of the same length, so the token cannot be found a letter at a time.
bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

void SendJson(Response& response, const Value& value, int status = 200) {
  response.status = status;
  response.set_content(value.dump(), "application/json");
}

void SendError(Response& response, int status, const std::string& message) {
  SendJson(response, {{"error", message}, {"status", status}}, status);
}

// Every handler answers with JSON, whatever goes wrong inside it.
template <class F>
httplib::Server::Handler Guarded(KRequestDeadline& deadline, F handler) {
  return [&deadline, handler](const Request& request, Response& response) {
    deadline.Serving(request.remote_addr, request.remote_port);
    try {
      handler(request, response);
    } catch (const KApiError& e) {
      SendError(response, e.Status(), e.what());
    } catch (const Value::exception& e) {
      SendError(response, 400, std::string("The request is not understood: ") + e.what());
    } catch (const Engine::ArgumentException& e) {
      SendError(response, 400, e.what());
    } catch (const Engine::FormatException& e) {
      SendError(response, 400, e.what());
    } catch (const Engine::InvalidOperationException& e) {
      SendError(response, 503, e.what());
    } catch (const std::future_error&) {
      SendError(response, 503, "The editor server is stopping.");
    } catch (const std::exception& e) {
      SendError(response, 500, e.what());
    }
  };
}

Value Body(const Request& request) {
  if (request.body.empty()) return Value::object();
  Value body = Value::parse(request.body, nullptr, false);
  if (body.is_discarded()) throw KApiError(400, "The request body is not JSON.");
  if (!body.is_object()) throw KApiError(400, "The request body is not a JSON object.");
  return body;
}

std::string GraphName(const Request& request) {
  if (!request.has_param("graph")) throw KApiError(400, "The request does not name a graph (?graph=NAME).");
  return request.get_param_value("graph");
}

std::optional<int> IntParam(const Request& request, const char* name) {
  if (!request.has_param(name)) return std::nullopt;
  const std::string text = request.get_param_value(name);
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size())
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

const KEditorAsset* FindAsset(std::string_view path) {
  for (const KEditorAsset& asset : EditorAssets())
    if (asset.path == path) return &asset;
  return nullptr;
}

}  // namespace

KEditorServer::KEditorServer(Options options)
    : options_(std::move(options)),
      folder_(options_.folder),
      http_(std::make_unique<httplib::Server>()),
      deadline_(options_.requestTime, kThreads - KEventHub::kMaxListeners - 1) {
  if (options_.token.empty()) options_.token = NewToken();
  http_->new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
  http_->set_payload_max_length(options_.maxBodyBytes);
  http_->set_keep_alive_timeout(2);
  // The library's default also sets SO_REUSEPORT, which would let a second server share the port
  // and take some of this one's requests; only the quick rebind after a restart is wanted.
  http_->set_socket_options([](socket_t socket) {
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  Route();
  if (options_.port == 0) {
    port_ = http_->bind_to_any_port(options_.host);
  } else if (http_->bind_to_port(options_.host, options_.port)) {
    port_ = options_.port;
  }
  if (port_ <= 0)
    throw Engine::Exception("Cannot listen on " + options_.host + ":" + std::to_string(options_.port) +
                            " (in use, or not an address of this machine).");
  deadline_.Start(port_);
}

KEditorServer::~KEditorServer() {
  Stop();
  http_->stop();
}

std::string KEditorServer::Url() const {
  const std::string host = options_.host == "0.0.0.0" || options_.host == "::" ? "127.0.0.1" : options_.host;
  const bool ipv6 = host.find(':') != std::string::npos;
  return "http://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port_) +
         "/?token=" + options_.token;
}

void KEditorServer::Run() {
  std::atomic<bool> listening = true;
  const KFileWatch watch(kFileWatchInterval, [this] { ReloadChangedFiles(); });
  std::thread listener([&] {
    http_->listen_after_bind();
    listening = false;
    gpu_.Stop();
  });
  gpu_.RunUntilStopped();
  events_.Stop();
  // The listener may not have started listening yet when a stop comes early.
  while (listening) {
    http_->stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  listener.join();
  // The graphs' textures are released on the thread that owns them.
  sessions_.clear();
}

void KEditorServer::Stop() {
  gpu_.Stop();
  events_.Stop();
}

bool KEditorServer::Allowed(const Request& request, Response& response) const {
  // Appended, not added: g++ 12 warns falsely about "text" + std::to_string(...).
  std::string port = ":";
  port += std::to_string(port_);
  const std::string host = request.get_header_value("Host");
  std::string listened = options_.host;
  if (listened.find(':') != std::string::npos) listened = "[" + listened + "]";
  bool ours = false;
  for (const std::string& name :
       {std::string("127.0.0.1"), std::string("localhost"), std::string("[::1]"), listened})
    ours = ours || host == name + port;
  // A page elsewhere that renames itself to this address (DNS rebinding) still sends its own name.
  if (!ours) {
    SendError(response, 403,
              "This server answers only requests addressed to it, not to '" + host.substr(0, 100) + "'.");
    return false;
  }
  if (request.has_header("Origin") && request.get_header_value("Origin") != "http://" + host) {
    SendError(response, 403, "Requests from other web pages are refused.");
    return false;
  }
  if (request.path.starts_with("/api/")) {
    const std::string token = request.has_header(kTokenHeader) ? request.get_header_value(kTokenHeader)
                                                               : request.get_param_value("token");
    if (!SameText(token, options_.token)) {
      SendError(response, 401, "The request lacks this run's token; open the address kiln serve printed.");
      return false;
    }
  }
  return true;
}

KEditorSession& KEditorServer::Session(const std::string& name) {
  // Instances find their graphs beside the graph being worked on.
  Engine::Resources::SetGraphFile(folder_.Resolve(name, false));
  auto it = sessions_.find(name);
  if (it == sessions_.end()) {
    auto session = std::make_unique<KEditorSession>(name, folder_.Resolve(name, true));
    return *sessions_.emplace(name, std::move(session)).first->second;
  }
  KEditorSession& session = *it->second;
  ReloadIfChangedOnDisk(name, session);
  return session;
}

void KEditorServer::ReloadIfChangedOnDisk(const std::string& name, KEditorSession& session) {
  const auto file = folder_.Resolve(name, false);
  Engine::Resources::SetGraphFile(file);
  if (session.ReloadIfChangedOnDisk(file))
    events_.Publish(name, Value{{"type", "reload"}, {"version", session.Version()}}.dump());
  else if (const auto ran = session.RunChangedInstances(); !ran.empty())
    events_.Publish(
        name, Value{{"type", "run"}, {"version", session.Version()}, {"executed", GuidsJson(ran)}}.dump());
}

void KEditorServer::ReloadChangedFiles() {
  try {
    gpu_.Run([this] {
      for (auto& [name, session] : sessions_) {
        try {
          ReloadIfChangedOnDisk(name, *session);
        } catch (const std::exception&) {
          // A file moved out of the folder or away stays as the editor has it; requests say why.
        }
      }
    });
  } catch (const std::exception&) {
    // The queue has stopped: the server is on its way down.
  }
}

void KEditorServer::AnswerRun(const std::string& name, const Request& request, Response& response,
                              const char* event,
                              const std::function<std::vector<Guid>(KEditorSession&)>& run) {
  Value result = gpu_.Run([&] {
    KEditorSession& session = Session(name);
    const Value executed = GuidsJson(run(session));
    return Value{{"state", session.State()}, {"executed", executed}};
  });
  SendJson(response, result);
  events_.Publish(name, Value{{"type", event},
                              {"version", result["state"]["version"]},
                              {"executed", result["executed"]},
                              {"client", request.get_header_value(kClientHeader)}}
                            .dump());
}

void KEditorServer::Route() {
  auto& http = *http_;
  http.set_pre_routing_handler([this](const Request& request, Response& response) {
    // The library compresses text and JSON answers with brotli at its slowest setting whenever the
    // client accepts it: half a second for the page's script on every fresh load, a third of one
    // for the state of a graph of 500 nodes on every edit. A loopback server gains nothing from
    // it. The request is the library's own, not a constant object.
    const_cast<Request&>(request).headers.erase("Accept-Encoding");
    return Allowed(request, response) ? httplib::Server::HandlerResponse::Unhandled
                                      : httplib::Server::HandlerResponse::Handled;
  });
  http.set_error_handler([](const Request& request, Response& response) {
    if (!response.body.empty()) return;
    if (response.status == 413)
      SendError(response, 413, "The request body is too large.");
    else if (response.status == 404)
      SendError(response, 404, "Nothing is served at " + request.path.substr(0, 200) + ".");
    else
      SendError(response, response.status,
                "The request failed (HTTP " + std::to_string(response.status) + ").");
  });
  http.set_exception_handler([](const Request&, Response& response, std::exception_ptr) {
    SendError(response, 500, "The request failed inside the server.");
  });
  http.set_post_routing_handler([this](const Request& request, Response& response) {
    deadline_.Answered(request.remote_addr, request.remote_port);
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("Content-Security-Policy", kContentSecurityPolicy);
    response.set_header("Referrer-Policy", "no-referrer");
  });

  auto page = Guarded(deadline_, [](const Request& request, Response& response) {
    if (EditorAssets().empty()) throw KApiError(404, std::string(kNoEditorPage));
    const std::string path = request.path == "/" ? "/index.html" : request.path;
    const KEditorAsset* asset = FindAsset(path);
    if (!asset) throw KApiError(404, "Nothing is served at " + request.path.substr(0, 200) + ".");
    response.set_content(std::string(asset->content), std::string(asset->contentType).c_str());
    // Built asset names carry their content's hash; the page itself is asked for afresh each time.
    response.set_header("Cache-Control", path == "/index.html" ? "no-cache" : "max-age=31536000, immutable");
  });
  http.Get("/", page);
  http.Get("/index.html", page);
  http.Get(R"(/assets/[^/]+)", page);

  http.Get("/api/info", Guarded(deadline_, [this](const Request&, Response& response) {
             SendJson(response, {{"product", KVersionInfo::ProductNameAndVersion()},
                                 {"folder", folder_.Root().filename().string()},
                                 {"preview", true},
                                 {"maxThumbnailSize", KEditorSession::kMaxThumbnailSize}});
           }));

  http.Get("/api/kinds", Guarded(deadline_, [this](const Request&, Response& response) {
             static const Value kinds = gpu_.Run([] { return KindsJson(); });
             SendJson(response, kinds);
           }));

  http.Get(R"(/api/docs/(.+))", Guarded(deadline_, [](const Request& request, Response& response) {
             const std::string name = request.matches[1].str();
             const auto file = KDocsPages::Find(KDocsPages::Folder(), name);
             if (!file) throw KApiError(404, "The node reference has no file '" + name.substr(0, 100) + "'.");
             response.set_content(file->content, file->contentType.c_str());
           }));

  http.Get("/api/graphs", Guarded(deadline_, [this](const Request&, Response& response) {
             SendJson(response, {{"graphs", folder_.List()}});
           }));

  http.Post("/api/graphs", Guarded(deadline_, [this](const Request& request, Response& response) {
              const Value body = Body(request);
              Value state = gpu_.Run([&] {
                std::string name;
                if (body.contains("name")) {
                  if (!body["name"].is_string()) throw KApiError(400, "\"name\" is not a text.");
                  name = body["name"].get<std::string>();
                } else {
                  name = folder_.FreeName(KGraph::kDefaultFileName);
                }
                const auto file = folder_.Resolve(name, false);
                if (std::filesystem::exists(std::filesystem::symlink_status(file)))
                  throw KApiError(409, "A graph '" + name + "' exists already.");
                sessions_[name] = KEditorSession::Create(name, file);
                return sessions_[name]->State();
              });
              SendJson(response, state, 201);
            }));

  http.Get("/api/graph", Guarded(deadline_, [this](const Request& request, Response& response) {
             const std::string name = GraphName(request);
             SendJson(response, gpu_.Run([&] { return Session(name).State(); }));
           }));

  http.Post("/api/graph/edit", Guarded(deadline_, [this](const Request& request, Response& response) {
              const std::string name = GraphName(request);
              const Value body = Body(request);
              if (!body.contains("operations")) throw KApiError(400, "The edit lacks \"operations\".");
              AnswerRun(name, request, response, "edit",
                        [&](KEditorSession& session) { return session.Apply(body["operations"]); });
            }));

  http.Post("/api/graph/execute", Guarded(deadline_, [this](const Request& request, Response& response) {
              const std::string name = GraphName(request);
              const Value body = Body(request);
              std::vector<Guid> nodes;
              if (body.contains("nodes")) {
                if (!body["nodes"].is_array()) throw KApiError(400, "\"nodes\" is not a list of GUIDs.");
                for (const Value& guid : body["nodes"]) nodes.push_back(ParseGuid(guid, "nodes"));
              }
              AnswerRun(name, request, response, "execute",
                        [&](KEditorSession& session) { return session.Execute(nodes); });
            }));

  http.Get("/api/graph/thumbnail", Guarded(deadline_, [this](const Request& request, Response& response) {
             const std::string name = GraphName(request);
             if (!request.has_param("node"))
               throw KApiError(400, "The request does not name a node (?node=GUID).");
             const Guid node = ParseGuid(request.get_param_value("node"), "node");
             const int size = IntParam(request, "size").value_or(128);
             const std::optional<int> slot = IntParam(request, "slot");
             auto png = gpu_.Run([&] { return Session(name).Thumbnail(node, slot, size); });
             response.set_content(std::string(png.begin(), png.end()), "image/png");
             // The editor asks again with a new picture version whenever the node has drawn anew.
             response.set_header("Cache-Control", "private, max-age=3600");
           }));

  http.Get("/api/graph/values", Guarded(deadline_, [this](const Request& request, Response& response) {
             const std::string name = GraphName(request);
             if (!request.has_param("node"))
               throw KApiError(400, "The request does not name a node (?node=GUID).");
             const Guid node = ParseGuid(request.get_param_value("node"), "node");
             const std::optional<int> slot = IntParam(request, "slot");
             auto values = gpu_.Run([&] { return Session(name).Values(node, slot); });
             response.set_content(std::string(reinterpret_cast<const char*>(values.rgba.data()),
                                              values.rgba.size() * sizeof(float)),
                                  "application/octet-stream");
             response.set_header("X-Kiln-Width", std::to_string(values.width));
             response.set_header("X-Kiln-Height", std::to_string(values.height));
             response.set_header("Cache-Control", "private, max-age=3600");
           }));

  http.Get("/api/graph/preview", Guarded(deadline_, [this](const Request& request, Response& response) {
             const std::string name = GraphName(request);
             const int size = IntParam(request, "size").value_or(256);
             const std::string mesh = request.has_param("mesh") ? request.get_param_value("mesh") : "plane";
             auto png = gpu_.Run([&] { return Session(name).Preview(mesh, size); });
             response.set_content(std::string(png.begin(), png.end()), "image/png");
             response.set_header("Cache-Control", "private, max-age=3600");
           }));

  http.Post("/api/graph/save", Guarded(deadline_, [this](const Request& request, Response& response) {
              const std::string name = GraphName(request);
              Value state = gpu_.Run([&] {
                KEditorSession& session = Session(name);
                session.Save(folder_.Resolve(name, false), request.get_param_value("overwrite") == "1");
                return session.State();
              });
              SendJson(response, state);
              events_.Publish(name, Value{{"type", "save"},
                                          {"version", state["version"]},
                                          {"client", request.get_header_value(kClientHeader)}}
                                        .dump());
            }));

  http.Post("/api/graph/rename", Guarded(deadline_, [this](const Request& request, Response& response) {
              const std::string name = GraphName(request);
              const Value body = Body(request);
              if (!body.contains("to") || !body["to"].is_string())
                throw KApiError(400, "\"to\" is not a text.");
              const std::string to = body["to"].get<std::string>();
              SendJson(response, gpu_.Run([&] { return RenameGraph(name, to); }));
              events_.Publish(
                  name,
                  Value{{"type", "renamed"}, {"to", to}, {"client", request.get_header_value(kClientHeader)}}
                      .dump());
            }));

  http.Get("/api/images", Guarded(deadline_, [this](const Request&, Response& response) {
             SendJson(response, {{"images", folder_.List(KGraphFolder::KFileKind::Image)}});
           }));

  http.Post("/api/graph/feed", Guarded(deadline_, [this](const Request& request, Response& response) {
              const std::string name = GraphName(request);
              const Value body = Body(request);
              if (!body.contains("node")) throw KApiError(400, "The request lacks \"node\".");
              const Guid node = ParseGuid(body["node"], "node");
              const Value image = body.value("image", Value());
              if (!image.is_null() && !image.is_string())
                throw KApiError(400, "\"image\" is not the name of an image in the folder, or null.");
              const auto file = image.is_null() ? std::filesystem::path()
                                                : folder_.Resolve(image.get<std::string>(), true,
                                                                  KGraphFolder::KFileKind::Image);
              AnswerRun(name, request, response, "edit", [&](KEditorSession& session) {
                std::shared_ptr<Engine::Texture2D> picture;
                if (!file.empty()) {
                  try {
                    picture = Engine::Texture2D::FromImage(Engine::ImageConversion::Decode(file));
                  } catch (const Engine::Exception& e) {
                    throw KApiError(422, e.what());
                  }
                  // What the page shows as the input's picture.
                  picture->SetName(image.get<std::string>());
                }
                return session.Feed(node, std::move(picture));
              });
            }));

  http.Get("/api/graph/timings", Guarded(deadline_, [this](const Request& request, Response& response) {
             const std::string name = GraphName(request);
             SendJson(response, gpu_.Run([&] { return Session(name).Timings(); }));
           }));

  http.Get("/api/events", Guarded(deadline_, [this](const Request& request, Response& response) {
             const std::string name = GraphName(request);
             folder_.Resolve(name, true);
             // The first event opens the stream at once.
             auto listener = events_.Listen(name, Value{{"type", "hello"}}.dump());
             if (!listener) throw KApiError(503, "Too many editor tabs are listening.");
             deadline_.Streaming(request.remote_addr, request.remote_port);
             response.set_header("Cache-Control", "no-cache");
             response.set_chunked_content_provider(
                 "text/event-stream",
                 [this, listener](std::size_t, httplib::DataSink& sink) {
                   auto event = events_.Next(*listener, kKeepAliveInterval);
                   if (!event) return false;
                   const std::string text = event->empty() ? ": keep-alive\n\n" : "data: " + *event + "\n\n";
                   return sink.is_writable() && sink.write(text.data(), text.size());
                 },
                 [this, listener](bool) { events_.Forget(listener); });
           }));
}

}  // namespace Quorvel::Kiln
