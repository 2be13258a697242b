// Mutates stored graphs, outer document and the JSON texts nested in it alike, and puts each one
// through load, validate, execute, store and the render command.
//
//   kiln_graph_fuzz WORKDIR CASES SEED SEEDFILE...
//   e.g. kiln_graph_fuzz /tmp/fuzz 20000 1 examples/*.kiln tests/cli/fixtures/*.kiln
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
#include "graph/KGraphData.h"
#include "graph/KGraphFile.h"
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

// Numbers JSON cannot hold are put in as marker strings and spliced into the text afterwards.
const char* kInfMarker = "@@INF@@";
const char* kNegInfMarker = "@@NINF@@";

std::string Splice(std::string text) {
  for (auto [marker, with] : {std::pair{kInfMarker, "1e999"}, std::pair{kNegInfMarker, "-1e999"}}) {
    const std::string quoted = std::string("\"") + marker + "\"";
    for (auto at = text.find(quoted); at != text.npos; at = text.find(quoted, at))
      text.replace(at, quoted.size(), with);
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
  switch (Pick(10)) {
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

std::string Mutated(const Json& seed) {
  Json tree = seed;
  Open(tree);
  for (std::size_t i = 0, n = 1 + Pick(4); i < n; ++i) Mutate(tree);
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
  Cli::RenderOptions options;
  options.graphs = {file};
  options.outputDir = outDir;
  options.resolution = Engine::Vector2Int{8, 8};
  std::ostringstream out, err;
  if (Cli::Render(options, out, err) == Cli::kSuccess) ++renderedCount;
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
  const long cases = std::stol(argv[2]);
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
  for (long i = 0; i < cases; ++i) {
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
  std::cout << cases << " cases done: " << loadedCount << " loaded, " << executedCount << " executed, "
            << renderedCount << " rendered" << std::endl;
  return 0;
}
