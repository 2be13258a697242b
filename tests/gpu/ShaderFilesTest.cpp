#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "assets/Support.h"
#include "engine/Exceptions.h"
#include "engine/FileSystem.h"
#include "engine/gpu/EmbeddedShaders.h"
#include "engine/gpu/Shader.h"
#include "engine/gpu/ShaderSource.h"

namespace {

namespace fs = std::filesystem;

struct Dialect {
  bool es;
  const char* name;
  const char* tag;
};
constexpr Dialect kDialects[] = {{false, "GLSL 330 core", "core"}, {true, "GLSL ES 3.00", "es"}};

/// One program to link: the two stage files, what to call it in a report and which file each
/// source string number of glslang's messages stands for.
struct Job {
  std::string what;
  fs::path vertex, fragment;
  std::string legend;
};

/// Exit status and output of glslangValidator linking the two stages of `job`. The paths are
/// ours (a fresh temporary folder, names made of file stems and numbers), so quoting suffices.
std::pair<int, std::string> Validate(const Job& job) {
  const std::string command =
      "glslangValidator -l '" + job.vertex.string() + "' '" + job.fragment.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, "could not start glslangValidator"};
  std::string output;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::vector<fs::path> GlslFiles(const fs::path& dir) {
  std::vector<fs::path> files;
  if (fs::is_directory(dir))
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().extension() == ".glsl") files.push_back(entry.path());
  std::ranges::sort(files);
  return files;
}

/// Every problem of the shader files in `dir`, one text each, in file order: a file that does not
/// parse, a pass that does not compile and link under some combination of its keywords in one
/// of the dialects, or a file of `includeDir` that no shader includes and so nothing compiles.
/// Stage texts go to `work`. glslang's line numbers are lines of the .glsl file the source string
/// number stands for.
std::vector<std::string> CheckShaderFiles(const fs::path& dir, const fs::path& work,
                                          const fs::path& includeDir) {
  std::vector<std::string> included;
  const auto includes = [&](std::string_view name) -> std::optional<std::string> {
    const fs::path file = includeDir / name;
    if (!fs::is_regular_file(file)) return std::nullopt;
    included.emplace_back(name);
    return Engine::File::ReadAllText(file);
  };

  std::vector<std::string> problems;
  std::vector<Job> jobs;
  for (const fs::path& file : GlslFiles(dir)) {
    const std::string stem = file.stem().string();
    Engine::ShaderSource source;
    try {
      source = Engine::ShaderSource::Parse(stem, Engine::File::ReadAllText(file), includes);
    } catch (const Engine::Exception& e) {
      problems.push_back(file.filename().string() + ": " + e.what());
      continue;
    }
    // A file that reads inputs in place also has variants with those reads as texel fetches.
    std::vector<std::string> switches = source.keywords;
    if (!source.inPlaceSamplers.empty()) switches.emplace_back(Engine::ShaderSource::kInPlaceDefine);
    const std::size_t combinations = std::size_t{1} << switches.size();
    for (int pass = 0; pass < static_cast<int>(source.passes.size()); ++pass) {
      for (std::size_t mask = 0; mask < combinations; ++mask) {
        std::vector<std::string> keywords;
        for (std::size_t k = 0; k < switches.size(); ++k)
          if (mask & (std::size_t{1} << k)) keywords.push_back(switches[k]);
        for (const Dialect& dialect : kDialects) {
          std::string what = file.filename().string() + " pass " + std::to_string(pass);
          if (!keywords.empty()) {
            what += " (keywords";
            for (const auto& k : keywords) what += " " + k;
            what += ")";
          }
          what += std::string(" as ") + dialect.name;
          const std::string base =
              stem + "." + std::to_string(pass) + "." + std::to_string(mask) + "." + dialect.tag;
          Job job{what, work / (base + ".vert"), work / (base + ".frag"), source.SourceStringLegend()};
          std::ofstream(job.vertex) << source.StageText(false, pass, keywords, dialect.es);
          std::ofstream(job.fragment) << source.StageText(true, pass, keywords, dialect.es);
          jobs.push_back(std::move(job));
        }
      }
    }
  }

  // Each run of glslangValidator spends most of its time building its built-in tables, so the
  // runs go side by side.
  std::vector<std::string> failures(jobs.size());
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i; (i = next++) < jobs.size();) {
      const auto [status, output] = Validate(jobs[i]);
      if (status == 0) continue;
      std::string text = output;
      const std::string prefix = work.string() + "/";
      for (std::size_t at; (at = text.find(prefix)) != std::string::npos;) text.erase(at, prefix.size());
      failures[i] = jobs[i].what + ":\n" + text + jobs[i].legend;
    }
  };
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  std::vector<std::jthread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
  pool.clear();
  for (auto& failure : failures)
    if (!failure.empty()) problems.push_back(std::move(failure));
  for (const fs::path& file : GlslFiles(includeDir))
    if (std::ranges::find(included, file.filename().string()) == included.end())
      problems.push_back("include/" + file.filename().string() +
                         ": no shader file includes it, so nothing compiles it");
  std::ranges::sort(problems);
  return problems;
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const auto& t : texts) all += t + "\n";
  return all;
}

