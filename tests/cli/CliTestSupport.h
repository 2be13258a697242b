#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/JsonFields.h"

namespace Quorvel::Kiln::Cli::Testing {

struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
};

/// Runs the command in this process.
CliResult RunKiln(std::vector<std::string> args);
/// Runs the built program as a child process, with `env` added to its environment, standard input
/// read from `input` (empty when none is given) and standard output sent to `stdoutFile` when one
/// is given (`out` stays empty then). Safe to call from several threads at once.
CliResult RunKilnProcess(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                         const std::filesystem::path& input = "/dev/null",
                         const std::filesystem::path& stdoutFile = {});

std::string ReadFile(const std::filesystem::path& file);
/// `text` with every `from` replaced by `to`.
std::string Replace(std::string text, const std::string& from, const std::string& to);
void WriteFile(const std::filesystem::path& file, const std::string& text);

/// An image file as OpenImageIO reads it, samples as floats, rows top first as in the file.
struct ImageFile {
  int width = 0;
  int height = 0;
  int channels = 0;
  /// Sample type stored in the file ("uint8", "half", ...).
  std::string format;
  std::vector<float> pixels;

  /// The largest difference of any pixel from `rgba` over the file's channels.
  float MaxDifference(const std::array<float, 4>& rgba) const;
};
/// Reads `file`; a failed read leaves `width` 0 and fails the running test.
ImageFile ReadImage(const std::filesystem::path& file);
/// Writes a 2 x 2 PNG of one colour to `file`, making its folders.
void WriteSolidPng(const std::filesystem::path& file, const std::array<float, 4>& rgba);

/// Every file and folder below `dir`, relative to it.
std::set<std::string> FilesUnder(const std::filesystem::path& dir);

/// One stored element; absent texts are written as null.
Engine::Json::Value Element(const std::optional<std::string>& fullName,
                            const std::optional<std::string>& jsonData);
/// The element of a node of `className` ("KInvertNode") whose stored JSON is `json`.
Engine::Json::Value NodeElement(const std::string& className, const Engine::Json::Value& json);
/// The stored JSON of a node: its GUID, a position, then `fields`.
Engine::Json::Value NodeJson(const std::string& guid,
                             Engine::Json::Value fields = Engine::Json::Value::object());
/// The element of an edge from (outNode, outSlot) to (inNode, inSlot).
Engine::Json::Value EdgeElement(const std::string& guid, const std::string& outNode, int outSlot,
                                const std::string& inNode, int inSlot);
/// A graph file's document around the given elements.
Engine::Json::Value GraphDocument(const std::vector<Engine::Json::Value>& nodes,
                                  const std::vector<Engine::Json::Value>& edges, int width = 16,
                                  int height = 16, bool highPrecision = false);

/// A fresh folder for one test, removed after it.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  /// Writes `doc` as a graph file in the test's folder and returns its path.
  std::filesystem::path WriteGraph(const std::string& name, const Engine::Json::Value& doc);

  std::filesystem::path dir;
};

}  // namespace Quorvel::Kiln::Cli::Testing
