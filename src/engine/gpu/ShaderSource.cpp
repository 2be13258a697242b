/*
 * Turns the text of a shader file into a ShaderSource and joins that source's sections into the
 * GLSL of one stage. Parse runs a single-use Parser, which takes the file line by line: a
 * directive changes parser state or the result, and other lines are appended to the current code
 * section. Includes are pasted in by recursion through the same line reader. Steps that need the
 * whole file, such as generating a per-pixel main and searching for uniforms, run after the last
 * line. StageText works later from the stored sections, and the source string numbers written into
 * the code are those SourceStringLegend explains.
 */
#include "engine/gpu/ShaderSource.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <regex>

#include "engine/CharConv.h"
#include "engine/Exceptions.h"
#include "engine/gpu/EmbeddedShaders.h"

namespace Engine {

namespace {

// Serves as the whole vertex stage when StandardVertex() holds. StageText then leaves the shared
// section out of that stage, so nothing here may depend on the file's own code.
constexpr std::string_view kStandardVertex = R"(layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec4 a_TexCoord0;
layout(location = 3) in vec4 a_Color;
uniform mat4 u_MatrixMVP;
out vec2 v_uv;
out vec4 v_texcoord;
out vec4 v_color;
void main() {
  v_uv = a_TexCoord0.xy;
  v_texcoord = a_TexCoord0;
  v_color = a_Color;
  gl_Position = u_MatrixMVP * vec4(a_Position, 1.0);
}
)";

// These must match the outputs of kStandardVertex in name and type, because GLSL links the two
// stages by name.
constexpr std::string_view kStandardFragmentInputs = "in vec2 v_uv;\nin vec4 v_texcoord;\nin vec4 v_color;\n";

/// A word a render-state directive accepts, with the stored number of the value it names.
struct Named {
  // The `auto` parameter takes a value of any of the render-state enums, so one table type serves
  // them all.
  constexpr Named(std::string_view word, auto value) : name(word), value(static_cast<int>(value)) {}
  std::string_view name;
  int value;
};

// Words in these tables must be lower case: Constant lowers the token before comparing, so a
// capital here would never match.
constexpr Named kBlendFactors[] = {
    {"zero", BlendMode::Zero},
    {"one", BlendMode::One},
    {"dstcolor", BlendMode::DstColor},
    {"srccolor", BlendMode::SrcColor},
    {"oneminusdstcolor", BlendMode::OneMinusDstColor},
    {"srcalpha", BlendMode::SrcAlpha},
    {"oneminussrccolor", BlendMode::OneMinusSrcColor},
    {"dstalpha", BlendMode::DstAlpha},
    {"oneminusdstalpha", BlendMode::OneMinusDstAlpha},
    {"srcalphasaturate", BlendMode::SrcAlphaSaturate},
    {"oneminussrcalpha", BlendMode::OneMinusSrcAlpha},
};
constexpr Named kBlendOps[] = {
    {"add", BlendOp::Add},
    {"sub", BlendOp::Subtract},
    {"subtract", BlendOp::Subtract},
    {"revsub", BlendOp::ReverseSubtract},
    {"reversesubtract", BlendOp::ReverseSubtract},
    {"min", BlendOp::Min},
    {"max", BlendOp::Max},
};
constexpr Named kCullModes[] = {{"off", CullMode::Off}, {"front", CullMode::Front}, {"back", CullMode::Back}};
// "off" is stored as Always, a comparison that each fragment passes.
constexpr Named kCompare[] = {
    {"never", CompareFunction::Never},         {"less", CompareFunction::Less},
    {"equal", CompareFunction::Equal},         {"lequal", CompareFunction::LessEqual},
    {"greater", CompareFunction::Greater},     {"notequal", CompareFunction::NotEqual},
    {"gequal", CompareFunction::GreaterEqual}, {"always", CompareFunction::Always},
    {"off", CompareFunction::Always},
};

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char can hold for non-ASCII bytes.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The result is a view into the caller's text, so it must not outlive that text. Blank input gives
// an empty view.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

bool IsIdentifier(std::string_view text) {
  // The empty test must come first, since text[0] needs at least one character.
  if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

/// `code` with each comment replaced by a blank.
std::string WithoutComments(std::string_view code) {
  std::string out;
  out.reserve(code.size());
  for (std::size_t i = 0; i < code.size();) {
    if (code.substr(i, 2) == "//") {
      // Stops on the newline itself, which the next round copies, so the following line stays
      // separate.
      i = std::min(code.find('\n', i), code.size());
      out += ' ';
    } else if (code.substr(i, 2) == "/*") {
      const std::size_t end = code.find("*/", i + 2);
      // A block comment that is never closed swallows the rest of the text.
      i = end == std::string_view::npos ? code.size() : end + 2;
      out += ' ';
    } else {
      out += code[i++];
    }
  }
  return out;
}

// Splits at whitespace and commas alike, so "1, 0.5" and "1 0.5" both give two tokens and repeated
// commas give no empty ones. The tokens are views into `text`.
std::vector<std::string_view> Tokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == ',')) ++i;
    std::size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != ',') ++i;
    if (i > start) tokens.push_back(text.substr(start, i - start));
  }
  return tokens;
}