void Write(const fs::path& file, std::string_view text) { std::ofstream(file) << text; }

TEST(ShaderFilesTest, TheCheckNamesEachVariantThatFailsAndOnlyThose) {
  KilnTest::TempDir dir;
  fs::create_directories(dir / "shaders");
  fs::create_directories(dir / "work");
  Write(dir / "shaders/Good.glsl", R"(#property texture _MainTex
#keywords RRR
uniform sampler2D _MainTex;
out vec4 fragColor;
#fragment
void main() {
  fragColor = texture(_MainTex, v_uv);
#ifdef RRR
  fragColor = fragColor.rrra;
#endif
}
#pass
#pass Add
#blend one one
)");
  // Only one keyword combination is broken.
  Write(dir / "shaders/Keyword.glsl", R"(#keywords FANCY PLAIN
out vec4 fragColor;
#fragment
void main() {
#if defined(FANCY) && defined(PLAIN)
  fragColor = undefinedHelper();
#else
  fragColor = vec4(1.0);
#endif
}
)");
  // Each stage compiles on its own; together they disagree.
  Write(dir / "shaders/Mismatch.glsl", R"(#vertex
layout(location = 0) in vec3 a_Position;
out vec3 v_Value;
void main() { v_Value = a_Position; gl_Position = vec4(a_Position, 1.0); }
#fragment
in vec2 v_Value;
out vec4 fragColor;
void main() { fragColor = vec4(v_Value, 0.0, 1.0); }
)");
  // Desktop GLSL converts the integer; GLSL ES does not.
  Write(dir / "shaders/DesktopOnly.glsl", R"(out vec4 fragColor;
#fragment
void main() { float one = 1; fragColor = vec4(one); }
)");
  Write(dir / "shaders/Unparsed.glsl", "out vec4 fragColor;\n");
  Write(dir / "shaders/notes.txt", "not a shader");
  // Half.glsl reaches the fragment stage twice, through the shared section and directly; and in
  // code a keyword is a number in every variant.
  fs::create_directories(dir / "shaders/include");
  Write(dir / "shaders/include/Half.glsl", "float Half(float x) { return 0.5 * x; }\n");
  Write(dir / "shaders/include/Tint.glsl",
        "#include \"Half.glsl\"\nvec4 Tint(vec4 c) { return vec4(Half(c.r), c.gba); }\n");
  Write(dir / "shaders/Included.glsl", R"(#keywords RRR
#include "Tint.glsl"
out vec4 fragColor;
#fragment
#include "Half.glsl"
void main() { fragColor = Tint(vec4(Half(1.0))) * float(RRR + 1); }
)");
  Write(dir / "shaders/include/Broken.glsl",
        "// Reads a name nobody declares.\nfloat Broken() { return missingName; }\n");
  Write(dir / "shaders/BrokenUse.glsl", R"(out vec4 fragColor;
#fragment
#include "Broken.glsl"
void main() { fragColor = vec4(Broken()); }
)");
  Write(dir / "shaders/include/Unused.glsl", "float Unused() { return 0.0; }\n");

  const auto problems = CheckShaderFiles(dir / "shaders", dir / "work", dir / "shaders/include");
  std::vector<std::string> headlines;
  for (const auto& p : problems) headlines.push_back(p.substr(0, p.find_first_of(":")));
  const std::vector<std::string> expected{
      "BrokenUse.glsl pass 0 as GLSL 330 core",
      "BrokenUse.glsl pass 0 as GLSL ES 3.00",
      "DesktopOnly.glsl pass 0 as GLSL ES 3.00",
      "Keyword.glsl pass 0 (keywords FANCY PLAIN) as GLSL 330 core",
      "Keyword.glsl pass 0 (keywords FANCY PLAIN) as GLSL ES 3.00",
      "Mismatch.glsl pass 0 as GLSL 330 core",
      "Mismatch.glsl pass 0 as GLSL ES 3.00",
      "Unparsed.glsl",
      "include/Unused.glsl",
  };
  ASSERT_EQ(headlines, expected) << Joined(problems);
  // Compile errors point at the line of the .glsl file, naming an include file by its source string.
  EXPECT_NE(problems[3].find("0:6:"), std::string::npos) << problems[3];
  EXPECT_NE(problems[0].find("1:2:"), std::string::npos) << problems[0];
  EXPECT_NE(problems[0].find("1 is include file \"Broken.glsl\""), std::string::npos) << problems[0];
  EXPECT_NE(problems[7].find("line 2: the file has no #fragment section"), std::string::npos) << problems[7];
}

