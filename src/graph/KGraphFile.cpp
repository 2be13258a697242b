#include "graph/KGraphFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <system_error>

#include "engine/Exceptions.h"
#include "engine/FileSystem.h"
#include "engine/JsonFields.h"
#include "engine/Resources.h"
#include "graph/KConst.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "graph/KRepeatedKeys.h"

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
// A size outside the limits is clamped as the graph's setter would, and said so.
void ClampResolution(Value& resolution, std::vector<std::string>& warnings) {
  if (!resolution.is_object())
    throw Engine::FormatException("'baseResolution' is not an object with x and y.");
  const char* axes[] = {"x", "y"};
  Engine::Vector2Int stored;
  for (int i = 0; i < 2; ++i) {
    Member(resolution, axes[i], " in 'baseResolution'");
    const Value& v = resolution[axes[i]];
    const bool integer = v.is_number_integer() || (v.is_number_float() && std::isfinite(v.get<double>()) &&
                                                   std::floor(v.get<double>()) == v.get<double>());
    if (!integer)
      throw Engine::FormatException(std::string("'baseResolution.") + axes[i] + "' is " + v.dump() +
                                    ", not an integer.");
    // Brought into an int's range first: any size beyond the limits clamps the same.
    const double limit = 2.0 * KConst::TEXTURE_SIZE_MAX[i];
    stored[i] = static_cast<int>(std::clamp(v.get<double>(), -limit, limit));
  }
  const Engine::Vector2Int clamped = KGraph::ClampToTextureSize(stored);
  for (int i = 0; i < 2; ++i) {
    if (clamped[i] == stored[i]) continue;
    Value& v = resolution[axes[i]];
    warnings.push_back(std::string("'baseResolution.") + axes[i] + "' is " + v.dump() + ", outside " +
                       std::to_string(KConst::TEXTURE_SIZE_MIN[i]) + ".." +
                       std::to_string(KConst::TEXTURE_SIZE_MAX[i]) + "; using " + std::to_string(clamped[i]) +
                       ".");
    v = clamped[i];
  }
}

void CheckShape(Value& doc, std::vector<std::string>& warnings) {
  if (!doc.is_object()) throw Engine::FormatException("The document is not a JSON object.");
  CheckElement(Member(doc, "graphDataSerialized", ""));
  Member(doc, "baseResolution", "");
  ClampResolution(doc["baseResolution"], warnings);
  if (!Member(doc, "useHighPrecision", "").is_boolean())
    throw Engine::FormatException("'useHighPrecision' is not a boolean.");
}

// The expanded layout holds an element's object where the canonical one holds its JSON text. The
// text is what the serializer would have written for it, so both layouts load the same.
std::string CanonicalText(const Value& object) {
  return object.dump(-1, ' ', false, Value::error_handler_t::replace);
}

// Whether JSON text holds an element whose "jsonData" is an object: a canonical graph data text
// holds none, and is then left alone rather than parsed twice.
bool HoldsExpandedElement(std::string_view text) {
  constexpr std::string_view kKey = "\"jsonData\"";
  for (auto at = text.find(kKey); at != std::string_view::npos; at = text.find(kKey, at + 1)) {
    std::size_t i = at + kKey.size();
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i == text.size() || text[i] != ':') continue;
    ++i;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && text[i] == '{') return true;
  }
  return false;
}

void CollapseElement(Value& element, bool withMembers) {
  if (!element.is_object()) return;
  auto data = element.find("jsonData");
  if (data == element.end()) return;
  // Graph data kept as text may still hold expanded nodes and edges: a hand edit of one of them.
  if (withMembers && data->is_string() && HoldsExpandedElement(data->get_ref<const std::string&>()))
    *data = Engine::Json::Parse(data->get<std::string>());
  if (!data->is_object()) return;
  if (withMembers)
    for (const char* list : {"nodesSerialized", "edgesSerialized"})
      if (auto it = data->find(list); it != data->end() && it->is_array())
        for (Value& member : *it) CollapseElement(member, false);
  *data = CanonicalText(*data);
}

