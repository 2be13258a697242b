#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Object.h"
#include "engine/gpu/ShaderSource.h"

namespace Engine {

struct GpuProgram;

/// A GPU program family read from one shader file: its passes, its keywords and its declared
/// properties. A program (one pass under one set of keywords) is compiled on its first use and
/// kept; nothing compiles before a draw needs it.
class Shader : public Object {
 public:
  /// The shader named `name`: the shaders/ file whose stem is the last '/'-separated part of the
  /// name ("Hidden/Kiln/Invert" reads Invert.glsl). The same name always yields the same object;
  /// absent when there is no such file. Throws `Exception` when the file is malformed.
  static std::shared_ptr<Shader> Find(std::string_view name);
  /// A shader from source text in the file format of shaders/README.md, under `name`.
  static std::shared_ptr<Shader> FromSource(std::string name, std::string_view source);

  /// The process-wide identifier of a property name; the same name always gives the same number.
  static int PropertyToID(std::string_view name);
  /// The name an identifier was made from (empty for an unknown identifier).
  static const std::string& PropertyName(int id);

  /// Programs compiled so far in this process, for checks that warm runs compile nothing.
  static int CompiledProgramCount();

  int PassCount() const { return static_cast<int>(source_.passes.size()); }
  /// Index of the pass named `name`, or -1.
  int FindPass(std::string_view name) const;
  /// Keywords the file declares; other enabled keywords do not select variants.
  const std::vector<std::string>& Keywords() const { return source_.keywords; }
  /// True when the file declares the property or a uniform of that name.
  bool HasProperty(int id) const;
  /// The declaration of a property, absent for undeclared ones.
  const ShaderPropertyDecl* FindProperty(int id) const;
  const ShaderSource& Source() const { return source_; }

  ~Shader() override;

 protected:
  void OnDestroy() override;

 private:
  friend class Material;
  Shader(std::string name, ShaderSource source);

  /// The program of `pass` for the declared keywords among `enabled` (sorted), with its in-place
  /// reads as texel fetches when `inPlace` is set and the file has any, compiled now when new.
  /// Throws `Exception` with the compile log when it does not compile.
  GpuProgram& Program(int pass, const std::vector<std::string>& enabled, bool inPlace);
  void FreePrograms();

  ShaderSource source_;
  /// Property identifiers of the source's `inPlaceSamplers`.
  std::vector<int> inPlaceSamplerIds_;
  std::map<std::string, std::unique_ptr<GpuProgram>> programs_;
};

}  // namespace Engine