/// Words of the directives that shape the shader file itself, which include files may not use.
constexpr std::string_view kFileDirectives[] = {"vertex",   "fragment", "shared", "property",
                                                "keywords", "pixel",    "pass",   "blend",
                                                "blendop",  "cull",     "ztest",  "zwrite"};

// Reads one shader file. It keeps views of the name and text and a reference to the include
// lookup, so all three must outlive it, and Run may be called once because it moves the result
// out.
class Parser {
 public:
  Parser(std::string_view shaderName, std::string_view text, const ShaderSource::IncludeLookup& includes)
      : shaderName_(shaderName), text_(text), includes_(includes) {}

  ShaderSource Run() {
    // This entry stays at the bottom of the stack for the whole run, so files_.back() is valid
    // even for the failures raised after the last line; those report the file's final line number.
    files_.push_back({"", 0, 0});
    Text(text_);
    // Body lines are collected for each file, because #pixel may come after code. They are dropped
    // here when no #pixel line turned up.
    if (source_.pixelInputs.empty()) {
      source_.pixelBody.clear();
      source_.pixelIncludes.clear();
    } else {
      // Must run before the fragment check and the two searches below, since it writes the
      // fragment stage they look at.
      PixelMain();
    }
    if (source_.fragment.empty()) Fail("the file has no #fragment section");
    // A file without #pass gets one unnamed pass with the default state, so a parsed source has at
    // least one pass.
    if (source_.passes.empty()) source_.passes.push_back({"", defaults_});
    FindUniforms();
    FindInPlaceReads();
    return std::move(source_);
  }

 private:
  enum class Section { Common, Vertex, Fragment };

  /// A file being read: the shader file (no name) or an include file, with its source string.
  struct File {
    std::string name;
    int sourceString = 0;
    // Number of the line being read, counted from 1; it is 0 until Text takes the first line.
    int line = 0;
  };

  void Text(std::string_view text) {
    std::size_t begin = 0;
    // With `<=`, a text that ends in a newline yields one last empty line, and an empty text
    // yields one empty line.
    while (begin <= text.size()) {
      std::size_t end = text.find('\n', begin);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(begin, end - begin);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      // Counted before Line runs, so that errors and #line directives carry this line's number. An
      // include pushes and pops its own entry within Line, leaving this one on top again.
      ++files_.back().line;
      Line(line);
      begin = end + 1;
    }
  }

  bool InInclude() const { return files_.size() > 1; }

  // Reports the innermost open file and its current line, so an error inside an include names the
  // include and not the line that included it.
  [[noreturn]] void Fail(const std::string& what) const {
    const File& file = files_.back();
    std::string where = "Shader \"" + std::string(shaderName_) + "\"";
    if (InInclude()) where += " include \"" + file.name + "\"";
    throw Exception(where + " line " + std::to_string(file.line) + ": " + what + ".");
  }

