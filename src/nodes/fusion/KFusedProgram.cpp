#include "nodes/fusion/KFusedProgram.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "engine/CharConv.h"
#include "engine/gpu/Material.h"
#include "engine/gpu/Shader.h"

namespace Quorvel::Kiln {

namespace {

bool IdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IdentifierPart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

/// Calls `token(text, isIdentifier)` for each piece of `code` in order: identifiers, and the text
/// between them (comments, numbers and preprocessor lines whole, so that nothing in them counts
/// as a name); `declared(name)` for each name the code declares outside any block or parameter
/// list (functions, uniforms, constants), found as the last identifier before '(', '=', ';' or '['.
template <class Token, class Declared>
void Scan(std::string_view code, Token&& token, Declared&& declared) {
  int depth = 0;
  std::vector<std::string_view> statement;
  bool lineStart = true;
  for (std::size_t i = 0; i < code.size();) {
    const char c = code[i];
    std::size_t end = i + 1;
    if (code.substr(i, 2) == "//" || (lineStart && c == '#')) {
      end = std::min(code.find('\n', i), code.size());
    } else if (code.substr(i, 2) == "/*") {
      end = std::min(code.find("*/", i + 2) + 2, code.size());
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      while (end < code.size() && (IdentifierPart(code[end]) || code[end] == '.')) ++end;
    } else if (IdentifierStart(c)) {
      while (end < code.size() && IdentifierPart(code[end])) ++end;
      const std::string_view name = code.substr(i, end - i);
      if (depth == 0) statement.push_back(name);
      token(name, true);
      i = end;
      lineStart = false;
      continue;
    } else if (c == '{' || c == '(') {
      if (depth == 0 && c == '(' && statement.size() >= 2) declared(statement.back());
      ++depth;
    } else if (c == '}' || c == ')') {
      --depth;
      if (depth == 0) statement.clear();
    } else if (depth == 0 && (c == '=' || c == ';' || c == '[')) {
      if (statement.size() >= 2) declared(statement.back());
      statement.clear();
    }
    if (c == '\n')
      lineStart = true;
    else if (!std::isspace(static_cast<unsigned char>(c)))
      lineStart = false;
    token(code.substr(i, end - i), false);
    i = end;
  }
}

/// A per-pixel shader's body with every name it declares prefixed by `prefix`.
std::string PrefixedBody(const Engine::ShaderSource& source, const std::string& prefix) {
  std::unordered_set<std::string_view> names;
  Scan(
      source.pixelBody, [](std::string_view, bool) {}, [&](std::string_view name) { names.insert(name); });
  std::string out;
  out.reserve(source.pixelBody.size() + 64);
  Scan(
      source.pixelBody,
      [&](std::string_view text, bool identifier) {
        if (identifier && names.contains(text)) out += prefix;
        out += text;
      },
      [](std::string_view) {});
  return out;
}

/// The prefix of stage `k`'s names.
std::string StagePrefix(std::size_t k) {
  std::string prefix(1, 'F');
  prefix += std::to_string(k);
  return prefix;
}

const std::string& CachedBody(const Engine::Shader& shader, int stage) {
  static std::map<std::pair<std::string, int>, std::string> bodies;
  auto [it, added] = bodies.try_emplace({shader.Name(), stage});
  if (added) it->second = PrefixedBody(shader.Source(), StagePrefix(static_cast<std::size_t>(stage)));
  return it->second;
}

std::string Number(float value) {
  char text[32];
  const auto end = Engine::ToChars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

std::string PropertyLine(const Engine::ShaderPropertyDecl& property, const std::string& prefix) {
  using Type = Engine::ShaderPropertyDecl::Type;
  const std::string name = prefix + property.name;
  switch (property.type) {
    case Type::Texture: {
      static constexpr const char* kDefaults[] = {"white", "black", "gray", "bump"};
      return "#property texture " + name + " " + kDefaults[static_cast<int>(property.texture)] + "\n";
    }
    case Type::Float:
    case Type::Int:
      return std::string("#property ") + (property.type == Type::Int ? "int " : "float ") + name + " " +
             Number(property.value.x) + "\n";
    case Type::Color:
    case Type::Vector:
      break;
  }
  return std::string("#property ") + (property.type == Type::Color ? "color " : "vector ") + name + " " +
         Number(property.value.x) + " " + Number(property.value.y) + " " + Number(property.value.z) + " " +
         Number(property.value.w) + "\n";
}

/// The number of steps of a channel of `format`, or 0 for a float format, which stores a float as it is.
float UnormSteps(Engine::RenderTextureFormat format) {
  using Engine::RenderTextureFormat;
  switch (format) {
    case RenderTextureFormat::ARGB32:
    case RenderTextureFormat::R8:
      return 255.0f;
    case RenderTextureFormat::R16:
      return 65535.0f;
    case RenderTextureFormat::ARGBHalf:
    case RenderTextureFormat::ARGBFloat:
    case RenderTextureFormat::RFloat:
      break;
  }
  return 0.0f;
}

/// What reading back the texel of a target of `format` gives for the colour `v` drawn into it.
std::string Stored(Engine::RenderTextureFormat format, const std::string& v) {
  const float steps = UnormSteps(format);
  return steps > 0.0f ? "KilnFusedStore(" + v + ", " + Number(steps) + ".0)" : v;
}

bool SingleChannel(Engine::RenderTextureFormat format) {
  return format != Engine::RenderTextureFormat::ARGB32 && format != Engine::RenderTextureFormat::ARGBFloat;
}

// The conversions a GPU makes writing a float into an unsigned normalised channel (clamped, then
// rounded to the nearest step, ties to even; NaN written as 0) and reading it back (the step count
// times the reciprocal of the largest, as a float).
//
// A stage reads what it would have fetched from its input's texture through `KilnFusedOpaque`, a
// no-op the compiler cannot see through (each channel ORed with its own uniform left 0; not XOR,
// as two XORs with one uniform cancel where a body passes a channel on, and one uniform for all
// stages, which a CPU driver would otherwise load and spread per stage). Seeing the bodies
// together, a compiler would otherwise optimise across them and move floats by a last bit where
// the passes fetch four unknown values: a multiply of one body and an add of the next done in one
// rounding, `1 - (1 - x)` through a body that keeps x folded to `x`, or a Grayscale after a body
// whose three channels it knows to be one value computing `x * a + x * b + x * c` as
// `x * (a + b + c)`.
constexpr std::string_view kStoreHelpers = R"(
uniform ivec4 KilnFusedZero;
vec4 KilnFusedOpaque(vec4 v) { return intBitsToFloat(floatBitsToInt(v) | KilnFusedZero); }
vec4 KilnFusedStore(vec4 v, float steps) {
  v = mix(v, vec4(0.0), isnan(v));
  return roundEven(clamp(v, 0.0, 1.0) * steps) * (1.0 / steps);
}
)";

}  // namespace

std::string KFusedProgram::Source(const std::vector<Stage>& stages) {
  std::string includes = "#include \"KilnInput.glsl\"\n", properties, bodies, main;
  std::vector<std::string> included{"KilnInput.glsl"};
  for (std::size_t k = 0; k < stages.size(); ++k) {
    const Stage& stage = stages[k];
    const Engine::Shader& shader = *stage.material->Shader();
    const Engine::ShaderSource& source = shader.Source();
    const std::string prefix = StagePrefix(k);
    for (const auto& include : source.pixelIncludes) {
      if (std::ranges::find(included, include) != included.end()) continue;
      included.push_back(include);
      includes += "#include \"" + include + "\"\n";
    }
    for (const auto& property : source.properties) properties += PropertyLine(property, prefix);
    bodies += "#undef KILN_PASS\n#define KILN_PASS " + std::to_string(stage.pass) + "\n";
    bodies += CachedBody(shader, static_cast<int>(k));

    std::string call = prefix + "KilnPixel(";
    for (std::size_t i = 0; i < source.pixelInputs.size(); ++i) {
      const Engine::PixelInput& input = source.pixelInputs[i];
      const std::string gray =
          !input.keyword.empty() && stage.material->IsKeywordEnabled(input.keyword) ? "1" : "0";
      const int from = i < stage.inputs.size() ? stage.inputs[i] : -1;
      call += i ? ", " : "";
      call += from >= 0 ? "KilnWidenGray(KilnFusedOpaque(s" + std::to_string(from) + "), " + gray + ")"
                        : "KilnReadInputInPlace(" + prefix + input.sampler + ", v_uv, " + gray + ")";
    }
    call += ")";
    if (k + 1 == stages.size()) {
      main += "  fragColor = " + call + ";\n";
      break;
    }
    const std::string s = "s" + std::to_string(k);
    main += "  vec4 " + s + " = " + Stored(stage.format, call) + ";\n";
    if (SingleChannel(stage.format)) main += "  " + s + " = vec4(" + s + ".r, 0.0, 0.0, 1.0);\n";
  }
  return "// Per-pixel bodies joined into one program.\n" + includes + properties + bodies +
         "#undef KILN_PASS\n#define KILN_PASS 0\n\n#fragment\nout vec4 fragColor;\n" +
         std::string(kStoreHelpers) + "void main() {\n" + main + "}\n";
}

Engine::Material& KFusedProgram::Prepare(const std::vector<Stage>& stages) {
  struct Program {
    std::shared_ptr<Engine::Shader> shader;
    std::shared_ptr<Engine::Material> material;
  };
  static std::unordered_map<std::string, Program> programs;
  const std::string source = Source(stages);
  auto [it, added] = programs.try_emplace(source);
  if (added || !Engine::Object::IsAlive(it->second.material)) {
    it->second.shader = Engine::Shader::FromSource("Hidden/Kiln/Fused", source);
    it->second.material = std::make_shared<Engine::Material>(it->second.shader);
  }
  Engine::Material& material = *it->second.material;
  material.ClearValues();
  // The identifiers of every stage's names, made once per stage and property.
  static std::vector<std::unordered_map<int, int>> renamed;
  if (renamed.size() < stages.size()) renamed.resize(stages.size());
  for (std::size_t k = 0; k < stages.size(); ++k) {
    auto& ids = renamed[k];
    stages[k].material->CopyValuesTo(material, [&](int id) {
      auto [found, fresh] = ids.try_emplace(id, 0);
      if (fresh)
        found->second = Engine::Shader::PropertyToID(StagePrefix(k) + Engine::Shader::PropertyName(id));
      return found->second;
    });
  }
  return material;
}

}  // namespace Quorvel::Kiln
