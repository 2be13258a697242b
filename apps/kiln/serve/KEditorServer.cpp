#include "KEditorServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <future>
#include <random>
#include <thread>

#include "KApiError.h"
#include "KDocsPages.h"
#include "KEditorAssets.h"
#include "KFileWatch.h"
#include "engine/Exceptions.h"

namespace Quorvel::Kiln {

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

// Makes 32 hexadecimal digits of 4 bits each, 128 random bits in all. The remainder by 16 favours
// no digit, because the device's range is a whole power of two.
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
  // Collects the differing bits of every pair: 'a' (0x61) against 'c' (0x63) gives 0x02, and a bit
  // once set stays set, so the loop has no reason to leave early.
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

void SendJson(Response& response, const Value& value, int status = 200) {
  response.status = status;
  response.set_content(value.dump(), "application/json");
}

// The status goes on the HTTP response and into the body as well, so code that is handed just the
// parsed JSON still knows it.
void SendError(Response& response, int status, const std::string& message) {
  SendJson(response, {{"error", message}, {"status", status}}, status);
}

// Every handler answers with JSON, whatever goes wrong inside it. The API answers its own
// refusals (KEditorApi::Handle); what is left is the page, the event stream and the queue to the
// GPU thread.
template <class F>
httplib::Server::Handler Guarded(KRequestDeadline& deadline, F handler) {
  return [&deadline, handler](const Request& request, Response& response) {
    deadline.Serving(request.remote_addr, request.remote_port);
    try {
      handler(request, response);
    } catch (const KApiError& e) {
      SendError(response, e.Status(), e.what());
    } catch (const Engine::InvalidOperationException& e) {
      SendError(response, 503, e.what());
    } catch (const std::future_error&) {
      SendError(response, 503, "The editor server is stopping.");
    } catch (const std::exception& e) {
      SendError(response, 500, e.what());
    }
  };
}

// Looks for an exact match in the compiled-in list, so a request path is never turned into a path
// on disk.
const KEditorAsset* FindAsset(std::string_view path) {
  for (const KEditorAsset& asset : EditorAssets())
    if (asset.path == path) return &asset;
  return nullptr;
}

}  // namespace

KEditorServer::KEditorServer(Options options)
    : options_(std::move(options)),
      api_({options_.folder, true,
            [this](const std::string& graph, const std::string& event) { events_.Publish(graph, event); }}),
      http_(std::make_unique<httplib::Server>()),
      deadline_(options_.requestTime, kThreads - KEventHub::kMaxListeners - 1) {
  if (options_.token.empty()) options_.token = NewToken();
  http_->new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
  http_->set_payload_max_length(options_.maxBodyBytes);
  http_->set_keep_alive_timeout(2);
  // An answer is written as its header, then its body: without this the body waits for the
  // browser's delayed acknowledgement of the header, about 40 ms on every other request.
  http_->set_tcp_nodelay(true);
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

// Run must have returned before destruction begins, since its listener thread and the handlers use
// these members.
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
  api_.CloseAll();
}

// Leaves the HTTP server alone: ending the queue lets Run continue past RunUntilStopped, and Run
// then shuts the listener down in the right order.
void KEditorServer::Stop() {
  gpu_.Stop();
  events_.Stop();
}

// Checks host, origin and token in that order and writes the refusal itself, so a caller that gets
// false must send nothing more.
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
  // A missing Origin is accepted, because browsers leave it out of plain navigation and
  // command-line clients do not send it. One that is present must match the host accepted above.
  if (request.has_header("Origin") && request.get_header_value("Origin") != "http://" + host) {
    SendError(response, 403, "Requests from other web pages are refused.");
    return false;
  }
  // The page and its assets need no token, since the browser fetches scripts and styles without
  // adding it; they hold no graph data.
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

void KEditorServer::ReloadChangedFiles() {
  try {
    gpu_.Run([this] { api_.ReloadChangedFiles(); });
  } catch (const std::exception&) {
    // The queue has stopped: the server is on its way down.
  }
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

  http.Get(R"(/api/docs/(.+))", Guarded(deadline_, [](const Request& request, Response& response) {
             const std::string name = request.matches[1].str();
             const auto file = KDocsPages::Find(KDocsPages::Folder(), name);
             if (!file) throw KApiError(404, "The node reference has no file '" + name.substr(0, 100) + "'.");
             response.set_content(file->content, file->contentType.c_str());
           }));

  http.Get("/api/events", Guarded(deadline_, [this](const Request& request, Response& response) {
             if (!request.has_param("graph"))
               throw KApiError(400, "The request does not name a graph (?graph=NAME).");
             const std::string name = request.get_param_value("graph");
             api_.Folder().Resolve(name, true);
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

  // Everything else under /api/ is the editor's API, answered on the GPU thread.
  auto api = Guarded(deadline_, [this](const Request& request, Response& response) {
    KApiRequest call{request.method, request.path, {}, request.body, request.get_header_value(kClientHeader)};
    for (const auto& [name, value] : request.params) call.query.emplace(name, value);
    const KApiResponse answer = gpu_.Run([&] { return api_.Handle(call); });
    response.status = answer.status;
    response.set_content(answer.body, answer.contentType);
    for (const auto& [name, value] : answer.headers) response.set_header(name, value);
  });
  http.Get(R"(/api/.+)", api);
  http.Post(R"(/api/.+)", api);
}

}  // namespace Quorvel::Kiln
