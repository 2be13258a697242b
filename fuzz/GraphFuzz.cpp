// Mutates stored graphs, outer document and the JSON texts nested in it alike, and puts each one
// through load, validate, execute, store, and the validate, info, fmt and render commands. Besides changing
// what is there, it nests arrays and objects deeper than any parser should recurse, anywhere, and adds nodes
// of every kind of the node library with one stored parameter of the wrong JSON type (the kinds' descriptions
// list their parameters, so new kinds are covered as they are added).
//
//   kiln_graph_fuzz WORKDIR CASES SEED SEEDFILE...
//   e.g. kiln_graph_fuzz /tmp/fuzz 20000 1 examples/*.kiln tests/cli/fixtures/*.kiln
//
// CASES is a number of cases, or a time such as 30s to run for.
//
// Each case is written to WORKDIR/current.kiln before it runs, so a crash, a sanitizer report or
// a hang (ended after 20 s) leaves its input behind. A graph that loads but does not store into a
// file that loads again to the same graph aborts too.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

#include "Commands.h"
#include "KilnCli.h"
#include "engine/JsonFields.h"
#include "engine/Log.h"
#include "graph/KAbstractTextureNode.h"
#include "graph/KGraphData.h"
#include "graph/KGraphFile.h"
#include "graph/KNodeDescription.h"
#include "nodes/KGraphHost.h"
#include "nodes/KNodeLibrary.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using namespace Quorvel::Kiln;