TEST(ShaderFilesTest, EveryShaderFileCompilesInEveryPassAndKeywordCombination) {
  const fs::path shaders = fs::path(KILN_SOURCE_DIR) / "shaders";
  ASSERT_TRUE(fs::exists(shaders / "BlitCopy.glsl"));
  KilnTest::TempDir work;
  const auto problems = CheckShaderFiles(shaders, work.Path(), shaders / "include");
  EXPECT_TRUE(problems.empty()) << Joined(problems);
}

TEST(ShaderFilesTest, TheLibraryHoldsEveryShaderAndIncludeFileAsItIsButFindsOnlyShaders) {
  const fs::path shaders = fs::path(KILN_SOURCE_DIR) / "shaders";
  std::vector<std::pair<std::string, std::string>> onDisk, embedded;
  for (const fs::path& file : GlslFiles(shaders))
    onDisk.emplace_back(file.stem().string(), Engine::File::ReadAllText(file));
  for (const fs::path& file : GlslFiles(shaders / "include"))
    onDisk.emplace_back("include/" + file.filename().string(), Engine::File::ReadAllText(file));
  for (const auto& shader : Engine::EmbeddedShaders()) embedded.emplace_back(shader.stem, shader.source);
  for (const auto& include : Engine::EmbeddedShaderIncludes())
    embedded.emplace_back("include/" + std::string(include.name), include.source);
  EXPECT_EQ(embedded, onDisk) << "the embedded copy is stale";

  ASSERT_FALSE(Engine::EmbeddedShaderIncludes().empty());
  const std::string include(Engine::EmbeddedShaderIncludes().front().name);
  EXPECT_EQ(Engine::Shader::Find("Hidden/Kiln/" + include), nullptr);
  EXPECT_EQ(Engine::Shader::Find("Hidden/Kiln/" + fs::path(include).stem().string()), nullptr);
  EXPECT_NE(Engine::Shader::Find("Hidden/Kiln/Invert"), nullptr);
}

TEST(ShaderFilesTest, TheExampleOfTheFormatNotesCompiles) {
  const std::string notes = Engine::File::ReadAllText(fs::path(KILN_SOURCE_DIR) / "shaders/README.md");
  const std::size_t begin = notes.find("```glsl\n");
  ASSERT_NE(begin, std::string::npos);
  const std::size_t end = notes.find("```", begin + 8);
  ASSERT_NE(end, std::string::npos);
  KilnTest::TempDir dir;
  fs::create_directories(dir / "shaders");
  Write(dir / "shaders/Example.glsl", notes.substr(begin + 8, end - begin - 8));
  // The example includes only some of the include files.
  auto problems =
      CheckShaderFiles(dir / "shaders", dir.Path(), fs::path(KILN_SOURCE_DIR) / "shaders/include");
  std::erase_if(problems, [](const std::string& p) { return p.starts_with("include/"); });
  EXPECT_TRUE(problems.empty()) << Joined(problems);
  EXPECT_EQ(Engine::ShaderSource::Parse("Example", Engine::File::ReadAllText(dir / "shaders/Example.glsl"))
                .passes.size(),
            2u);
}

}  // namespace
