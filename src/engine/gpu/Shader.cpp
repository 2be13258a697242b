/*
 * Turns shader source into linked GL programs on demand, one for each pass and set of keywords
 * asked for. `Find` and `FromSource` only parse; `Program` later builds the stage texts, tries the
 * disk cache, compiles on a miss, and has `Reflect` list the uniforms that drawing must fill.
 * Uniform and property names become small integers through one registry shared by all shaders and
 * guarded by a mutex. Programs belong to their shader, and `FreePrograms` also clears the device's
 * pointer to the current one.
 */
#include "engine/gpu/Shader.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "engine/Exceptions.h"
#include "engine/gpu/EmbeddedShaders.h"
#include "engine/gpu/GpuDevice.h"
#include "engine/gpu/GpuInternal.h"
#include "engine/gpu/ProgramBinaryCache.h"
#include "engine/gpu/ShaderInternal.h"
#include "engine/gpu/VertexLayout.h"

namespace Engine {

namespace {

// Counts programs taken from the disk cache too, and counts again when one is rebuilt.
int gCompiledPrograms = 0;

#ifdef __EMSCRIPTEN__
// WebGL2 compiles GLSL ES 3.00, the subset every shader file keeps to.
constexpr bool kGlslEs = true;
#else
constexpr bool kGlslEs = false;
#endif

// An id is the position of its name in `names`. Position 0 holds the empty string, so real ids
// start at 1 and 0 can stand for no property.
struct PropertyRegistry {
  std::mutex mutex;
  std::unordered_map<std::string, int> ids;
  // A deque, because `PropertyName` hands out references: appending to it leaves existing strings
  // where they are, while a growing vector would move them.
  std::deque<std::string> names{""};
};

PropertyRegistry& Registry() {
  // Never deleted, so names stay readable while other static objects are being destroyed at exit.
  static PropertyRegistry* registry = new PropertyRegistry();
  return *registry;
}

std::string Join(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& w : words) {
    if (!text.empty()) text += ' ';
    text += w;
  }
  return text;
}

std::string Describe(const Shader& shader, int pass, const std::vector<std::string>& keywords) {
  std::string text = "Shader \"" + shader.Name() + "\" pass " + std::to_string(pass);
  if (!keywords.empty()) text += " (keywords " + Join(keywords) + ")";
  return text;
}

std::string InfoLog(GLuint object, bool program) {
  GLint length = 0;
  program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length)
          : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  // GL's length includes the closing null, and is 0 when there is no log. At least one byte is
  // kept so the search below finds an end: an 11-character log reports 12 and is cut back to 11.
  std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
  program ? glGetProgramInfoLog(object, length, nullptr, log.data())
          : glGetShaderInfoLog(object, length, nullptr, log.data());
  log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
  return log;
}

GLuint CompileStage(GLenum stage, const std::string& text, const std::string& what,
                    const std::string& legend) {
  GLuint shader = glCreateShader(stage);
  const char* source = text.c_str();
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    const std::string log = InfoLog(shader, false);
    // Deleted before the throw, after its log has been read; the caller never receives the name.
    glDeleteShader(shader);
    throw Exception(what + " does not compile its " + (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                    " stage:\n" + log + (legend.empty() ? "" : "\n" + legend));
  }
  return shader;
}

/// The program of the two stage texts, its attributes at the vertex layout's locations.
GLuint CompileAndLink(const std::string& vertexText, const std::string& fragmentText, const std::string& what,
                      const std::string& legend) {
  GLuint vertex = CompileStage(GL_VERTEX_SHADER, vertexText, what, legend);
  GLuint fragment = 0;
  try {
    fragment = CompileStage(GL_FRAGMENT_SHADER, fragmentText, what, legend);
  } catch (...) {
    // The vertex stage is already compiled and would leak if the fragment stage throws.
    glDeleteShader(vertex);
    throw;
  }
  GLuint name = glCreateProgram();
  glAttachShader(name, vertex);
  glAttachShader(name, fragment);
  // Locations take effect at linking, so they must be set before it. Fixed locations let one
  // vertex layout serve every program built here; names a shader does not use are ignored.
  glBindAttribLocation(name, VertexLayout::kPosition, VertexLayout::kPositionName);
  glBindAttribLocation(name, VertexLayout::kTexCoord0, VertexLayout::kTexCoord0Name);
  glBindAttribLocation(name, VertexLayout::kNormal, VertexLayout::kNormalName);
  glBindAttribLocation(name, VertexLayout::kColor, VertexLayout::kColorName);
  glBindAttribLocation(name, VertexLayout::kTangent, VertexLayout::kTangentName);
  glLinkProgram(name);
  // Attached stages are only marked for deletion and go away together with the program.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(name, GL_LINK_STATUS, &ok);
  if (!ok) {
    const std::string log = InfoLog(name, true);
    glDeleteProgram(name);
    throw Exception(what + " does not link:\n" + log);
  }
  return name;
}