  // Routes one line. Directive words match in any letter case and may have blanks after the '#'.
  // Words that Directive does not claim, such as #if or #define, go into the code unchanged for
  // the GLSL preprocessor.
  void Line(std::string_view line) {
    std::string_view trimmed = Trim(line);
    if (trimmed.starts_with('#')) {
      std::string_view rest = Trim(trimmed.substr(1));
      std::size_t space = rest.find_first_of(" \t");
      std::string word = Lower(rest.substr(0, space));
      std::string_view args = space == std::string_view::npos ? std::string_view() : Trim(rest.substr(space));
      if (Directive(word, args)) return;
    }
    if (inPasses_) {
      if (trimmed.empty() || trimmed.starts_with("//")) return;
      Fail("only render-state directives may follow the first #pass");
    }
    std::string& code = Code();
    if (chunkStart_) {
      // The source string number goes on every #line: a chunk may follow one of an include file.
      code += "#line " + std::to_string(files_.back().line) + " " +
              std::to_string(files_.back().sourceString) + "\n";
      chunkStart_ = false;
    }
    code.append(line);
    code += '\n';
    // Lines of include files stay out of the body; pixelIncludes records which files it needs
    // instead.
    if (!InInclude()) {
      source_.pixelBody.append(line);
      source_.pixelBody += '\n';
    }
  }

  /// The fragment stage of a per-pixel file: its body applied to its inputs read in place. The
  /// body sees its inputs already widened, so that a program joining bodies can hand one the
  /// result of another; it may therefore not read the keywords itself.
  void PixelMain() {
    // The section test also catches a #vertex or #fragment line that no code followed, which the
    // two emptiness tests would miss.
    if (section_ != Section::Common || !source_.fragment.empty() || !source_.vertex.empty())
      Fail("a #pixel file keeps all its code in the shared section");
    const std::string body = WithoutComments(source_.pixelBody);
    // Keywords passed IsIdentifier when declared, so they need no escaping in the pattern. The
    // word boundaries keep keyword FOO from matching FOO_BAR, as '_' counts as a word character.
    for (const auto& keyword : source_.keywords)
      if (std::regex_search(body, std::regex("\\b" + keyword + "\\b")))
        Fail("the per-pixel body reads keyword " + keyword + ", which #pixel applies to its input");
    std::string call;
    // `#pixel _MainTex:LINEAR _Mask` gives "KilnReadInputInPlace(_MainTex, v_uv, LINEAR),
    // KilnReadInputInPlace(_Mask, v_uv, 0)". A declared keyword can stand here even when disabled,
    // because StageText then defines it as 0.
    for (const auto& input : source_.pixelInputs)
      call += (call.empty() ? "" : ", ") + ("KilnReadInputInPlace(" + input.sampler + ", v_uv, ") +
              (input.keyword.empty() ? "0" : input.keyword) + ")";
    // The shared section has to define KilnPixel with one parameter per input, in the order of the
    // #pixel line.
    source_.fragment = "out vec4 fragColor;\nvoid main() {\n  fragColor = KilnPixel(" + call + ");\n}\n";
  }

  void Pixel(std::string_view args) {
    if (!source_.pixelInputs.empty()) Fail("a file has one #pixel line");
    for (auto token : Tokens(args)) {
      const std::size_t colon = token.find(':');
      PixelInput input{std::string(token.substr(0, colon)),
                       colon == std::string_view::npos ? "" : std::string(token.substr(colon + 1))};
      if (!IsIdentifier(input.sampler)) Fail("'" + input.sampler + "' is not a sampler name");
      // The colon is tested, not the keyword's length, so that "name:" with nothing after it fails
      // instead of passing as an input without a keyword. A second colon fails too, as part of the
      // keyword.
      if (colon != std::string_view::npos && !IsIdentifier(input.keyword))
        Fail("'" + input.keyword + "' is not a keyword name");
      source_.pixelInputs.push_back(std::move(input));
    }
    if (source_.pixelInputs.empty()) Fail("#pixel names the samplers its body reads");
  }

  // Returns the live string inside source_, so appending to it extends the section directly.
  std::string& Code() {
    switch (section_) {
      case Section::Vertex:
        return source_.vertex;
      case Section::Fragment:
        return source_.fragment;
      case Section::Common:
        break;
    }
    return source_.common;
  }

