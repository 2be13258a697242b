/*
 * Turns one pass's render state into GL calls for blending, face culling and depth. A setting may
 * be a fixed number or the name of a material property, so blend and cull numbers are first
 * fetched through `read`, then turned into GL names by table position or by comparison with the
 * enums. GL state outlasts a draw, so each branch also switches off what an earlier pass may have
 * left on. No previous state is remembered, and the parts may be applied in any order.
 */
#include "engine/gpu/RenderState.h"

#include <cmath>
#include <set>
#include <utility>

#include "engine/Log.h"
#include "engine/gpu/GpuInternal.h"

namespace Engine {

namespace {

// Indexed by the blend factor's number, so the order is part of the meaning: 5 gives
// `GL_SRC_ALPHA` and 10 gives `GL_ONE_MINUS_SRC_ALPHA`, the usual transparency pair.
constexpr GLenum kFactors[] = {
    GL_ZERO,
    GL_ONE,
    GL_DST_COLOR,
    GL_SRC_COLOR,
    GL_ONE_MINUS_DST_COLOR,
    GL_SRC_ALPHA,
    GL_ONE_MINUS_SRC_COLOR,
    GL_DST_ALPHA,
    GL_ONE_MINUS_DST_ALPHA,
    GL_SRC_ALPHA_SATURATE,
    GL_ONE_MINUS_SRC_ALPHA,
};
constexpr GLenum kEquations[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
constexpr int kFirstLogicOp = static_cast<int>(BlendOp::LogicalClear);
constexpr GLenum kLogicOps[] = {
    GL_CLEAR,       GL_SET,          GL_COPY,       GL_COPY_INVERTED, GL_NOOP, GL_INVERT,
    GL_AND,         GL_NAND,         GL_OR,         GL_NOR,           GL_XOR,  GL_EQUIV,
    GL_AND_REVERSE, GL_AND_INVERTED, GL_OR_REVERSE, GL_OR_INVERTED,
};
// Entry 0 only keeps the numbering in step; `ApplyDepth` looks up from 1 on.
constexpr GLenum kCompare[] = {GL_NEVER,   GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                               GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};

// The set lives as long as the process, so a bad number in a material drawn every frame is logged
// once. The key is the text and the number without the replacement: factor 12 met as a source is
// not reported again as a destination.
void ReportOnce(const char* what, int value, const char* replacement) {
  static std::set<std::pair<std::string, int>> reported;
  if (reported.emplace(what, value).second) {
    Debug::LogError(std::string(what) + " " + std::to_string(value) + " is not supported; drawing with " +
                    replacement + " instead.");
  }
}

// Properties hold floats, so the value is rounded, not cut: 4.9997 selects 5.
int Number(const RenderStateValue& value, const std::function<float(const std::string&)>& read) {
  return value.property.empty() ? value.constant : static_cast<int>(std::lround(read(value.property)));
}

GLenum Factor(int number, bool source) {
  if (number >= 0 && number < static_cast<int>(std::size(kFactors))) return kFactors[number];
  ReportOnce("Blend factor", number, source ? "One" : "Zero");
  return source ? GL_ONE : GL_ZERO;
}

GLenum Equation(int number) {
  if (number >= 0 && number < static_cast<int>(std::size(kEquations))) return kEquations[number];
  ReportOnce("Blend operation", number, "Add");
  return GL_FUNC_ADD;
}

bool IsLogicOp(int number) {
  return number >= kFirstLogicOp && number < kFirstLogicOp + static_cast<int>(std::size(kLogicOps));
}

// The colour operation alone decides between logical operation and blending.
void ApplyBlend(const PassRenderState& state, const std::function<float(const std::string&)>& read) {
  // Must come before the early returns: a logical operation left enabled would override the
  // blending of this pass.
  if (Gpu().hasLogicOps) glDisable(GL_COLOR_LOGIC_OP);
  if (!state.blend) {
    glDisable(GL_BLEND);
    return;
  }
  const int colorOp = Number(state.colorOp, read);
  if (IsLogicOp(colorOp) && !Gpu().hasLogicOps) {
    ReportOnce("Logical blend operation", colorOp, "Copy (this GPU has no logical operations)");
    // With blending off the source colour simply replaces the target's, which is what Copy means.
    glDisable(GL_BLEND);
    return;
  }
  if (IsLogicOp(colorOp)) {
    // GL has one logical operation for all four channels; it replaces blending.
    glDisable(GL_BLEND);
    glEnable(GL_COLOR_LOGIC_OP);
    glLogicOp(kLogicOps[colorOp - kFirstLogicOp]);
    return;
  }
  glEnable(GL_BLEND);
  glBlendFuncSeparate(Factor(Number(state.srcColor, read), true), Factor(Number(state.dstColor, read), false),
                      Factor(Number(state.srcAlpha, read), true),
                      Factor(Number(state.dstAlpha, read), false));
  const int alphaOp = Number(state.alphaOp, read);
  glBlendEquationSeparate(Equation(colorOp), Equation(alphaOp));
}

void ApplyCull(int mode) {
  if (mode == static_cast<int>(CullMode::Front) || mode == static_cast<int>(CullMode::Back)) {
    glEnable(GL_CULL_FACE);
    glCullFace(mode == static_cast<int>(CullMode::Front) ? GL_FRONT : GL_BACK);
    return;
  }
  if (mode != static_cast<int>(CullMode::Off)) ReportOnce("Cull mode", mode, "Off");
  glDisable(GL_CULL_FACE);
}

// Turning the depth test off in GL also stops depth writes, so the shortcut needs both: a pass
// that tests Always but writes depth must keep the test on. The depth mask can stay as it was
// there, since the other path sets it again.
void ApplyDepth(int zTest, bool zWrite) {
  if (zTest == static_cast<int>(CompareFunction::Always) && !zWrite) {
    glDisable(GL_DEPTH_TEST);
    return;
  }
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(zTest >= 1 && zTest < static_cast<int>(std::size(kCompare)) ? kCompare[zTest] : GL_ALWAYS);
  glDepthMask(zWrite ? GL_TRUE : GL_FALSE);
}

}  // namespace

void ApplyRenderState(const PassRenderState& state, const std::function<float(const std::string&)>& read) {
  ApplyBlend(state, read);
  ApplyCull(Number(state.cull, read));
  ApplyDepth(state.zTest, state.zWrite);
}

}  // namespace Engine