bool IsSampler(GLenum type) { return type == GL_SAMPLER_2D; }

// Sorts the active uniforms into the engine's matrices, samplers and plain values, recording where
// each is written. Needs the program's handle to be set already.
void Reflect(GpuProgram& program, const Shader& shader) {
  const GLuint name = program.program.Name();
  GLint count = 0;
  glGetProgramiv(name, GL_ACTIVE_UNIFORMS, &count);
  // `glUniform1i` writes to the program in use, so this one must be current during the loop.
  glUseProgram(name);
  int unit = 0;
  for (GLint i = 0; i < count; ++i) {
    char buffer[256];
    GLsizei length = 0;
    ProgramUniform uniform;
    glGetActiveUniform(name, static_cast<GLuint>(i), sizeof buffer, &length, &uniform.count, &uniform.type,
                       buffer);
    std::string uniformName(buffer, static_cast<std::size_t>(length));
    // GL reports an array as its first element: "_Weights[0]" becomes "_Weights" with `array` set,
    // so its property id is that of the plain name.
    if (auto bracket = uniformName.find('['); bracket != std::string::npos) {
      uniformName.resize(bracket);
      uniform.array = true;
    }
    uniform.location = glGetUniformLocation(name, uniformName.c_str());
    if (uniformName == VertexLayout::kMatrixMVP) {
      program.matrixMVP = uniform.location;
    } else if (uniformName == VertexLayout::kMatrixMV) {
      program.matrixMV = uniform.location;
    } else if (uniformName == VertexLayout::kMatrixP) {
      program.matrixP = uniform.location;
    } else {
      uniform.propertyId = Shader::PropertyToID(uniformName);
      uniform.decl = shader.FindProperty(uniform.propertyId);
      if (IsSampler(uniform.type)) {
        // Each sampler gets the next texture unit, 0, 1, 2 and so on. The unit is stored in the
        // program once, leaving a draw only to bind textures to it.
        uniform.unit = unit++;
        glUniform1i(uniform.location, uniform.unit);
        // For "_MainTex" this looks up "_MainTex_TexelSize". The location is -1 when the shader
        // does not use it, and GL ignores writes to -1.
        const std::string texelSize = uniformName + "_TexelSize";
        uniform.texelSizeLocation = glGetUniformLocation(name, texelSize.c_str());
        uniform.texelSizeId = Shader::PropertyToID(texelSize);
        program.samplers.push_back(uniform);
      } else {
        program.values.push_back(uniform);
      }
    }
  }
  // The device's record was not touched above, so GL is put back to what it says.
  glUseProgram(Gpu().currentProgram ? Gpu().currentProgram->program.Name() : 0);
}

}  // namespace

Shader::Shader(std::string name, ShaderSource source) : source_(std::move(source)) {
  SetName(std::move(name));
  // Names are turned into ids once here; `Program` needs only to know whether there are any.
  for (const std::string& sampler : source_.inPlaceSamplers)
    inPlaceSamplerIds_.push_back(PropertyToID(sampler));
}

Shader::~Shader() { FreePrograms(); }

// Remembers shaders by full name but matches embedded ones by the part after the last slash.
// "A/Blur" and "B/Blur" are thus two objects made from the same source. A destroyed shader is
// replaced by a fresh one; a name without a match gives null and is searched again next time.
std::shared_ptr<Shader> Shader::Find(std::string_view name) {
  static std::unordered_map<std::string, std::shared_ptr<Shader>> found;
  const std::string key(name);
  if (auto it = found.find(key); it != found.end() && !it->second->IsDestroyed()) return it->second;
  const std::size_t slash = name.rfind('/');
  const std::string_view stem = slash == std::string_view::npos ? name : name.substr(slash + 1);
  for (const auto& embedded : EmbeddedShaders()) {
    if (embedded.stem == stem) {
      auto shader = FromSource(key, embedded.source);
      found[key] = shader;
      return shader;
    }
  }
  return nullptr;
}