  // Returns true when the line was consumed and false when it belongs to the GLSL code; a
  // malformed directive throws through Fail.
  bool Directive(const std::string& word, std::string_view args) {
    if (word == "version") Fail("files never write #version: the engine writes it");
    if (word == "include") return Include(args), true;
    // #include was handled above, so includes can nest, and ordinary preprocessor words are not in
    // the list and pass through.
    if (InInclude() && std::ranges::find(kFileDirectives, word) != std::end(kFileDirectives))
      Fail("an include file holds only code; #" + word + " belongs in the shader file");
    if (word == "vertex" || word == "fragment" || word == "shared") {
      if (inPasses_) Fail("code sections must come before the first #pass");
      if (!args.empty()) Fail("#" + word + " takes no arguments");
      // A section may be opened again later; its code is appended to what the section already
      // holds.
      section_ = word == "vertex"     ? Section::Vertex
                 : word == "fragment" ? Section::Fragment
                                      : Section::Common;
      chunkStart_ = true;
      return true;
    }
    if (word == "property") return Property(args), true;
    if (word == "pixel") return Pixel(args), true;
    if (word == "keywords") {
      for (auto token : Tokens(args)) {
        if (!IsIdentifier(token)) Fail("'" + std::string(token) + "' is not a keyword name");
        // A repeated keyword keeps its first position in the list.
        if (std::find(source_.keywords.begin(), source_.keywords.end(), token) == source_.keywords.end())
          source_.keywords.emplace_back(token);
      }
      return true;
    }
    if (word == "pass") {
      inPasses_ = true;
      // Each pass starts from a copy of the defaults, not from the pass before it. With #cull off
      // ahead of the first #pass and #zwrite off inside it, the second pass has culling off but
      // keeps the default depth writing.
      source_.passes.push_back({std::string(args), defaults_});
      return true;
    }
    // State directives before the first #pass edit the defaults and later ones edit the latest
    // pass. inPasses_ is set together with adding a pass, so back() has an element.
    PassRenderState& state = inPasses_ ? source_.passes.back().state : defaults_;
    const auto tokens = Tokens(args);
    if (word == "blend") {
      if (tokens.size() == 1 && Lower(tokens[0]) == "off") {
        state.blend = false;
      } else if (tokens.size() == 2 || tokens.size() == 4) {
        state.blend = true;
        state.srcColor = Value(tokens[0], kBlendFactors, "blend factor");
        state.dstColor = Value(tokens[1], kBlendFactors, "blend factor");
        // With two factors, alpha blends like colour, including a property reference: `#blend
        // [_Src] zero` reads _Src for both.
        state.srcAlpha =
            tokens.size() == 4 ? Value(tokens[2], kBlendFactors, "blend factor") : state.srcColor;
        state.dstAlpha =
            tokens.size() == 4 ? Value(tokens[3], kBlendFactors, "blend factor") : state.dstColor;
      } else {
        Fail("#blend takes off, two factors or four factors");
      }
      return true;
    }
    if (word == "blendop") {
      if (tokens.size() != 1 && tokens.size() != 2) Fail("#blendop takes one or two operations");
      state.colorOp = Value(tokens[0], kBlendOps, "blend operation");
      state.alphaOp = tokens.size() == 2 ? Value(tokens[1], kBlendOps, "blend operation") : state.colorOp;
      return true;
    }
    if (word == "cull") {
      if (tokens.size() != 1) Fail("#cull takes one mode");
      state.cull = Value(tokens[0], kCullModes, "cull mode");
      return true;
    }
    if (word == "ztest") {
      if (tokens.size() != 1) Fail("#ztest takes one comparison");
      // Uses Constant rather than Value, so a [property] reference is rejected here, unlike in the
      // directives above.
      state.zTest = Constant(tokens[0], kCompare, "depth comparison");
      return true;
    }
    if (word == "zwrite") {
      // A wrong number of tokens becomes the empty string, which the next check rejects with the
      // same message.
      const std::string mode = tokens.size() == 1 ? Lower(tokens[0]) : "";
      if (mode != "on" && mode != "off") Fail("#zwrite takes on or off");
      state.zWrite = mode == "on";
      return true;
    }
    return false;
  }

