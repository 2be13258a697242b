#pragma once

// Bare GL for benchmarks that compare what the engine's path costs against GL alone: the GL state
// the engine expects put back around bare calls, a draw of a shader written for the comparison,
// and alternating timing.

#include <epoxy/gl.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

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

/// The program of a shader file's first pass, compiled as the engine compiles it.
inline GLuint LinkProgram(const Engine::ShaderSource& source) {
  GLuint program = glCreateProgram();
  GLuint vs = Compile(GL_VERTEX_SHADER, source.StageText(false, 0, {}));
  GLuint fs = Compile(GL_FRAGMENT_SHADER, source.StageText(true, 0, {}));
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

/// A shader's first pass drawn over a `size` x `size` RGBA8 target. Textures given to it stay the
/// caller's.
class BareGlDraw {
 public:
  BareGlDraw(const Engine::ShaderSource& source, int size) : size_(size) {
    SavedGlState saved;
    program_ = LinkProgram(source);
    mvp_ = glGetUniformLocation(program_, "u_MatrixMVP");
    target_ = MakeGlTexture(GL_RGBA8, size, size, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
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

  /// The texture sampler `name` reads. Names the program lacks are ignored.
  void SetTexture(const std::string& name, GLuint texture) {
    textures_[glGetUniformLocation(program_, name.c_str())] = texture;
  }

  /// Every pixel of the target as RGBA floats, bottom row first.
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
    GLint unit = 0;
    for (const auto& [location, texture] : textures_) {
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
      glBindTexture(GL_TEXTURE_2D, texture);
      glUniform1i(location, unit++);
    }
    quad_.Draw();
  }

 private:
  int size_;
  glm::mat4 ortho_ = glm::ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
  GLuint program_ = 0;
  GLint mvp_ = -1;
  GLuint target_ = 0, framebuffer_ = 0;
  BareQuad quad_;
  std::map<GLint, GLuint> textures_;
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