namespace {

std::mt19937_64 rng;
long loadedCount = 0, executedCount = 0, renderedCount = 0;

std::size_t Pick(std::size_t n) { return n ? std::uniform_int_distribution<std::size_t>(0, n - 1)(rng) : 0; }
bool Chance(int percent) { return static_cast<int>(Pick(100)) < percent; }

// Numbers JSON cannot hold, and nesting too deep for the JSON library to write, are put in as
// marker strings and spliced into the text afterwards.
const char* kInfMarker = "@@INF@@";
const char* kNegInfMarker = "@@NINF@@";
const char* kDeepArraysMarker = "@@DEEP[@@";
const char* kDeepObjectsMarker = "@@DEEP{@@";

std::string Deep(char open) {
  const std::size_t depth = Chance(50) ? 400 + Pick(300) : 20000 + Pick(100000);
  if (open == '[') return std::string(depth, '[') + std::string(depth, ']');
  std::string text;
  text.reserve(depth * 6);
  for (std::size_t i = 0; i < depth; ++i) text += "{\"a\":";
  return text + "0" + std::string(depth, '}');
}

std::string Splice(std::string text) {
  for (auto [marker, with] : {std::pair<const char*, std::string>{kInfMarker, "1e999"},
                              std::pair<const char*, std::string>{kNegInfMarker, "-1e999"}}) {
    const std::string quoted = std::string("\"") + marker + "\"";
    for (auto at = text.find(quoted); at != text.npos; at = text.find(quoted, at))
      text.replace(at, quoted.size(), with);
  }
  for (auto [marker, open] : {std::pair{kDeepArraysMarker, '['}, std::pair{kDeepObjectsMarker, '{'}}) {
    const std::string quoted = std::string("\"") + marker + "\"";
    for (auto at = text.find(quoted); at != text.npos; at = text.find(quoted, at)) {
      const std::string deep = Deep(open);
      text.replace(at, quoted.size(), deep);
      at += deep.size();
    }
  }
  return text;
}

// Every jsonData text is opened in place into its JSON, under a marker key, so that mutations
// reach the inner objects; Close turns them back into text.
void Open(Json& v) {
  if (v.is_object()) {
    for (auto& [key, member] : v.items()) {
      if (key == "jsonData" && member.is_string()) {
        try {
          Json inner = Json::parse(member.get<std::string>());
          Open(inner);
          member = Json{{"@@inner@@", std::move(inner)}};
        } catch (...) {
        }
      } else {
        Open(member);
      }
    }
  } else if (v.is_array()) {
    for (auto& item : v) Open(item);
  }
}

std::string Close(Json v);

void CloseInPlace(Json& v) {
  if (v.is_object()) {
    if (v.size() == 1 && v.contains("@@inner@@")) {
      std::string text = Close(v["@@inner@@"]);
      if (Chance(2) && !text.empty()) text.resize(Pick(text.size()));
      v = text;
      return;
    }
    for (auto& [key, member] : v.items()) CloseInPlace(member);
  } else if (v.is_array()) {
    for (auto& item : v) CloseInPlace(item);
  }
}

std::string Close(Json v) {
  CloseInPlace(v);
  return Splice(v.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void Collect(Json& v, std::vector<Json*>& all, std::vector<std::string>& strings) {
  all.push_back(&v);
  if (v.is_string()) strings.push_back(v.get<std::string>());
  if (v.is_object())
    for (auto& [key, member] : v.items()) Collect(member, all, strings);
  else if (v.is_array())
    for (auto& item : v) Collect(item, all, strings);
}

std::string RandomGuid() {
  static const char* hex = "0123456789abcdef";
  std::string g = "xxxxxxxx-xxxx-4xxx-8xxx-xxxxxxxxxxxx";
  for (char& c : g)
    if (c == 'x') c = hex[Pick(16)];
  return g;
}

Json RandomNumber() {
  switch (Pick(14)) {
    case 0:
      return -1;
    case 1:
      return Pick(12);
    case 2:
      return std::numeric_limits<std::int32_t>::max();
    case 3:
      return std::numeric_limits<std::int32_t>::min();
    case 4:
      return std::numeric_limits<std::int64_t>::min();
    case 5:
      return std::numeric_limits<std::uint64_t>::max();
    case 6:
      return 1e300;
    case 7:
      return -1e300;
    case 8:
      return kInfMarker;
    case 9:
      return kNegInfMarker;
    case 10:
      return 0.5;
    case 11:
      return -0.0;
    case 12:
      return 4097;
    default:
      return 1e-300;
  }
}

Json RandomValue(const std::vector<std::string>& strings) {
  switch (Pick(11)) {
    case 10:
      return Chance(50) ? kDeepArraysMarker : kDeepObjectsMarker;
    case 0:
      return nullptr;
    case 1:
      return Chance(50);
    case 2:
      return RandomNumber();
    case 3:
      return std::string(Pick(2) ? 100000 : 300, 'A' + Pick(26));
    case 4:
      return RandomGuid();
    case 5:
      return strings.empty() ? Json("") : Json(strings[Pick(strings.size())]);
    case 6:
      return Json::array();
    case 7:
      return Json::object();
    case 8:
      return std::string(1, static_cast<char>(Pick(256)));  // often not UTF-8
    default: {
      Json deep = 0;
      for (std::size_t i = 0, n = 1 + Pick(400); i < n; ++i) deep = Json::array({std::move(deep)});
      return deep;
    }
  }
}

void Mutate(Json& root) {
  std::vector<Json*> all;
  std::vector<std::string> strings;
  Collect(root, all, strings);
  Json& target = *all[Pick(all.size())];
  switch (Pick(9)) {
    case 0:
    case 1:
      if (target.is_number())
        target = RandomNumber();
      else
        target = RandomValue(strings);
      break;
    case 2:  // drop a member or an item
      if (target.is_object() && !target.empty()) {
        auto it = target.begin();
        std::advance(it, Pick(target.size()));
        target.erase(it.key());
      } else if (target.is_array() && !target.empty()) {
        target.erase(target.begin() + Pick(target.size()));
      }
      break;
    case 3:  // duplicate an item (same GUIDs twice) or copy a member under another member's name
      if (target.is_array() && !target.empty()) {
        target.push_back(target[Pick(target.size())]);
      } else if (target.is_object() && target.size() > 1) {
        auto a = target.begin(), b = target.begin();
        std::advance(a, Pick(target.size()));
        std::advance(b, Pick(target.size()));
        b.value() = a.value();
      }
      break;
    case 4:  // swap a string for another one found in the document (GUIDs, type names)
      if (target.is_string() && !strings.empty())
        target = strings[Pick(strings.size())];
      else if (target.is_number())
        target = Pick(2) ? Json(-1) : Json(Pick(8));
      break;
    case 5:  // flip the type
      if (target.is_object())
        target = Json::array();
      else if (target.is_array())
        target = Json::object();
      else if (target.is_string())
        target = RandomNumber();
      else if (target.is_number())
        target = target.dump();
      else
        target = Json::object();
      break;
    case 6:  // a small number where an id or enumeration is expected
      if (target.is_number())
        target = static_cast<int>(Pick(40)) - 8;
      else if (target.is_string() && !target.get<std::string>().empty()) {
        std::string s = target.get<std::string>();
        s[Pick(s.size())] = "0-z/.\\\"{"[Pick(8)];
        target = s;
      }
      break;
    case 7:  // many copies of the items of an array
      if (target.is_array() && !target.empty()) {
        Json item = target[Pick(target.size())];
        for (std::size_t i = 0, n = Pick(200); i < n; ++i) target.push_back(item);
      }
      break;
    default:
      if (target.is_object()) target[Pick(2) ? "extra" : "guidString"] = RandomValue(strings);
      break;
  }
}

/// A value of another JSON type than `like`, or one a field of its type cannot hold.
Json WrongTypeFor(const Json& like) {
  std::vector<Json> choices = {nullptr,
                               true,
                               "text",
                               Json::array({1, 2}),
                               Json::object(),
                               kInfMarker,
                               kDeepArraysMarker,
                               1e39,
                               -1e39,
                               std::numeric_limits<std::int64_t>::min()};
  if (!like.is_number()) choices.push_back(0.5);
  if (!like.is_object()) choices.push_back(Json{{"value", 1}});
  if (like.is_object() && !like.empty()) {
    // Inside a colour, a rectangle or a curve: one member of the wrong type.
    Json inner = like;
    auto member = inner.begin();
    std::advance(member, Pick(inner.size()));
    member.value() = choices[Pick(choices.size())];
    return inner;
  }
  return choices[Pick(choices.size())];
}

/// The stored element of a new node of a random kind with one parameter of the wrong type.
Json NodeWithWrongType() {
  const auto kinds = KNodeLibrary::Entries();
  const KNodeKind& kind = kinds[Pick(kinds.size())];
  auto node = std::dynamic_pointer_cast<KAbstractTextureNode>(kind.factory(nullptr));
  node->OnBeforeSerialize();
  Json stored;
  node->WriteStored(stored);
  const auto parameters = DescribeNodeKind(kind).parameters;
  if (!parameters.empty()) {
    const KParameterDescription& parameter = parameters[Pick(parameters.size())];
    Json& field = stored[parameter.name];
    if (Chance(25) || !field.is_object() || !field.contains("value"))
      field = WrongTypeFor(field);
    else
      field["value"] = WrongTypeFor(field["value"]);
  }
  return Json{{"typeInfo", {{"fullName", std::string(kind.fullName)}}},
              {"jsonData", {{"@@inner@@", stored}}}};
}

/// The opened graph data's node list, if the seed has one.
Json* NodeList(Json& tree) {
  auto data = tree.find("graphDataSerialized");
  if (data == tree.end() || !data->is_object() || !data->contains("jsonData")) return nullptr;
  Json& inner = (*data)["jsonData"];
  if (!inner.is_object() || !inner.contains("@@inner@@")) return nullptr;
  Json& nodes = inner["@@inner@@"]["nodesSerialized"];
  return nodes.is_array() ? &nodes : nullptr;
}

std::string Mutated(const Json& seed) {
  Json tree = seed;
  Open(tree);
  if (Chance(30))
    if (Json* nodes = NodeList(tree)) nodes->push_back(NodeWithWrongType());
  for (std::size_t i = 0, n = Pick(4) + (Chance(30) ? 0 : 1); i < n; ++i) Mutate(tree);
  std::string text = Close(std::move(tree));
  if (Chance(3)) {  // damage the outer text too
    if (Pick(2))
      text.resize(Pick(text.size()));
    else
      text[Pick(text.size())] = static_cast<char>(Pick(256));
  }
  return text;
}

void RunCase(const fs::path& file, const fs::path& outDir) {
  Engine::LogCapture quiet;
  {
    auto graph = std::make_shared<KGraph>();
    try {
      KGraphFile::Load(file, *graph);
    } catch (const std::exception&) {
      return;  // the render below would only report the same error
    }
    ++loadedCount;
    KGraphHost scope(graph);
    try {
      graph->GraphData()->Validate();
      graph->SetBaseResolution({8, 8});
      graph->Execute();
      ++executedCount;
    } catch (const std::exception&) {
    }
    try {
      const std::string stored = KGraphFile::Store(*graph);
      auto again = std::make_shared<KGraph>();
      KGraphFile::Parse(stored, file, *again);
      // What was stored once must come back whole: storing the reloaded graph changes nothing.
      if (KGraphFile::Store(*again) != stored) {
        std::cerr << "a stored graph changes when it is loaded and stored again\n";
        std::abort();
      }
    } catch (const std::exception& e) {
      // A graph that loaded must store into a file that loads again.
      std::cerr << "stored graph does not load again: " << e.what() << "\n";
      std::abort();
    }
  }
  {
    // The command line's own checks read the stored file again, each in its own way.
    std::istringstream in;
    std::ostringstream out, err;
    for (const bool strict : {false, true}) Cli::Validate({file}, strict, out, err);
    for (const bool json : {false, true}) Cli::Info({file.string()}, json, in, out, err);
    Cli::Format(file, std::nullopt, KGraphLayout{}, in, out, err);
  }
  Cli::RenderOptions options;
  options.graphs = {file.string()};
  options.outputDir = outDir;
  options.resolution = Engine::Vector2Int{8, 8};
  std::istringstream in;
  std::ostringstream out, err;
  if (Cli::Render(options, in, out, err) == Cli::kSuccess) ++renderedCount;
  std::error_code ignored;
  fs::remove_all(outDir, ignored);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: kiln_graph_fuzz WORKDIR CASES SEED SEEDFILE...\n";
    return 2;
  }
  const fs::path work = argv[1];
  const std::string_view casesArg = argv[2];
  // "30s": as many cases as fit in that time.
  const bool timed = casesArg.ends_with('s');
  const long limit = std::stol(std::string(casesArg.substr(0, casesArg.size() - (timed ? 1 : 0))));
  const long cases = timed ? std::numeric_limits<long>::max() : limit;
  rng.seed(std::stoull(argv[3]));
  std::vector<Json> seeds;
  for (int i = 4; i < argc; ++i) {
    std::ifstream in(argv[i]);
    try {
      seeds.push_back(Json::parse(in));
    } catch (...) {
    }
  }
  fs::create_directories(work);
  // Resources beside the graph, so texture and target nodes find what the seeds name.
  for (int i = 4; i < argc; ++i) {
    const fs::path resources = fs::path(argv[i]).parent_path() / "Resources";
    std::error_code ignored;
    if (fs::is_directory(resources) && !fs::exists(work / "Resources"))
      fs::copy(resources, work / "Resources", fs::copy_options::recursive, ignored);
  }
  KNodeLibrary::RegisterNodeKinds();
  const fs::path file = work / "current.kiln";
  const auto start = std::chrono::steady_clock::now();
  long done = 0;
  for (long i = 0; i < cases; ++i, ++done) {
    if (timed && std::chrono::steady_clock::now() - start > std::chrono::seconds(limit)) break;
    const std::string text = Mutated(seeds[Pick(seeds.size())]);
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << text;
    }
    alarm(20);  // a hang ends the run with the case left in current.kiln
    RunCase(file, work / "out");
    alarm(0);
    if ((i + 1) % 500 == 0)
      std::cout << (i + 1) << " cases, "
                << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
                       .count()
                << " s" << std::endl;
  }
  std::cout << done << " cases done: " << loadedCount << " loaded, " << executedCount << " executed, "
            << renderedCount << " rendered" << std::endl;
  return 0;
}