  // Pastes an include file into the current section, wrapped in a guard, by running its lines
  // through Text. The text is inserted at each #include, and the preprocessor discards the
  // repeats.
  void Include(std::string_view args) {
    if (inPasses_) Fail("#include must come before the first #pass");
    const std::size_t close = args.starts_with('"') ? args.find('"', 1) : std::string_view::npos;
    if (close == std::string_view::npos) Fail("#include takes a file name in double quotes");
    const std::string name(args.substr(1, close - 1));
    const std::string_view rest = Trim(args.substr(close + 1));
    if (!rest.empty() && !rest.starts_with("//"))
      Fail("unexpected '" + std::string(rest) + "' after #include");
    if (name.empty() || name.find_first_of("/\\") != std::string::npos)
      Fail("#include names a file of shaders/include/ without a folder, not '" + name + "'");
    // Starts at 1 to skip the shader file's own entry. Files already closed are off the stack, so
    // including one file twice in a row is allowed, while a file reached again from inside itself
    // fails.
    for (std::size_t i = 1; i < files_.size(); ++i) {
      if (files_[i].name != name) continue;
      std::string cycle;
      for (std::size_t j = i; j < files_.size(); ++j) cycle += "\"" + files_[j].name + "\" includes ";
      Fail("include cycle: " + cycle + "\"" + name + "\"");
    }
    // An absent result is an error, but an empty string is a valid, empty include file.
    const std::optional<std::string> text = includes_(name);
    if (!text) Fail("no include file \"" + name + "\"");

    // Names are only appended and never repeated, so a file's number, its position plus one, stays
    // fixed for the whole parse; 0 is left for the shader file.
    if (std::ranges::find(source_.includes, name) == source_.includes.end()) source_.includes.push_back(name);
    // Lists just the files the shader file includes directly; nested ones arrive through their
    // parents.
    if (!InInclude() && std::ranges::find(source_.pixelIncludes, name) == source_.pixelIncludes.end())
      source_.pixelIncludes.push_back(name);
    const int sourceString =
        static_cast<int>(std::ranges::find(source_.includes, name) - source_.includes.begin()) + 1;
    // The guard gives include-once per stage whatever the order of sections and #if blocks: the
    // shared section comes first in both stages, so the parser cannot tell which copy is first.
    const std::string guard = "KILN_INCLUDE_" + std::to_string(sourceString);
    // The reference stays valid across the nested Text call, and still names the right section,
    // because section directives fail inside an include.
    std::string& code = Code();
    code += "#ifndef " + guard + "\n#define " + guard + "\n";
    files_.push_back({name, sourceString, 0});
    chunkStart_ = true;
    Text(*text);
    files_.pop_back();
    code += "#endif\n";
    // Makes the next line of the including file start with a fresh #line, returning compile
    // messages to that file's numbering.
    chunkStart_ = true;
  }

