#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/gpu/Shader.h"
#include "engine/gpu/Texture.h"

namespace Engine {

/// A shader with values for its properties and a set of enabled keywords.
///
/// Properties are held by identifier (`Shader::PropertyToID`) and sent to the program's uniform
/// of the same name on every `SetPass`: numbers convert between float and integer, colours and
/// vectors fill vec2 to vec4 uniforms from their first components. A property the material
/// leaves unset takes the shader's declared default (zero when undeclared); an unset texture
/// samples the declared default texture ("white" when undeclared). For each sampler "_X", a
/// vec4 uniform "_X_TexelSize" receives (1 / width, 1 / height, width, height) of the bound
/// texture unless the material sets it.
class Material : public Object {
 public:
  /// Throws `ArgumentNullException` when `shader` is absent.
  explicit Material(std::shared_ptr<Engine::Shader> shader);

  const std::shared_ptr<Engine::Shader>& Shader() const { return shader_; }
  /// Replaces the shader; values and keywords stay.
  void SetShader(std::shared_ptr<Engine::Shader> shader);

  void EnableKeyword(std::string_view keyword);
  void DisableKeyword(std::string_view keyword);
  bool IsKeywordEnabled(std::string_view keyword) const;
  /// The enabled keywords, sorted.
  const std::vector<std::string>& ShaderKeywords() const { return keywords_; }

  void SetTexture(int id, std::shared_ptr<Texture> texture);
  void SetFloat(int id, float value);
  void SetInt(int id, int value);
  void SetColor(int id, Color value);
  void SetVector(int id, Vector4 value);
  void SetMatrix(int id, const Matrix4x4& value);
  void SetFloatArray(int id, std::vector<float> values);
  void SetVectorArray(int id, std::vector<Vector4> values);

  void SetTexture(std::string_view name, std::shared_ptr<Texture> texture);
  void SetFloat(std::string_view name, float value);
  void SetInt(std::string_view name, int value);
  void SetColor(std::string_view name, Color value);
  void SetVector(std::string_view name, Vector4 value);
  void SetMatrix(std::string_view name, const Matrix4x4& value);

  /// The material's texture, absent when unset or set absent.
  std::shared_ptr<Texture> GetTexture(int id) const;
  /// The material's value, else the shader's declared default, else zero (identity for matrices).
  float GetFloat(int id) const;
  int GetInt(int id) const;
  Color GetColor(int id) const;
  Vector4 GetVector(int id) const;
  Matrix4x4 GetMatrix(int id) const;
  std::vector<float> GetFloatArray(int id) const;
  std::vector<Vector4> GetVectorArray(int id) const;

  std::shared_ptr<Texture> GetTexture(std::string_view name) const;
  float GetFloat(std::string_view name) const;
  int GetInt(std::string_view name) const;
  Color GetColor(std::string_view name) const;
  Vector4 GetVector(std::string_view name) const;
  Matrix4x4 GetMatrix(std::string_view name) const;

  /// True when the shader declares the property or a uniform of that name.
  bool HasProperty(int id) const;
  /// True when the material holds a value of its own for the property, which the shader's
  /// declared default then does not stand in for.
  bool HasValue(int id) const { return Find(id) != nullptr; }
  bool HasProperty(std::string_view name) const;
  /// Gives `target` each value this material holds, under the identifier `targetId` returns for
  /// its own (skipped when that is negative).
  void CopyValuesTo(Material& target, const std::function<int(int id)>& targetId) const;
  /// Forgets every value: the properties take the shader's defaults again.
  void ClearValues() { values_.clear(); }

  int PassCount() const { return shader_->PassCount(); }

  /// Binds pass `pass` for the draws that follow: its program (compiled now if new), every
  /// uniform, the textures and the pass's render state. The program reads inputs in place with
  /// texel fetches when the active render texture is drawn whole and every texture the shader
  /// reads in place has its size or is unset (shaders/README.md). Logs an error and returns false for a
  /// pass the shader does not have; the following draws then draw nothing. Throws `Exception`
  /// with the compile log when the program does not compile.
  bool SetPass(int pass);

  /// Whether draws may read inputs in place with texel fetches (the default). With it off every
  /// in-place read filters, as it does for inputs of another size: for checks that reading in place
  /// changes no pixel.
  static void AllowInPlaceReads(bool allowed);

 private:
  using Value = std::variant<float, int, Vector4, Matrix4x4, std::shared_ptr<Texture>, std::vector<float>,
                             std::vector<Vector4>>;

  const Value* Find(int id) const;
  Vector4 GetVectorOrDefault(int id) const;
  void Set(int id, Value value) { values_[id] = std::move(value); }
  void KeywordsChanged() { programs_.clear(); }
  /// Whether the shader reads in place and may fetch texels in this draw.
  bool InPlaceReadsFetch() const;

  std::shared_ptr<Engine::Shader> shader_;
  std::vector<std::string> keywords_;
  std::unordered_map<int, Value> values_;
  /// Programs of this shader and keyword set by pass, filtered reads and texel fetches in turn
  /// (2 * pass + 1 fetches), filled as passes are used.
  std::vector<struct GpuProgram*> programs_;
};

}  // namespace Engine
