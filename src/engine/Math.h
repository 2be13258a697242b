#pragma once

// The engine's small value types and their stored JSON forms. Vectors and matrices are glm's.

#include <glm/glm.hpp>

#include "engine/JsonFields.h"

namespace Engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Vector2Int = glm::ivec2;
using Matrix4x4 = glm::mat4;

/// Float constants of the engine's math.
struct Mathf {
  /// Degrees to radians: pi / 180 as a 32-bit float.
  static constexpr float Deg2Rad = 0.017453292f;
};

/// Linear RGBA colour, components nominally in [0, 1].
struct Color {
  float r = 0, g = 0, b = 0, a = 0;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  Vector4 ToVector4() const { return {r, g, b, a}; }
  friend bool operator==(const Color&, const Color&) = default;

  template <class V>
  void VisitStored(V& v) {
    v("r", r);
    v("g", g);
    v("b", b);
    v("a", a);
  }
};

/// Axis-aligned rectangle: position of its minimum corner and its size.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;

  template <class V>
  void VisitStored(V& v) {
    v("x", x);
    v("y", y);
    v("width", width);
    v("height", height);
  }
};

}  // namespace Engine

namespace Engine::Json {

/// glm vectors are stored as {"x":..,"y":..[,"z":..[,"w":..]]}.
template <int N, class T, glm::qualifier Q>
struct Codec<glm::vec<N, T, Q>> {
  static constexpr const char* kNames[4] = {"x", "y", "z", "w"};
  static void Write(Value& out, const glm::vec<N, T, Q>& v) {
    out = Value::object();
    for (int i = 0; i < N; ++i) Codec<T>::Write(out[kNames[i]], v[i]);
  }
  static void Read(const Value& in, glm::vec<N, T, Q>& v) {
    if (!in.is_object()) ShapeError("an object", in);
    Reader reader(in);
    for (int i = 0; i < N; ++i) reader(kNames[i], v[i]);
  }
};

/// 4x4 matrices are stored as {"e00":..,"e01":..,...}, row then column.
template <>
struct Codec<glm::mat4> {
  static std::string Key(int row, int col) { return "e" + std::to_string(row) + std::to_string(col); }
  static void Write(Value& out, const glm::mat4& m) {
    out = Value::object();
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 4; ++col) Codec<float>::Write(out[Key(row, col)], m[col][row]);
  }
  static void Read(const Value& in, glm::mat4& m) {
    if (!in.is_object()) ShapeError("an object", in);
    Reader reader(in);
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 4; ++col) reader(Key(row, col).c_str(), m[col][row]);
  }
};

}  // namespace Engine::Json