  template <std::size_t N>
  int Constant(std::string_view token, const Named (&names)[N], const char* what) const {
    // Names are tried first, then the token is read as a decimal integer, which is stored as it
    // stands.
    const std::string lower = Lower(token);
    for (const auto& n : names)
      if (n.name == lower) return n.value;
    int number = 0;
    auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), number);
    // The end test demands that the whole token was a number, so "3x" fails, as does a number too
    // large for int.
    if (error != std::errc() || end != token.data() + token.size())
      Fail("unknown " + std::string(what) + " '" + std::string(token) + "'");
    return number;
  }

  template <std::size_t N>
  RenderStateValue Value(std::string_view token, const Named (&names)[N], const char* what) const {
    // A token such as [_Src] stores the property's name, letter case kept, with 0 as the number; a
    // constant stores an empty name. A bare "[]" is too short to match and fails in Constant.
    if (token.size() > 2 && token.front() == '[' && token.back() == ']') {
      std::string_view name = token.substr(1, token.size() - 2);
      if (!IsIdentifier(name)) Fail("'" + std::string(name) + "' is not a property name");
      return {0, std::string(name)};
    }
    return {Constant(token, names, what), {}};
  }

  void Property(std::string_view args) {
    const auto tokens = Tokens(args);
    if (tokens.size() < 2) Fail("#property takes a type and a name");
    ShaderPropertyDecl decl;
    const std::string type = Lower(tokens[0]);
    decl.name = std::string(tokens[1]);
    if (!IsIdentifier(decl.name)) Fail("'" + decl.name + "' is not a property name");
    // How many defaults the type accepts: one for float and int, four for color and vector.
    std::size_t valueCount = 1;
    if (type == "texture") {
      decl.type = ShaderPropertyDecl::Type::Texture;
      if (tokens.size() > 3) Fail("a texture property takes one default");
      const std::string fallback = tokens.size() == 3 ? Lower(tokens[2]) : "white";
      if (fallback == "white")
        decl.texture = DefaultTexture::White;
      else if (fallback == "black")
        decl.texture = DefaultTexture::Black;
      else if (fallback == "gray" || fallback == "grey")
        decl.texture = DefaultTexture::Gray;
      else if (fallback == "bump")
        decl.texture = DefaultTexture::Bump;
      else
        Fail("unknown default texture '" + fallback + "' (white, black, gray or bump)");
      source_.properties.push_back(std::move(decl));
      return;
    }
    if (type == "float")
      decl.type = ShaderPropertyDecl::Type::Float;
    else if (type == "int")
      decl.type = ShaderPropertyDecl::Type::Int;
    else if (type == "color")
      decl.type = ShaderPropertyDecl::Type::Color, valueCount = 4;
    else if (type == "vector")
      decl.type = ShaderPropertyDecl::Type::Vector, valueCount = 4;
    else
      Fail("unknown property type '" + type + "' (texture, float, int, color or vector)");
    // The type and the name take the first two tokens, so a color may have at most six. This bound
    // also keeps the index into decl.value below 4.
    if (tokens.size() > 2 + valueCount) Fail("too many default values for '" + decl.name + "'");
    // Fewer values than the type holds are accepted; the remaining components keep what the
    // declaration started with.
    for (std::size_t i = 2; i < tokens.size(); ++i) {
      float number = 0;
      auto [end, error] = FromChars(tokens[i].data(), tokens[i].data() + tokens[i].size(), number);
      if (error != std::errc() || end != tokens[i].data() + tokens[i].size())
        Fail("'" + std::string(tokens[i]) + "' is not a number");
      decl.value[static_cast<int>(i - 2)] = number;
    }
    source_.properties.push_back(std::move(decl));
  }

  // Lists each uniform name once, in the order shared, vertex, fragment. For `uniform highp
  // sampler2D _MainTex;` the pattern skips the precision and the type and captures _MainTex.
  // Uniforms of the standard vertex stage are not listed, since just the file's sections are
  // searched.
  void FindUniforms() {
    static const std::regex uniform(R"(\buniform\s+(?:(?:lowp|mediump|highp)\s+)?\w+\s+(\w+))");
    for (const std::string* code : {&source_.common, &source_.vertex, &source_.fragment}) {
      for (std::sregex_iterator it(code->begin(), code->end(), uniform), end; it != end; ++it)
        if (std::ranges::find(source_.uniforms, (*it)[1].str()) == source_.uniforms.end())
          source_.uniforms.push_back((*it)[1].str());
    }
  }

  /// Reads in place are found in the code with its comments left out, so that a comment naming
  /// the helper binds nothing. A call whose first argument is not a sampler uniform of the file
  /// could read any of them.
  void FindInPlaceReads() {
    static const std::regex call(R"(\bKilnReadInputInPlace\s*\(([^,)]*))");
    static const std::regex sampler(R"(\buniform\s+(?:(?:lowp|mediump|highp)\s+)?sampler2D\s+(\w+))");
    std::vector<std::string> samplers, read;
    bool unknown = false;
    // Include files are already pasted into these sections, so samplers and calls inside them
    // count too. The vertex section is not searched.
    const std::string code = WithoutComments(source_.common + source_.fragment);
    for (std::sregex_iterator it(code.begin(), code.end(), sampler), end; it != end; ++it)
      samplers.push_back((*it)[1].str());
    for (std::sregex_iterator it(code.begin(), code.end(), call), end; it != end; ++it) {
      const std::string name(Trim((*it)[1].str()));
      // The helper's own declaration names its parameter's type first.
      if (name.starts_with("sampler2D")) continue;
      // A helper that calls KilnReadInputInPlace(tex, uv, 0) on its own parameter `tex` matches no
      // uniform, so the result becomes the full sampler list.
      if (std::ranges::find(samplers, name) == samplers.end())
        unknown = true;
      else if (std::ranges::find(read, name) == read.end())
        read.push_back(name);
    }
    source_.inPlaceSamplers = unknown ? samplers : read;
  }

  std::string_view shaderName_;
  std::string_view text_;
  const ShaderSource::IncludeLookup& includes_;
  /// The shader file, then each include file being read inside the one before it.
  std::vector<File> files_;
  // Code ahead of any section directive therefore goes to the shared section.
  Section section_ = Section::Common;
  bool chunkStart_ = true;
  // Set by the first #pass and never cleared; from then on code and section directives are errors.
  bool inPasses_ = false;
  PassRenderState defaults_;
  ShaderSource source_;
};

}  // namespace

