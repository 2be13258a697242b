#include "graph/KGraphFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "engine/Exceptions.h"
#include "engine/FileSystem.h"
#include "engine/JsonFields.h"
#include "engine/Resources.h"
#include "graph/KConst.h"
#include "graph/KGraph.h"

namespace Quorvel::Kiln {

namespace {

using Engine::Json::Value;

const Value& Member(const Value& object, const char* name, const char* where) {
  auto it = object.find(name);
  if (it == object.end())
    throw Engine::FormatException(std::string("Missing field '") + name + "'" + where + ".");
  return *it;
}

void CheckElement(const Value& element) {
  const char* where = " in 'graphDataSerialized'";
  if (!element.is_object()) throw Engine::FormatException("'graphDataSerialized' is not an element object.");
  const Value& typeInfo = Member(element, "typeInfo", where);
  if (!typeInfo.is_object())
    throw Engine::FormatException("'graphDataSerialized.typeInfo' is not an object.");
  Member(typeInfo, "fullName", where);
  Member(element, "jsonData", where);
}

// The size decides how much the graph allocates, so it is checked here, before the graph sees it.
void CheckResolution(const Value& resolution) {
  if (!resolution.is_object())
    throw Engine::FormatException("'baseResolution' is not an object with x and y.");
  const int min = KConst::TEXTURE_SIZE_MIN.x, max = KConst::TEXTURE_SIZE_MAX.x;
  for (const char* axis : {"x", "y"}) {
    const Value& v = Member(resolution, axis, " in 'baseResolution'");
    bool inRange = v.is_number() && v.get<double>() >= min && v.get<double>() <= max &&
                   v.get<double>() == static_cast<double>(static_cast<int>(v.get<double>()));
    if (!inRange)
      throw Engine::FormatException(std::string("'baseResolution.") + axis + "' is " + v.dump() +
                                    ", not an integer in " + std::to_string(min) + ".." +
                                    std::to_string(max) + ".");
  }
}

void CheckShape(const Value& doc) {
  if (!doc.is_object()) throw Engine::FormatException("The document is not a JSON object.");
  CheckElement(Member(doc, "graphDataSerialized", ""));
  CheckResolution(Member(doc, "baseResolution", ""));
  if (!Member(doc, "useHighPrecision", "").is_boolean())
    throw Engine::FormatException("'useHighPrecision' is not a boolean.");
}

KGraphFile::KStoredCounts CountElements(const Value& element) {
  KGraphFile::KStoredCounts counts;
  const Value& jsonData = element["jsonData"];
  if (!jsonData.is_string()) return counts;
  const Value data = Engine::Json::Parse(jsonData.get<std::string>());
  if (!data.is_object()) return counts;
  if (auto it = data.find("nodesSerialized"); it != data.end() && it->is_array()) counts.nodes = it->size();
  if (auto it = data.find("edgesSerialized"); it != data.end() && it->is_array()) counts.edges = it->size();
  return counts;
}

[[noreturn]] void ThrowUnreadable(const std::filesystem::path& file, int error) {
  throw Engine::Exception(file.string() +
                          ": cannot read the graph file: " + std::generic_category().message(error) + ".");
}

[[noreturn]] void ThrowTooLarge(const std::filesystem::path& file) {
  throw Engine::FormatException(file.string() + ": the file is larger than " +
                                std::to_string(KGraphFile::kMaxFileSize >> 20) + " MiB, not a graph file.");
}

// Size and kind are read from the open file, so what is checked is what is read.
std::string ReadText(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowUnreadable(file, errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) ThrowUnreadable(file, errno);
  if (S_ISDIR(info.st_mode)) ThrowUnreadable(file, EISDIR);
  if (static_cast<std::uintmax_t>(info.st_size) > KGraphFile::kMaxFileSize) ThrowTooLarge(file);
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0) return text;
    if (count < 0) {
      if (errno == EINTR) continue;
      ThrowUnreadable(file, errno);
    }
    text.append(buffer, static_cast<std::size_t>(count));
    // A pipe or device has no size to check beforehand.
    if (text.size() > KGraphFile::kMaxFileSize) ThrowTooLarge(file);
  }
}

}  // namespace

KGraphFile::KStoredCounts KGraphFile::Load(const std::filesystem::path& file, KGraph& graph) {
  auto counts = Parse(ReadText(file), file, graph);
  Engine::Resources::SetGraphFile(file);
  return counts;
}

KGraphFile::KStoredCounts KGraphFile::Parse(std::string_view text, const std::filesystem::path& file,
                                            KGraph& graph) {
  try {
    const Value doc = Engine::Json::Parse(text);
    CheckShape(doc);
    graph.Load(doc);
    return CountElements(doc["graphDataSerialized"]);
  } catch (const std::exception& e) {
    throw Engine::FormatException(file.string() + ": " + e.what());
  }
}

std::string KGraphFile::Store(KGraph& graph) {
  try {
    return graph.Store().dump(2) + "\n";
  } catch (const nlohmann::json::exception& e) {
    throw Engine::Exception(std::string("The graph cannot be stored: ") + e.what());
  }
}

void KGraphFile::Save(KGraph& graph, const std::filesystem::path& file) {
  Engine::File::WriteAllText(file, Store(graph));
}

}  // namespace Quorvel::Kiln
