#pragma once

// A node shader's draw issued with bare GL, for benchmarks that compare what the engine's path
// costs against the draw alone: the program compiled from the same shader source, a static
// vertex buffer, one framebuffer, uniforms located once.

#include <epoxy/gl.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/gpu/Shader.h"
#include "engine/gpu/ShaderSource.h"

namespace KilnBench {

/// GL state the engine's layer caches or expects, put back after the bare draws.
class SavedGlState {
 public:
  SavedGlState() {
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer_);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray_);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer_);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture_);
    for (std::size_t unit = 0; unit < textures_.size(); ++unit) {
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
      glGetIntegerv(GL_TEXTURE_BINDING_2D, &textures_[unit]);
    }
    glGetIntegerv(GL_VIEWPORT, viewport_.data());
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor_.data());
  }
  ~SavedGlState() {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer_));
    glUseProgram(static_cast<GLuint>(program_));
    glBindVertexArray(static_cast<GLuint>(vertexArray_));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer_));
    for (std::size_t unit = 0; unit < textures_.size(); ++unit) {
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
      glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(textures_[unit]));
    }
    glActiveTexture(static_cast<GLenum>(activeTexture_));
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    glClearColor(clearColor_[0], clearColor_[1], clearColor_[2], clearColor_[3]);
  }

 private:
  GLint framebuffer_ = 0, program_ = 0, vertexArray_ = 0, arrayBuffer_ = 0, activeTexture_ = 0;
  std::array<GLint, 8> textures_{};
  std::array<GLint, 4> viewport_{};
  std::array<GLfloat, 4> clearColor_{};
};

/// One stage compiled from `text`; throws when it does not compile.
inline GLuint Compile(GLenum stage, const std::string& text) {
  GLuint shader = glCreateShader(stage);
  const char* source = text.c_str();
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) throw std::runtime_error("bare GL shader does not compile");
  return shader;
}

/// The program of one pass of a shader file under `keywords`, as the engine would compile it.
inline GLuint LinkProgram(const Engine::ShaderSource& source, int pass,
                          const std::vector<std::string>& keywords) {
  GLuint program = glCreateProgram();
  GLuint vs = Compile(GL_VERTEX_SHADER, source.StageText(false, pass, keywords));
  GLuint fs = Compile(GL_FRAGMENT_SHADER, source.StageText(true, pass, keywords));
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) throw std::runtime_error("bare GL program does not link");
  return program;
}

/// A 2D texture of `width` x `height` with the given pixels (or none), bilinear and clamped.
inline GLuint MakeGlTexture(GLint internalFormat, int width, int height, GLenum format, GLenum type,
                            const void* pixels) {
  SavedGlState saved;
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, type, pixels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}

/// The unit square as two triangles in the engine's vertex layout: position xyz at location 0,
/// texture coordinate xyzw at location 1.
class BareQuad {
 public:
  BareQuad() {
    SavedGlState saved;
    // clang-format off
    const float vertices[] = {
        0, 0, 0,  0, 0, 0, 1,
        0, 1, 0,  0, 1, 0, 1,
        1, 1, 0,  1, 1, 0, 1,
        0, 0, 0,  0, 0, 0, 1,
        1, 1, 0,  1, 1, 0, 1,
        1, 0, 0,  1, 0, 0, 1,
    };
    // clang-format on
    glGenVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float),
                          reinterpret_cast<void*>(3 * sizeof(float)));
  }
  ~BareQuad() {
    glDeleteBuffers(1, &buffer_);
    glDeleteVertexArrays(1, &vertexArray_);
  }
  BareQuad(const BareQuad&) = delete;
  BareQuad& operator=(const BareQuad&) = delete;

  void Draw() const {
    glBindVertexArray(vertexArray_);
    glDrawArrays(GL_TRIANGLES, 0, 6);
  }

 private:
  GLuint vertexArray_ = 0, buffer_ = 0;
};

/// One shader pass drawn over a `size` x `size` target of `targetFormat` (GL_RGBA8, GL_R8, ...).
/// Textures given to it stay the caller's.
class BareGlDraw {
 public:
  BareGlDraw(const std::string& shaderName, int size, GLint targetFormat = GL_RGBA8,
             const std::vector<std::string>& keywords = {})
      : size_(size) {
    SavedGlState saved;
    const Engine::ShaderSource& source = Engine::Shader::Find(shaderName)->Source();
    program_ = LinkProgram(source, 0, keywords);
    mvp_ = glGetUniformLocation(program_, "u_MatrixMVP");

    target_ = MakeGlTexture(targetFormat, size, size, targetFormat == GL_R8 ? GL_RED : GL_RGBA,
                            GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_, 0);
  }
  BareGlDraw(const BareGlDraw&) = delete;
  BareGlDraw& operator=(const BareGlDraw&) = delete;

