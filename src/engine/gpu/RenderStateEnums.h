#pragma once

// Render-state and sampler enumerations, numbered as the engine numbers them: stored graphs and
// shader properties carry these numbers, so they never change.

namespace Engine {

/// How a texture is sampled outside [0, 1].
enum class TextureWrapMode : int { Repeat = 0, Clamp = 1, Mirror = 2, MirrorOnce = 3 };

/// Which faces are culled.
enum class CullMode : int { Off = 0, Front = 1, Back = 2 };

/// Depth comparisons.
enum class CompareFunction : int {
  Never = 1,
  Less = 2,
  Equal = 3,
  LessEqual = 4,
  Greater = 5,
  NotEqual = 6,
  GreaterEqual = 7,
  Always = 8,
};

/// Fixed-function blend factor.
enum class BlendMode : int {
  Zero = 0,
  One = 1,
  DstColor = 2,
  SrcColor = 3,
  OneMinusDstColor = 4,
  SrcAlpha = 5,
  OneMinusSrcColor = 6,
  DstAlpha = 7,
  OneMinusDstAlpha = 8,
  SrcAlphaSaturate = 9,
  OneMinusSrcAlpha = 10,
};

/// Fixed-function blend operation. The logical and advanced operations are numbered so stored
/// values keep their meaning, though a device may not offer them.
enum class BlendOp : int {
  Add = 0,
  Subtract = 1,
  ReverseSubtract = 2,
  Min = 3,
  Max = 4,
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
  LogicalAndReverse = 17,
  LogicalAndInverted = 18,
  LogicalOrReverse = 19,
  LogicalOrInverted = 20,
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

}  // namespace Engine