void ExpandElement(Value& element, bool withMembers) {
  Value& data = element["jsonData"];
  if (!data.is_string()) return;
  data = Engine::Json::Parse(data.get<std::string>());
  if (!withMembers || !data.is_object()) return;
  for (const char* list : {"nodesSerialized", "edgesSerialized"})
    if (auto it = data.find(list); it != data.end() && it->is_array())
      for (Value& member : *it)
        if (member.is_object() && member.contains("jsonData")) ExpandElement(member, false);
}

// The parser quotes all it read of the token it stopped in, which for a nested element is most of
// the file; its end is what shows where.
std::string ShortReason(std::string reason) {
  constexpr std::string_view kLastRead = "; last read: '";
  constexpr std::size_t kKept = 40;
  const auto at = reason.find(kLastRead);
  if (at == std::string::npos || reason.size() - at - kLastRead.size() <= kKept + 1) return reason;
  return reason.substr(0, at + kLastRead.size()) + "..." + reason.substr(reason.size() - kKept - 1);
}

[[noreturn]] void ThrowUnreadable(const std::filesystem::path& file, int error) {
  throw Engine::Exception(file.string() +
                          ": cannot read the graph file: " + std::generic_category().message(error) + ".");
}

[[noreturn]] void ThrowTooLarge(const std::filesystem::path& file) {
  throw Engine::FormatException(file.string() + ": the file is larger than " +
                                std::to_string(KGraphFile::kMaxFileSize >> 20) + " MiB, not a graph file.");
}

// Size and kind are read from the open file, so what is checked is what is read. Opening does not
// wait: a FIFO with no writer would otherwise block the open forever.
std::string ReadText(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) ThrowUnreadable(file, errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) ThrowUnreadable(file, errno);
  if (S_ISDIR(info.st_mode)) ThrowUnreadable(file, EISDIR);
  if (!S_ISREG(info.st_mode))
    throw Engine::Exception(file.string() +
                            ": cannot read the graph file: it is not a regular file (a pipe or "
                            "device is read as standard input, named -).");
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
    // The file may have grown since it was measured.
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
  Value doc;
  try {
    doc = Engine::Json::Parse(text);
  } catch (const Engine::Json::ParseError& e) {
    throw Engine::FormatException(file.string() + ":" + std::to_string(e.Line()) + ":" +
                                  std::to_string(e.Column()) + ": " + ShortReason(e.Reason()));
  } catch (const std::exception& e) {
    throw Engine::FormatException(file.string() + ": " + e.what());
  }
  try {
    if (doc.is_object())
      if (auto it = doc.find("graphDataSerialized"); it != doc.end()) CollapseElement(*it, true);
    KStoredCounts counts;
    CheckShape(doc, counts.warnings);
    graph.Load(doc);
    counts.nodes = graph.GraphData()->StoredNodeCount();
    counts.edges = graph.GraphData()->StoredEdgeCount();
    return counts;
  } catch (const std::exception& e) {
    throw Engine::FormatException(file.string() + ": " + e.what() + RepeatedKeyReason(doc, e.what()));
  }
}

std::string KGraphFile::Store(KGraph& graph, KGraphLayout layout) {
  try {
    Value doc = graph.Store();
    if (layout == KGraphLayout::Expanded) ExpandElement(doc["graphDataSerialized"], true);
    std::string text = doc.dump(2) + "\n";
    // Escaping nests: a graph read from a file within the limit can store as more than it.
    // Writing that would leave a file the next load refuses.
    if (text.size() > kMaxFileSize)
      throw Engine::Exception(
          "The graph stores as " + std::to_string(text.size() >> 20) + " MiB, more than the " +
          std::to_string(kMaxFileSize >> 20) +
          " MiB a graph file may hold, so it could not be read back; nothing was written.");
    return text;
  } catch (const nlohmann::json::exception& e) {
    throw Engine::Exception(std::string("The graph cannot be stored: ") + e.what());
  }
}

void KGraphFile::Save(KGraph& graph, const std::filesystem::path& file, KGraphLayout layout) {
  Engine::File::WriteAllText(file, Store(graph, layout));
}

}  // namespace Quorvel::Kiln