  ~BareGlDraw() {
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &target_);
    glDeleteProgram(program_);
  }

  /// Uniforms, set on every draw as a material sets them. Names the program lacks are ignored.
  void SetFloat(const std::string& name, float value) { floats_[Locate(name)] = value; }
  void SetVector(const std::string& name, glm::vec4 value) { vectors_[Locate(name)] = value; }
  void SetTexture(const std::string& name, GLuint texture) { textures_[Locate(name)] = texture; }

  /// Every pixel of the target as RGBA floats, bottom row first; a single-channel target reads
  /// as (value, 0, 0, 1).
  std::vector<float> Pixels() const {
    SavedGlState saved;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    std::vector<float> pixels(static_cast<std::size_t>(size_) * size_ * 4);
    glReadPixels(0, 0, size_, size_, GL_RGBA, GL_FLOAT, pixels.data());
    return pixels;
  }

  /// One draw; the engine's GL state is saved and put back around it.
  void Run() const {
    SavedGlState saved;
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, size_, size_);
    glUseProgram(program_);
    glUniformMatrix4fv(mvp_, 1, GL_FALSE, glm::value_ptr(ortho_));
    for (const auto& [location, value] : floats_) glUniform1f(location, value);
    for (const auto& [location, value] : vectors_) glUniform4fv(location, 1, glm::value_ptr(value));
    GLint unit = 0;
    for (const auto& [location, texture] : textures_) {
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
      glBindTexture(GL_TEXTURE_2D, texture);
      glUniform1i(location, unit++);
    }
    quad_.Draw();
  }

 private:
  GLint Locate(const std::string& name) const { return glGetUniformLocation(program_, name.c_str()); }

  int size_;
  glm::mat4 ortho_ = glm::ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
  GLuint program_ = 0;
  GLint mvp_ = -1;
  GLuint target_ = 0, framebuffer_ = 0;
  BareQuad quad_;
  std::map<GLint, float> floats_;
  std::map<GLint, glm::vec4> vectors_;
  std::map<GLint, GLuint> textures_;
};

/// A texture with a framebuffer, `internalFormat` GL_RGBA8 or GL_R8, filled from RGBA 8-bit texels
/// when given; sampled linearly and clamped, as the engine's pool textures are.
class BareTexture {
 public:
  BareTexture(int size, GLenum internalFormat, const std::uint8_t* rgba8 = nullptr) : size_(size) {
    SavedGlState saved;
    texture = MakeGlTexture(static_cast<GLint>(internalFormat), size, size, GL_RGBA, GL_UNSIGNED_BYTE, rgba8);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  }
  ~BareTexture() {
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
  }
  BareTexture(const BareTexture&) = delete;
  BareTexture& operator=(const BareTexture&) = delete;

  /// Every pixel as four floats, bottom row first.
  std::vector<float> Read() const {
    SavedGlState saved;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    std::vector<float> pixels(static_cast<std::size_t>(size_) * size_ * 4);
    glReadPixels(0, 0, size_, size_, GL_RGBA, GL_FLOAT, pixels.data());
    return pixels;
  }

  GLuint texture = 0, framebuffer = 0;

 private:
  int size_;
};

/// Times `a` and `b`, alternating which goes first in each iteration so that the load of the
/// machine weighs on both alike; each must finish its work before it returns. Returns the mean
/// microseconds of each.
template <class State, class A, class B>
std::pair<double, double> AlternateTimes(State& state, A&& a, B&& b) {
  using Clock = std::chrono::steady_clock;
  double timeA = 0, timeB = 0;
  bool aFirst = true;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    aFirst ? a() : b();
    const auto t1 = Clock::now();
    aFirst ? b() : a();
    const auto t2 = Clock::now();
    const double first = std::chrono::duration<double, std::micro>(t1 - t0).count();
    const double second = std::chrono::duration<double, std::micro>(t2 - t1).count();
    timeA += aFirst ? first : second;
    timeB += aFirst ? second : first;
    aFirst = !aFirst;
  }
  const double n = static_cast<double>(state.iterations());
  return {timeA / n, timeB / n};
}

}  // namespace KilnBench
