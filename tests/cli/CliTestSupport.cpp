/*
 * Gives the command line tests their tools: running a command, building graph documents and
 * reading back what was written. RunKiln calls Run in this process and captures its streams in
 * strings, while RunKilnProcess spawns the built program and collects its output through temporary
 * files. The JSON builders nest: NodeElement and EdgeElement wrap a node or an edge as text in an
 * element, and GraphDocument wraps the elements the same way once more. CliTest gives each test
 * its own folder, which WriteGraph fills.
 */
#include "CliTestSupport.h"

#include <OpenImageIO/imageio.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "KilnCli.h"
#include "engine/FileSystem.h"
#include "engine/ImageCodecs.h"

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

namespace Quorvel::Kiln::Cli::Testing {

using Engine::Json::Value;

CliResult RunKiln(std::vector<std::string> args) {
  std::ostringstream out, err;
  CliResult result;
  result.status = Run(std::move(args), out, err);
  result.out = out.str();
  result.err = err.str();
  return result;
}

CliResult RunKilnProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
                         const std::filesystem::path& input, const std::filesystem::path& stdoutFile) {
  // The process id keeps test programs running side by side apart, and the atomic counter does so
  // for threads and repeated runs within one program.
  static std::atomic<int> runs{0};
  const std::string name = std::to_string(getpid()) + "-" + std::to_string(runs++);
  const auto outFile =
      stdoutFile.empty() ? std::filesystem::temp_directory_path() / ("kiln-cli-out-" + name) : stdoutFile;
  const auto errFile = std::filesystem::temp_directory_path() / ("kiln-cli-err-" + name);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // These opens are only recorded here; they take effect in the child, so this process keeps its
  // own standard streams.
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

  std::vector<std::string> argStrings = {KILN_CLI_PATH};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // Pointers are taken only once argStrings is complete: a later insertion could move the strings
  // and leave argv dangling. The same order holds for envStrings and envp.
  for (auto& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
  envStrings.insert(envStrings.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  CliResult result;
  pid_t pid = 0;
  // When the spawn fails, status keeps its initial -1, which no finished child can produce.
  if (posix_spawn(&pid, KILN_CLI_PATH, &actions, nullptr, argv.data(), envp.data()) == 0) {
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    // A child ended by a signal reports 128 plus the signal's number, as shells do: signal 11
    // gives 139.
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  }
  posix_spawn_file_actions_destroy(&actions);
  result.err = ReadFile(errFile);
  // A file named by the caller is neither read nor removed, as it may be a device such as
  // /dev/full.
  if (stdoutFile.empty()) {
    result.out = ReadFile(outFile);
    std::filesystem::remove(outFile);
  }
  std::filesystem::remove(errFile);
  return result;
}

std::string ReadFile(const std::filesystem::path& file) {
  // A file that cannot be opened reads as an empty string, with no error.
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so `to` may contain `from`: replacing "a" by "aa"
  // in "ba" gives "baa" and stops. `from` must not be empty, because an empty text is found at
  // each position.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

void WriteFile(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

float ImageFile::MaxDifference(const std::array<float, 4>& rgba) const {
  float worst = 0;
  // Samples are interleaved, so the index modulo the channel count gives the channel: with 3
  // channels, sample 4 is channel 1 of the second pixel. An image without pixels gives 0, so check
  // its size as well.
  for (std::size_t i = 0; i < pixels.size(); ++i)
    worst = std::max(worst, std::abs(pixels[i] - rgba[i % channels]));
  return worst;
}

void WriteSolidPng(const std::filesystem::path& file, const std::array<float, 4>& rgba) {
  std::filesystem::create_directories(file.parent_path());
  std::vector<float> pixels;
  // One round for each of the 2 x 2 pixels, 16 floats in all.
  for (int i = 0; i < 4; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
  Engine::File::WriteAllBytes(file, Engine::ImageConversion::EncodeToPNG(
                                        Engine::ImageView::Of(2, 2, std::span<const float>(pixels))));
}

ImageFile ReadImage(const std::filesystem::path& file) {
  ImageFile image;
  // Samples as stored: no premultiplying by alpha on the way in.
  OIIO::ImageSpec config;
  config.attribute("oiio:UnassociatedAlpha", 1);
  auto in = OIIO::ImageInput::open(file.string(), &config);
  if (!in) {
    ADD_FAILURE() << file << ": " << OIIO::geterror();
    return image;
  }
  const OIIO::ImageSpec& header = in->spec();
  image.channels = header.nchannels;
  image.format = header.format.c_str();
  image.pixels.resize(static_cast<std::size_t>(header.width) * header.height * header.nchannels);
  if (!in->read_image(0, 0, 0, header.nchannels, OIIO::TypeDesc::FLOAT, image.pixels.data())) {
    ADD_FAILURE() << file << ": " << in->geterror();
    return image;
  }
  // The size is set last, so that a read failing halfway still leaves width 0.
  image.width = header.width;
  image.height = header.height;
  return image;
}

std::set<std::string> FilesUnder(const std::filesystem::path& dir) {
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
    files.insert(std::filesystem::relative(entry.path(), dir).generic_string());
  return files;
}

Value Element(const std::optional<std::string>& fullName, const std::optional<std::string>& jsonData) {
  Value element;
  // Both branches are made a Value because the conditional operator needs a common type.
  element["typeInfo"]["fullName"] = fullName ? Value(*fullName) : Value(nullptr);
  element["jsonData"] = jsonData ? Value(*jsonData) : Value(nullptr);
  return element;
}

Value NodeElement(const std::string& className, const Value& json) {
  return Element("Quorvel.Kiln." + className, json.dump());
}

Value NodeJson(const std::string& guid, Value fields) {
  Value node;
  node["guidString"] = guid;
  node["drawState"]["position"] = {{"x", 0.0}, {"y", 0.0}, {"width", 0.0}, {"height", 0.0}};
  // Copied last, so a caller's field replaces a default of the same name, such as "drawState".
  for (auto& [key, value] : fields.items()) node[key] = value;
  return node;
}

Value EdgeElement(const std::string& guid, const std::string& outNode, int outSlot, const std::string& inNode,
                  int inSlot) {
  Value edge;
  edge["guidSerialized"] = guid;
  edge["outputSlot"] = {{"nodeGuidSerialized", outNode}, {"slotId", outSlot}};
  edge["inputSlot"] = {{"nodeGuidSerialized", inNode}, {"slotId", inSlot}};
  return Element("Quorvel.Kiln.KEdge", edge.dump());
}

Value GraphDocument(const std::vector<Value>& nodes, const std::vector<Value>& edges, int width, int height,
                    bool highPrecision) {
  Value data;
  data["nodesSerialized"] = nodes;
  data["edgesSerialized"] = edges;
  Value doc;
  doc["graphDataSerialized"] = Element("Quorvel.Kiln.KGraphData", data.dump());
  doc["baseResolution"] = {{"x", width}, {"y", height}};
  doc["useHighPrecision"] = highPrecision;
  return doc;
}

void CliTest::SetUp() {
  std::random_device random;
  // A random name keeps tests that run at the same time out of each other's folders.
  dir = std::filesystem::temp_directory_path() / ("kiln-cli-test-" + std::to_string(random()));
  std::filesystem::create_directories(dir);
}

void CliTest::TearDown() { std::filesystem::remove_all(dir); }

std::filesystem::path CliTest::WriteGraph(const std::string& name, const Value& doc) {
  auto file = dir / name;
  WriteFile(file, doc.dump(2));
  return file;
}

}  // namespace Quorvel::Kiln::Cli::Testing