// Returns the first declaration of that name, or null. The pointer refers into `properties`, so it
// lasts only while that vector is unchanged.
const ShaderPropertyDecl* ShaderSource::FindProperty(std::string_view name) const {
  for (const auto& p : properties)
    if (p.name == name) return &p;
  return nullptr;
}

ShaderSource ShaderSource::Parse(std::string_view shaderName, std::string_view text) {
  return Parse(shaderName, text, EmbeddedInclude);
}

ShaderSource ShaderSource::Parse(std::string_view shaderName, std::string_view text,
                                 const IncludeLookup& includes) {
  // The parser is a temporary that finishes within this expression, so the views and the reference
  // it holds stay valid throughout.
  return Parser(shaderName, text, includes).Run();
}

std::optional<std::string> ShaderSource::EmbeddedInclude(std::string_view name) {
  for (const auto& include : EmbeddedShaderIncludes())
    if (include.name == name) return std::string(include.source);
  return std::nullopt;
}

// For one include a.glsl the text is: Source string 0 is the shader file, 1 is include file
// "a.glsl". The numbering must match the one Include writes into the #line directives.
std::string ShaderSource::SourceStringLegend() const {
  if (includes.empty()) return {};
  std::string text = "Source string 0 is the shader file";
  for (std::size_t i = 0; i < includes.size(); ++i)
    text += ", " + std::to_string(i + 1) + " is include file \"" + includes[i] + "\"";
  return text + ".";
}

// The parameter `keywords` holds the enabled keywords and hides the member of that name, which
// holds the declared ones and is reached through `this`.
std::string ShaderSource::StageText(bool fragmentStage, int pass, const std::vector<std::string>& keywords,
                                    bool es) const {
  // GLSL requires #version ahead of everything else but blanks and comments, so it starts the
  // text.
  std::string text = es ? "#version 300 es\n" : "#version 330 core\n";
  text += fragmentStage ? "#define KILN_FRAGMENT 1\n" : "#define KILN_VERTEX 1\n";
  text += "#define KILN_PASS " + std::to_string(pass) + "\n";
  for (const auto& keyword : keywords) text += "#define " + keyword + " 1\n";
  // GLSL ES gives floats in the fragment stage no default precision, so this must precede the code
  // that uses them.
  text += "precision highp float;\nprecision highp int;\n";
  // A keyword is a 0 or 1 in code so that one helper can take any keyword as an argument; #ifdef
  // still sees only the enabled ones.
  for (const auto& keyword : this->keywords)
    if (std::ranges::find(keywords, keyword) == keywords.end()) text += "const int " + keyword + " = 0;\n";
  if (StandardVertex()) text += fragmentStage ? kStandardFragmentInputs : kStandardVertex;
  // The fragment stage gets the shared and fragment sections, and a vertex stage of the file's own
  // gets the shared and vertex sections. The standard vertex stage is already complete and gets
  // neither.
  if (fragmentStage || !StandardVertex()) {
    text += common;
    text += fragmentStage ? fragment : vertex;
  }
  return text;
}

}  // namespace Engine
