// Mutates mesh files (glTF as JSON and as GLB, OBJ) and reads each one as the preview does. Besides
// changing bytes, it repeats what a file already lists (node children, faces), the expansion
// bombs a small file can hold. A file may fail with Engine::Exception; a crash, a sanitizer
// report, another exception or a peak of more than RSS_LIMIT_MB resident is a finding.
//
//   kiln_mesh_fuzz WORKDIR CASES SEED RSS_LIMIT_MB SEEDFILE...
//   e.g. kiln_mesh_fuzz /tmp/fuzz 30s 1 1024 resources/Kiln/Meshes/* tests/preview/fixtures/*
//
// CASES is a number of cases, or a time such as 30s to run for. Each case is written to
// WORKDIR/current.<extension> before it is read, so a finding leaves its input behind.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/Exceptions.h"
#include "engine/Log.h"
#include "engine/gpu/Mesh.h"
#include "rendering/KMeshFiles.h"

namespace fs = std::filesystem;
using namespace Quorvel::Kiln;

namespace {

std::mt19937_64 rng;

std::size_t Pick(std::size_t n) { return n ? std::uniform_int_distribution<std::size_t>(0, n - 1)(rng) : 0; }

/// Splices `count` copies of one of the file's own pieces back in: the copies of a child index
/// or of a face line that make a file stand for far more than it holds.
void Repeat(std::string& text) {
  static const char* pieces[] = {"\"children\":[", "\nf ", "\"nodes\":[", "\"primitives\":["};
  const std::string piece = pieces[Pick(std::size(pieces))];
  const std::size_t at = text.find(piece);
  if (at == text.npos) return;
  const std::size_t start = at + piece.size();
  const std::size_t end = text.find_first_of(piece[0] == '\n' ? "\n" : "]", start);
  if (end == text.npos) return;
  std::string item = text.substr(start, end - start);
  if (piece[0] != '\n') {
    item = item.substr(0, item.find(',')) + ",";
  } else {
    item = "\nf " + item;
  }
  std::string copies;
  for (std::size_t i = 0, n = 1 + Pick(Pick(2) ? 64 : 20000); i < n; ++i) copies += item;
  text.insert(start, copies);
}

std::string Mutated(std::string text) {
  for (std::size_t i = 0, n = 1 + Pick(4); i < n; ++i) {
    switch (Pick(6)) {
      case 0:
        Repeat(text);
        break;
      case 1:
        if (!text.empty()) text[Pick(text.size())] = static_cast<char>(Pick(256));
        break;
      case 2:
        if (!text.empty()) text.resize(Pick(text.size()));
        break;
      case 3:
        if (!text.empty()) text[Pick(text.size())] = "0123456789-,[]{}\"."[Pick(18)];
        break;
      case 4: {  // a number made large
        const std::size_t at = text.find_first_of("0123456789", Pick(text.size() + 1));
        if (at != text.npos) text.insert(at, Pick(2) ? "99999" : "4294967");
        break;
      }
      default:
        if (!text.empty()) {
          const std::size_t from = Pick(text.size()),
                            size = Pick(std::min<std::size_t>(64, text.size() - from));
          text.insert(Pick(text.size()), text.substr(from, size));
        }
        break;
    }
  }
  return text;
}

long PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::cerr << "usage: kiln_mesh_fuzz WORKDIR CASES SEED RSS_LIMIT_MB SEEDFILE...\n";
    return 2;
  }
  const fs::path work = argv[1];
  const std::string_view casesArg = argv[2];
  const bool timed = casesArg.ends_with('s');
  const long limit = std::stol(std::string(casesArg.substr(0, casesArg.size() - (timed ? 1 : 0))));
  rng.seed(std::stoull(argv[3]));
  const long rssLimit = std::stol(argv[4]);
  struct Seed {
    std::string extension, bytes;
  };
  std::vector<Seed> seeds;
  for (int i = 5; i < argc; ++i) {
    const std::string extension = fs::path(argv[i]).extension().string();
    if (extension != ".gltf" && extension != ".glb" && extension != ".obj") continue;
    std::ifstream in(argv[i], std::ios::binary);
    seeds.push_back({extension, std::string(std::istreambuf_iterator<char>(in), {})});
  }
  if (seeds.empty()) {
    std::cerr << "no .gltf, .glb or .obj seed files\n";
    return 2;
  }
  fs::create_directories(work);
  const auto start = std::chrono::steady_clock::now();
  long done = 0, read = 0;
  for (; timed ? std::chrono::steady_clock::now() - start < std::chrono::seconds(limit) : done < limit;
       ++done) {
    const Seed& seed = seeds[Pick(seeds.size())];
    const fs::path file = work / ("current" + seed.extension);
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << Mutated(seed.bytes);
    }
    alarm(20);  // a hang ends the run with the case left behind
    try {
      Engine::LogCapture quiet;
      if (KMeshFiles::Read(file)) ++read;
    } catch (const Engine::Exception&) {
    }
    alarm(0);
    if (PeakMegabytes() > rssLimit) {
      std::cerr << "resident memory reached " << PeakMegabytes() << " MB; the case is " << file << "\n";
      return 1;
    }
  }
  std::cout << done << " cases done: " << read << " read, peak " << PeakMegabytes() << " MB" << std::endl;
  return 0;
}