std::shared_ptr<Shader> Shader::FromSource(std::string name, std::string_view source) {
  // Parsed before `name` is moved from in the next statement.
  ShaderSource parsed = ShaderSource::Parse(name, source);
  return std::shared_ptr<Shader>(new Shader(std::move(name), std::move(parsed)));
}

int Shader::PropertyToID(std::string_view name) {
  auto& registry = Registry();
  std::lock_guard lock(registry.mutex);
  // The size before the append is the new id, so the first name gets 1. Both containers change
  // under one lock and stay in step.
  auto [it, added] = registry.ids.try_emplace(std::string(name), static_cast<int>(registry.names.size()));
  if (added) registry.names.emplace_back(name);
  return it->second;
}

const std::string& Shader::PropertyName(int id) {
  auto& registry = Registry();
  std::lock_guard lock(registry.mutex);
  // Unknown ids give the empty name instead of failing. The reference outlives the lock because
  // names are never removed.
  if (id <= 0 || id >= static_cast<int>(registry.names.size())) return registry.names[0];
  return registry.names[static_cast<std::size_t>(id)];
}

int Shader::CompiledProgramCount() { return gCompiledPrograms; }

int Shader::FindPass(std::string_view name) const {
  for (std::size_t i = 0; i < source_.passes.size(); ++i)
    if (source_.passes[i].name == name) return static_cast<int>(i);
  return -1;
}

const ShaderPropertyDecl* Shader::FindProperty(int id) const {
  return source_.FindProperty(PropertyName(id));
}

bool Shader::HasProperty(int id) const {
  const std::string& name = PropertyName(id);
  // The empty name of an unknown id is refused first. A uniform counts even when it is not
  // declared as a property.
  return !name.empty() &&
         (source_.FindProperty(name) ||
          std::find(source_.uniforms.begin(), source_.uniforms.end(), name) != source_.uniforms.end());
}

// Returns the program for a pass and keywords, building it on first use. The reference holds until
// the shader frees its programs or this one is rebuilt.
GpuProgram& Shader::Program(int pass, const std::vector<std::string>& enabled, bool inPlace) {
  std::vector<std::string> keywords;
  // Keywords this shader does not know are dropped, so they cannot cause duplicate programs. The
  // caller's order is kept: "0|A B" and "0|B A" are separate entries.
  for (const auto& k : enabled)
    if (std::find(source_.keywords.begin(), source_.keywords.end(), k) != source_.keywords.end())
      keywords.push_back(k);
  // Added only where it can matter; a shader without such samplers shares one program for both
  // cases.
  if (inPlace && !inPlaceSamplerIds_.empty()) keywords.emplace_back(ShaderSource::kInPlaceDefine);
  const std::string key = std::to_string(pass) + "|" + Join(keywords);
  auto& slot = programs_[key];
  // An entry whose GL program is gone is built again under the same key.
  if (slot && slot->program.Live()) return *slot;

  GpuDevice::EnsureContext();
  const std::string vertexText = source_.StageText(false, pass, keywords, kGlslEs);
  const std::string fragmentText = source_.StageText(true, pass, keywords, kGlslEs);
  const ProgramBinaryCache* cache = ProgramBinaryCache::Default();
  GLuint name = cache ? cache->Load(vertexText, fragmentText) : 0;
  if (!name) {
    // Throws on failure, leaving the slot empty, so a later call tries again.
    name = CompileAndLink(vertexText, fragmentText, Describe(*this, pass, keywords),
                          source_.SourceStringLegend());
    if (cache) cache->Store(name, vertexText, fragmentText);
  }
  ++gCompiledPrograms;
  slot = std::make_unique<GpuProgram>();
  // Set before `Reflect`, which reads the name from here.
  slot->program.Set(name);
  slot->shader = this;
  slot->pass = pass;
  Reflect(*slot, *this);
  return *slot;
}

void Shader::FreePrograms() {
  auto& gpu = Gpu();
  for (auto& [key, program] : programs_) {
    // A program that failed to compile or link leaves its slot empty.
    if (!program) continue;
    // The record is a plain pointer and would dangle once the map is cleared, and `Reflect` reads
    // through it.
    if (gpu.currentProgram == program.get()) gpu.currentProgram = nullptr;
    if (GLuint name = program->program.Take()) glDeleteProgram(name);
  }
  programs_.clear();
}

void Shader::OnDestroy() { FreePrograms(); }

}  // namespace Engine
