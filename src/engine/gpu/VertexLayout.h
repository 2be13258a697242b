#pragma once

// The conventions every vertex program and every vertex buffer of the engine share.
//
// Winding: a triangle whose corners run clockwise as seen on the target is front-facing (so the
// immediate-mode quad bottom-left, top-left, top-right, bottom-right faces the viewer).

namespace Engine::VertexLayout {

/// Attribute locations and the names the standard vertex stage gives them.
inline constexpr int kPosition = 0;   // vec3 a_Position
inline constexpr int kTexCoord0 = 1;  // vec4 a_TexCoord0 (immediate mode fills all four)
inline constexpr int kNormal = 2;     // vec3 a_Normal
inline constexpr int kColor = 3;      // vec4 a_Color
inline constexpr int kTangent = 4;    // vec4 a_Tangent

inline constexpr const char* kPositionName = "a_Position";
inline constexpr const char* kTexCoord0Name = "a_TexCoord0";
inline constexpr const char* kNormalName = "a_Normal";
inline constexpr const char* kColorName = "a_Color";
inline constexpr const char* kTangentName = "a_Tangent";

/// Matrices the engine sets on every draw through `GL` (mat4 uniforms): projection times
/// model-view, the model-view alone and the projection alone.
inline constexpr const char* kMatrixMVP = "u_MatrixMVP";
inline constexpr const char* kMatrixMV = "u_MatrixMV";
inline constexpr const char* kMatrixP = "u_MatrixP";

}  // namespace Engine::VertexLayout
