/*
 * Defines the numbers that stand for wrap, cull, depth and blend choices, and pairs each enum with
 * a constexpr list of its values and names. The overloads of EnumMembers are told apart by
 * parameter type, so a caller holding an enum type gets the matching list. RenderState.cpp uses
 * the numbers as indices into GL tables, so a new enumerator needs an entry in its list here and,
 * where such a table exists, a matching slot there.
 */
#pragma once

// Render-state and sampler enumerations, numbered as the engine numbers them: stored graphs and
// shader properties carry these numbers, so they never change.

#include <array>

#include "engine/EnumMembers.h"

namespace Engine {

/// How a texture is sampled outside [0, 1].
enum class TextureWrapMode : int { Repeat = 0, Clamp = 1, Mirror = 2, MirrorOnce = 3 };
// The parameter is unnamed because only its type matters: it selects the overload, and any value
// gives the same list. std::to_array takes the length from the braces, so no count needs updating
// when a pair is added.
constexpr auto EnumMembers(TextureWrapMode) {
  return std::to_array<EnumMember<TextureWrapMode>>({{TextureWrapMode::Repeat, "Repeat"},
                                                     {TextureWrapMode::Clamp, "Clamp"},
                                                     {TextureWrapMode::Mirror, "Mirror"},
                                                     {TextureWrapMode::MirrorOnce, "MirrorOnce"}});
}

/// Which faces are culled.
enum class CullMode : int { Off = 0, Front = 1, Back = 2 };
// ApplyCull compares against these enumerators directly instead of using a table; a number outside
// 0 to 2 is reported and culls nothing.
constexpr auto EnumMembers(CullMode) {
  return std::to_array<EnumMember<CullMode>>(
      {{CullMode::Off, "Off"}, {CullMode::Front, "Front"}, {CullMode::Back, "Back"}});
}

/// Depth comparisons.
enum class CompareFunction : int {
  // Numbering starts at 1, so a zero-initialised value names no comparison. ApplyDepth treats 0
  // like any other unknown number and uses GL_ALWAYS.
  Never = 1,
  Less = 2,
  Equal = 3,
  LessEqual = 4,
  Greater = 5,
  NotEqual = 6,
  GreaterEqual = 7,
  // With depth writing off, this value makes ApplyDepth disable the depth test altogether.
  Always = 8,
};
// Has no entry for 0, so a lookup by number must cope with finding nothing.
constexpr auto EnumMembers(CompareFunction) {
  return std::to_array<EnumMember<CompareFunction>>({{CompareFunction::Never, "Never"},
                                                     {CompareFunction::Less, "Less"},
                                                     {CompareFunction::Equal, "Equal"},
                                                     {CompareFunction::LessEqual, "LessEqual"},
                                                     {CompareFunction::Greater, "Greater"},
                                                     {CompareFunction::NotEqual, "NotEqual"},
                                                     {CompareFunction::GreaterEqual, "GreaterEqual"},
                                                     {CompareFunction::Always, "Always"}});
}

/// Fixed-function blend factor.
enum class BlendMode : int {
  // The factors run from 0 without gaps, because ApplyBlend's table is indexed by the number
  // itself; a gap or a swap would silently select another GL factor.
  Zero = 0,
  One = 1,
  DstColor = 2,
  SrcColor = 3,
  OneMinusDstColor = 4,
  SrcAlpha = 5,
  OneMinusSrcColor = 6,
  DstAlpha = 7,
  OneMinusDstAlpha = 8,
  // In GL the colour factor is the smaller of source alpha and one minus destination alpha, and
  // the alpha factor is 1. Source alpha 0.7 over destination alpha 0.6 gives a colour factor of
  // 0.4.
  SrcAlphaSaturate = 9,
  // Paired with SrcAlpha this is ordinary transparency: source 0.8 with alpha 0.25 over 0.4 gives
  // 0.8 x 0.25 + 0.4 x 0.75 = 0.5.
  OneMinusSrcAlpha = 10,
};
constexpr auto EnumMembers(BlendMode) {
  return std::to_array<EnumMember<BlendMode>>({{BlendMode::Zero, "Zero"},
                                               {BlendMode::One, "One"},
                                               {BlendMode::DstColor, "DstColor"},
                                               {BlendMode::SrcColor, "SrcColor"},
                                               {BlendMode::OneMinusDstColor, "OneMinusDstColor"},
                                               {BlendMode::SrcAlpha, "SrcAlpha"},
                                               {BlendMode::OneMinusSrcColor, "OneMinusSrcColor"},
                                               {BlendMode::DstAlpha, "DstAlpha"},
                                               {BlendMode::OneMinusDstAlpha, "OneMinusDstAlpha"},
                                               {BlendMode::SrcAlphaSaturate, "SrcAlphaSaturate"},
                                               {BlendMode::OneMinusSrcAlpha, "OneMinusSrcAlpha"}});
}

/// Fixed-function blend operation. The logical and advanced operations are numbered so stored
/// values keep their meaning, though a device may not offer them.
enum class BlendOp : int {
  Add = 0,
  Subtract = 1,
  // Destination minus source, each times its factor; Subtract is source minus destination.
  ReverseSubtract = 2,
  // GL ignores the blend factors for Min and Max and compares the unscaled colours.
  Min = 3,
  Max = 4,
  // First of sixteen consecutive logical operations, 5 to 20. RenderState.cpp subtracts this
  // number to index its table, so the block must stay unbroken and in this order.
  LogicalClear = 5,
  LogicalSet = 6,
  LogicalCopy = 7,
  LogicalCopyInverted = 8,
  LogicalNoop = 9,
  LogicalInvert = 10,
  LogicalAnd = 11,
  LogicalNand = 12,
  LogicalOr = 13,
  LogicalNor = 14,
  LogicalXor = 15,
  LogicalEquivalence = 16,
  // Reverse inverts the destination and Inverted the source. With source bits 1100 and destination
  // 1010, AndReverse gives 0100, AndInverted 0010, OrReverse 1101 and OrInverted 1011.
  LogicalAndReverse = 17,
  LogicalAndInverted = 18,
  LogicalOrReverse = 19,
  LogicalOrInverted = 20,
  // From here on ApplyBlend has no GL equivalent: these numbers lie past both the equation table
  // and the logical range, so they are reported and drawn with Add.
  Multiply = 21,
  Screen = 22,
  Overlay = 23,
  Darken = 24,
  Lighten = 25,
  ColorDodge = 26,
  ColorBurn = 27,
  HardLight = 28,
  SoftLight = 29,
  Difference = 30,
  Exclusion = 31,
  HSLHue = 32,
  HSLSaturation = 33,
  HSLColor = 34,
  HSLLuminosity = 35,
};
// Covers the unsupported operations too, so their stored numbers still have names.
constexpr auto EnumMembers(BlendOp) {
  return std::to_array<EnumMember<BlendOp>>({{BlendOp::Add, "Add"},
                                             {BlendOp::Subtract, "Subtract"},
                                             {BlendOp::ReverseSubtract, "ReverseSubtract"},
                                             {BlendOp::Min, "Min"},
                                             {BlendOp::Max, "Max"},
                                             {BlendOp::LogicalClear, "LogicalClear"},
                                             {BlendOp::LogicalSet, "LogicalSet"},
                                             {BlendOp::LogicalCopy, "LogicalCopy"},
                                             {BlendOp::LogicalCopyInverted, "LogicalCopyInverted"},
                                             {BlendOp::LogicalNoop, "LogicalNoop"},
                                             {BlendOp::LogicalInvert, "LogicalInvert"},
                                             {BlendOp::LogicalAnd, "LogicalAnd"},
                                             {BlendOp::LogicalNand, "LogicalNand"},
                                             {BlendOp::LogicalOr, "LogicalOr"},
                                             {BlendOp::LogicalNor, "LogicalNor"},
                                             {BlendOp::LogicalXor, "LogicalXor"},
                                             {BlendOp::LogicalEquivalence, "LogicalEquivalence"},
                                             {BlendOp::LogicalAndReverse, "LogicalAndReverse"},
                                             {BlendOp::LogicalAndInverted, "LogicalAndInverted"},
                                             {BlendOp::LogicalOrReverse, "LogicalOrReverse"},
                                             {BlendOp::LogicalOrInverted, "LogicalOrInverted"},
                                             {BlendOp::Multiply, "Multiply"},
                                             {BlendOp::Screen, "Screen"},
                                             {BlendOp::Overlay, "Overlay"},
                                             {BlendOp::Darken, "Darken"},
                                             {BlendOp::Lighten, "Lighten"},
                                             {BlendOp::ColorDodge, "ColorDodge"},
                                             {BlendOp::ColorBurn, "ColorBurn"},
                                             {BlendOp::HardLight, "HardLight"},
                                             {BlendOp::SoftLight, "SoftLight"},
                                             {BlendOp::Difference, "Difference"},
                                             {BlendOp::Exclusion, "Exclusion"},
                                             {BlendOp::HSLHue, "HSLHue"},
                                             {BlendOp::HSLSaturation, "HSLSaturation"},
                                             {BlendOp::HSLColor, "HSLColor"},
                                             {BlendOp::HSLLuminosity, "HSLLuminosity"}});
}

}  // namespace Engine
