#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "engine/gpu/RenderStateEnums.h"

namespace Engine {

/// A render-state value of a pass: a constant, or a material property read at draw time.
struct RenderStateValue {
  int constant = 0;
  /// Name of the float or integer property holding the number; empty for a constant.
  std::string property;
};

/// Fixed-function state a pass draws with.
struct PassRenderState {
  bool blend = false;
  RenderStateValue srcColor{static_cast<int>(BlendMode::One), {}};
  RenderStateValue dstColor{static_cast<int>(BlendMode::Zero), {}};
  RenderStateValue srcAlpha{static_cast<int>(BlendMode::One), {}};
  RenderStateValue dstAlpha{static_cast<int>(BlendMode::Zero), {}};
  RenderStateValue colorOp{static_cast<int>(BlendOp::Add), {}}, alphaOp{static_cast<int>(BlendOp::Add), {}};
  RenderStateValue cull{static_cast<int>(CullMode::Off), {}};
  /// Depth comparison as a `CompareFunction` number; `Always` with no write means no depth test.
  int zTest = static_cast<int>(CompareFunction::Always);
  bool zWrite = false;
};

/// The built-in texture a texture property samples while a material leaves it unset.
enum class DefaultTexture { White, Black, Gray, Bump };

/// A property a shader file declares with `#property`.
struct ShaderPropertyDecl {
  enum class Type { Texture, Float, Int, Color, Vector };
  std::string name;
  Type type = Type::Float;
  /// Default of a number (x) or colour or vector (all four).
  Vector4 value{0.0f};
  DefaultTexture texture = DefaultTexture::White;
};

/// An input of a per-pixel body (`#pixel`): the sampler it is read from at the pixel being drawn,
/// and the keyword that flags it as single-channel (empty when none does).
struct PixelInput {
  std::string sampler;
  std::string keyword;
};

struct ShaderPassDecl {
  std::string name;
  PassRenderState state;
};

/// One parsed shader file (format in shaders/README.md). Parsing needs no GPU.
struct ShaderSource {
  std::vector<ShaderPropertyDecl> properties;
  std::vector<std::string> keywords;
  std::vector<ShaderPassDecl> passes;
  /// Code of both stages, of the vertex stage and of the fragment stage, with the include files
  /// pasted in. `#line` directives keep compile errors on lines of the file they came from.
  std::string common, vertex, fragment;
  /// Include files in the order they were first included. The i-th is GLSL source string i + 1 in
  /// `#line` directives and compile errors; the shader file itself is source string 0.
  std::vector<std::string> includes;
  /// Names of the uniforms the code declares, for `HasProperty` before anything compiles.
  std::vector<std::string> uniforms;
  /// The samplers the code reads at the pixel being drawn (`KilnReadInputInPlace`), which must all
  /// have the target's size (or be unset) for those reads to be texel fetches (`kInPlaceDefine`); every
  /// sampler when a read goes through a name that is no sampler of the file (a helper's parameter). Empty
  /// when nothing reads in place.
  std::vector<std::string> inPlaceSamplers;
  /// The inputs of the file's per-pixel body `vec4 KilnPixel(vec4, ...)`, in argument order; empty
  /// when the file has none. The engine writes such a file's fragment `main` itself.
  std::vector<PixelInput> pixelInputs;
  /// A per-pixel file's own code (its include files not pasted in) and the include files it names,
  /// from which programs joining several bodies are written.
  std::string pixelBody;
  std::vector<std::string> pixelIncludes;

  /// Defined in a variant whose in-place reads may fetch texels: the engine compiles it for a draw
  /// into a whole render texture whose `inPlaceSamplers` all have that texture's size or are unset.
  static constexpr std::string_view kInPlaceDefine = "KILN_IN_PLACE";

  /// True when the file has no `#vertex` section and uses the standard vertex stage.
  bool StandardVertex() const { return vertex.empty(); }
  const ShaderPropertyDecl* FindProperty(std::string_view name) const;

  /// Text of the include file written as `#include "name"`, or nothing when there is no such file.
  using IncludeLookup = std::function<std::optional<std::string>(std::string_view name)>;

  /// Parses `text`, taking include files from those compiled into the library (shaders/include/);
  /// throws `Exception` naming `shaderName`, the file and the line for a malformed file.
  static ShaderSource Parse(std::string_view shaderName, std::string_view text);
  /// Parses `text`, taking include files from `includes`.
  static ShaderSource Parse(std::string_view shaderName, std::string_view text,
                            const IncludeLookup& includes);
  /// The include files compiled into the library, by file name.
  static std::optional<std::string> EmbeddedInclude(std::string_view name);

  /// Which file each GLSL source string number of a compile error stands for, one sentence;
  /// empty when the file includes nothing and every number is 0.
  std::string SourceStringLegend() const;

  /// The complete GLSL of one stage of `pass` with the `keywords` defined (`kInPlaceDefine` may be
  /// among them). `es` gives the GLSL ES 3.00 form used to check that a file stays inside the
  /// shared subset.
  std::string StageText(bool fragmentStage, int pass, const std::vector<std::string>& keywords,
                        bool es = false) const;
};

}  // namespace Engine
