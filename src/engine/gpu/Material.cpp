/*
 * Holds shader property values by integer identifier and turns them into GL state when a pass is
 * set. Setters only write to a map, so a value changed after `SetPass` reaches the GPU with the
 * next `SetPass`. That call picks a program by pass, keywords and in-place mode, then sends
 * uniforms, binds textures and applies the render state. Program pointers are cached between calls
 * and dropped when the shader or the keyword set changes.
 */
#include "engine/gpu/Material.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>

#include "engine/Exceptions.h"
#include "engine/Log.h"
#include "engine/gpu/GpuDevice.h"
#include "engine/gpu/GpuInternal.h"
#include "engine/gpu/RenderState.h"
#include "engine/gpu/ShaderInternal.h"
#include "engine/gpu/TextureAccess.h"

namespace Engine {

namespace {

/// 1 x 1 textures that unset texture properties sample; made on first use, not counted as live.
GLuint DefaultTextureName(DefaultTexture kind) {
  // Shared by all materials. A handle that is not live, as on first use, gets its texture made
  // again below.
  static std::array<GpuHandle, 4> textures;
  GpuHandle& handle = textures[static_cast<std::size_t>(kind)];
  if (!handle.Live()) {
    // One RGBA row per `DefaultTexture` value, picked by the enumerator's number, so the rows must
    // stay in the enum's order.
    static constexpr float kValues[4][4] = {
        {1, 1, 1, 1}, {0, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 1, 0.5f}};
    GenTexture(handle, false);
    BindForUpload(handle.Name());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 1, 1, 0, GL_RGBA, GL_FLOAT, kValues[static_cast<int>(kind)]);
    // Nearest filtering is needed for a 32-bit float texture: OpenGL ES 3.0 cannot filter that
    // format without an extension and would treat the texture as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  return handle.Name();
}

// Gives null both for an absent value and for one of another type, so the getters treat a wrongly
// typed value as unset.
template <class T>
const T* As(const auto* value) {
  return value ? std::get_if<T>(value) : nullptr;
}

}  // namespace

Material::Material(std::shared_ptr<Engine::Shader> shader) : shader_(std::move(shader)) {
  // Tests the member because the parameter has already been moved from; the name is read only
  // after this check.
  if (!shader_) throw ArgumentNullException("shader", "A material needs a shader.");
  SetName(shader_->Name());
}

void Material::SetShader(std::shared_ptr<Engine::Shader> shader) {
  if (!shader) throw ArgumentNullException("shader", "A material needs a shader.");
  shader_ = std::move(shader);
  // The cached programs belong to the old shader. `SetPass` compares only the cache's size, so it
  // would keep them for a new shader with the same number of passes.
  programs_.clear();
}

void Material::EnableKeyword(std::string_view keyword) {
  // Keywords stay sorted and unique, which the binary searches here rely on: enabling "B" and then
  // "A" gives {"A", "B"}. Enabling one twice returns early and keeps the cached programs.
  auto it = std::lower_bound(keywords_.begin(), keywords_.end(), keyword);
  if (it != keywords_.end() && *it == keyword) return;
  keywords_.insert(it, std::string(keyword));
  KeywordsChanged();
}

void Material::DisableKeyword(std::string_view keyword) {
  auto it = std::lower_bound(keywords_.begin(), keywords_.end(), keyword);
  if (it == keywords_.end() || *it != keyword) return;
  keywords_.erase(it);
  KeywordsChanged();
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
  return std::binary_search(keywords_.begin(), keywords_.end(), keyword);
}

// Each setter replaces whatever the identifier held, even a value of another type. Colours are
// stored as vectors, so `GetColor` and `GetVector` read the same value.
void Material::SetTexture(int id, std::shared_ptr<Texture> texture) { Set(id, std::move(texture)); }
void Material::SetFloat(int id, float value) { Set(id, value); }
void Material::SetInt(int id, int value) { Set(id, value); }
void Material::SetColor(int id, Color value) { Set(id, value.ToVector4()); }
void Material::SetVector(int id, Vector4 value) { Set(id, value); }
void Material::SetMatrix(int id, const Matrix4x4& value) { Set(id, value); }
void Material::SetFloatArray(int id, std::vector<float> values) { Set(id, std::move(values)); }
void Material::SetVectorArray(int id, std::vector<Vector4> values) { Set(id, std::move(values)); }

void Material::SetTexture(std::string_view name, std::shared_ptr<Texture> texture) {
  SetTexture(Shader::PropertyToID(name), std::move(texture));
}
void Material::SetFloat(std::string_view name, float value) { SetFloat(Shader::PropertyToID(name), value); }
void Material::SetInt(std::string_view name, int value) { SetInt(Shader::PropertyToID(name), value); }
void Material::SetColor(std::string_view name, Color value) { SetColor(Shader::PropertyToID(name), value); }
void Material::SetVector(std::string_view name, Vector4 value) {
  SetVector(Shader::PropertyToID(name), value);
}
void Material::SetMatrix(std::string_view name, const Matrix4x4& value) {
  SetMatrix(Shader::PropertyToID(name), value);
}

const Material::Value* Material::Find(int id) const {
  auto it = values_.find(id);
  return it == values_.end() ? nullptr : &it->second;
}

// Tries the material's own vector, then its number widened into x, then the shader's declared
// default, then zero. A float of 0.5 reads as (0.5, 0, 0, 0). A matrix, texture or array under the
// identifier is passed over, and the default is used.
Vector4 Material::GetVectorOrDefault(int id) const {
  const Value* value = Find(id);
  if (auto v = As<Vector4>(value)) return *v;
  if (auto f = As<float>(value)) return Vector4(*f, 0, 0, 0);
  if (auto i = As<int>(value)) return Vector4(static_cast<float>(*i), 0, 0, 0);
  if (auto decl = shader_->FindProperty(id)) return decl->value;
  return Vector4(0.0f);
}

std::shared_ptr<Texture> Material::GetTexture(int id) const {
  auto texture = As<std::shared_ptr<Texture>>(Find(id));
  return texture ? *texture : nullptr;
}
float Material::GetFloat(int id) const { return GetVectorOrDefault(id).x; }
// A stored integer is returned directly, since passing through float would turn 16777217 into
// 16777216. Other values are rounded to nearest, halves away from zero: 2.5 gives 3.
int Material::GetInt(int id) const {
  if (auto i = As<int>(Find(id))) return *i;
  return static_cast<int>(std::lround(GetFloat(id)));
}
Color Material::GetColor(int id) const {
  const Vector4 v = GetVectorOrDefault(id);
  return {v.x, v.y, v.z, v.w};
}
Vector4 Material::GetVector(int id) const { return GetVectorOrDefault(id); }
Matrix4x4 Material::GetMatrix(int id) const {
  auto m = As<Matrix4x4>(Find(id));
  return m ? *m : Matrix4x4(1.0f);
}
std::vector<float> Material::GetFloatArray(int id) const {
  auto a = As<std::vector<float>>(Find(id));
  return a ? *a : std::vector<float>();
}
std::vector<Vector4> Material::GetVectorArray(int id) const {
  auto a = As<std::vector<Vector4>>(Find(id));
  return a ? *a : std::vector<Vector4>();
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view name) const {
  return GetTexture(Shader::PropertyToID(name));
}
float Material::GetFloat(std::string_view name) const { return GetFloat(Shader::PropertyToID(name)); }
int Material::GetInt(std::string_view name) const { return GetInt(Shader::PropertyToID(name)); }
Color Material::GetColor(std::string_view name) const { return GetColor(Shader::PropertyToID(name)); }
Vector4 Material::GetVector(std::string_view name) const { return GetVector(Shader::PropertyToID(name)); }
Matrix4x4 Material::GetMatrix(std::string_view name) const { return GetMatrix(Shader::PropertyToID(name)); }

bool Material::HasProperty(int id) const { return shader_->HasProperty(id); }
bool Material::HasProperty(std::string_view name) const { return HasProperty(Shader::PropertyToID(name)); }

namespace {
// One switch for every material, read at each `SetPass`.
bool gInPlaceReadsAllowed = true;
}

void Material::AllowInPlaceReads(bool allowed) { gInPlaceReadsAllowed = allowed; }

// The answer covers the whole program, so a single input of another size makes every in-place read
// filter: a 960 x 540 texture drawn into a 1920 x 1080 target returns false. Drawing to the
// window, with no active render texture, filters too.
bool Material::InPlaceReadsFetch() const {
  if (!gInPlaceReadsAllowed || shader_->inPlaceSamplerIds_.empty() || !Gpu().viewportIsWholeTarget)
    return false;
  const std::shared_ptr<RenderTexture> target = RenderTexture::Active();
  if (!target) return false;
  // An unset or gone texture samples a 1 x 1 default, which the fetch clamps to.
  for (int id : shader_->inPlaceSamplerIds_) {
    const Value* value = Find(id);
    const auto* texture = value ? std::get_if<std::shared_ptr<Texture>>(value) : nullptr;
    if (texture && *texture && !(*texture)->IsDestroyed() &&
        ((*texture)->Width() != target->Width() || (*texture)->Height() != target->Height()))
      return false;
  }
  return true;
}

bool Material::SetPass(int pass) {
  auto& gpu = Gpu();
  if (pass < 0 || pass >= shader_->PassCount()) {
    Debug::LogError("Shader \"" + shader_->Name() + "\" has no pass " + std::to_string(pass) +
                    "; nothing drawn.");
    // Drops the program an earlier pass left current, so later draws cannot go on with it. The
    // next successful `SetPass` resets the flag.
    gpu.currentProgram = nullptr;
    gpu.passFailed = true;
    return false;
  }
  // The cache is empty after a shader or keyword change and is sized here to two slots a pass.
  // With 3 passes it has 6 slots, and pass 1 with texel fetches uses slot 3.
  if (programs_.size() != 2 * static_cast<std::size_t>(shader_->PassCount()))
    programs_.assign(2 * static_cast<std::size_t>(shader_->PassCount()), nullptr);
  const bool inPlace = InPlaceReadsFetch();
  GpuProgram*& cached = programs_[2 * static_cast<std::size_t>(pass) + (inPlace ? 1 : 0)];
  // `cached` refers to the slot itself, so the assignment fills the cache. The material does not
  // own the program. If compiling throws, the current program has not been touched yet.
  if (!cached || !cached->program.Live()) cached = &shader_->Program(pass, keywords_, inPlace);
  GpuProgram& program = *cached;
  glUseProgram(program.program.Name());
  gpu.currentProgram = &program;
  gpu.passFailed = false;

  for (const ProgramUniform& u : program.values) {
    switch (u.type) {
      case GL_FLOAT:
        if (u.array) {
          std::vector<float> a = GetFloatArray(u.propertyId);
          // GL reads exactly `count` elements, so a short array is padded with zeros and a long
          // one cut: {1, 2} for a uniform of 4 becomes {1, 2, 0, 0}.
          a.resize(static_cast<std::size_t>(u.count), 0.0f);
          glUniform1fv(u.location, u.count, a.data());
        } else {
          glUniform1f(u.location, GetFloat(u.propertyId));
        }
        break;
      // Booleans are set as integers, nonzero being true. A float property is rounded first, so
      // 0.4 arrives as false.
      case GL_INT:
      case GL_BOOL:
        glUniform1i(u.location, GetInt(u.propertyId));
        break;
      case GL_FLOAT_VEC2:
      case GL_FLOAT_VEC3:
      case GL_FLOAT_VEC4: {
        if (u.array) {
          std::vector<Vector4> a = GetVectorArray(u.propertyId);
          a.resize(static_cast<std::size_t>(u.count), Vector4(0.0f));
          if (u.type == GL_FLOAT_VEC4) {
            glUniform4fv(u.location, u.count, glm::value_ptr(a[0]));
          } else {
            // GL expects vec2 and vec3 arrays without gaps, while the stored vectors have four
            // components. Two vectors for a vec3 array become six floats: x0, y0, z0, x1, y1, z1.
            const int n = u.type == GL_FLOAT_VEC2 ? 2 : 3;
            std::vector<float> packed;
            for (const auto& v : a)
              for (int c = 0; c < n; ++c) packed.push_back(v[c]);
            if (n == 2)
              glUniform2fv(u.location, u.count, packed.data());
            else
              glUniform3fv(u.location, u.count, packed.data());
          }
          break;
        }
        const Vector4 v = GetVectorOrDefault(u.propertyId);
        if (u.type == GL_FLOAT_VEC2)
          glUniform2f(u.location, v.x, v.y);
        else if (u.type == GL_FLOAT_VEC3)
          glUniform3f(u.location, v.x, v.y, v.z);
        else
          glUniform4f(u.location, v.x, v.y, v.z, v.w);
        break;
      }
      case GL_FLOAT_MAT4: {
        const Matrix4x4 m = GetMatrix(u.propertyId);
        // glm stores matrices column by column as GL does, hence no transpose.
        glUniformMatrix4fv(u.location, 1, GL_FALSE, glm::value_ptr(m));
        break;
      }
      // Uniforms of other types are skipped and keep the value the program already has.
      default:
        break;
    }
  }

  for (const ProgramUniform& s : program.samplers) {
    std::shared_ptr<Texture> texture = GetTexture(s.propertyId);
    const bool bound = TextureAccess::Bind(texture.get(), s.unit);
    if (!bound) {
      const bool declared = s.decl && s.decl->type == ShaderPropertyDecl::Type::Texture;
      // Fetched before the unit is selected, because the first call for a kind creates its texture
      // with binds of its own.
      const GLuint fallback = DefaultTextureName(declared ? s.decl->texture : DefaultTexture::White);
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(s.unit));
      glBindTexture(GL_TEXTURE_2D, fallback);
    }
    // A size the material sets itself wins. Otherwise a 256 x 128 texture gives (1/256, 1/128,
    // 256, 128), and the 1 x 1 fallback gives all ones.
    if (s.texelSizeLocation >= 0 && !Find(s.texelSizeId)) {
      const float w = bound ? static_cast<float>(texture->Width()) : 1.0f;
      const float h = bound ? static_cast<float>(texture->Height()) : 1.0f;
      glUniform4f(s.texelSizeLocation, 1.0f / w, 1.0f / h, w, h);
    }
  }

  // The callback lets the render state read properties by name, with the same conversions and
  // defaults as `GetFloat`.
  ApplyRenderState(shader_->Source().passes[static_cast<std::size_t>(pass)].state,
                   [this](const std::string& name) { return GetFloat(Shader::PropertyToID(name)); });
  return true;
}

// Only values are copied, not shader or keywords; textures are shared, not duplicated. Values
// `target` holds under other identifiers stay. If `targetId` maps two identifiers to one, which
// value remains depends on the map's unspecified order.
void Material::CopyValuesTo(Material& target, const std::function<int(int id)>& targetId) const {
  for (const auto& [id, value] : values_)
    if (const int to = targetId(id); to >= 0) target.values_[to] = value;
}

}  // namespace Engine
