#pragma once

// Bare GL for the benchmarks that compare a node kind's draws with the same draws issued directly:
// the same shader stage texts the engine compiles, drawn without the engine's layers.

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/gpu/ShaderSource.h"

namespace KilnBench {

/// GL state the engine's layer caches or expects, put back after bare draws.
class SavedGlState {
 public:
  SavedGlState() {
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer_);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray_);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer_);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture_);
    for (int unit = 0; unit < kUnits; ++unit) {
      glActiveTexture(GL_TEXTURE0 + unit);
      glGetIntegerv(GL_TEXTURE_BINDING_2D, &textures_[unit]);
    }
    glGetIntegerv(GL_VIEWPORT, viewport_.data());
  }
  ~SavedGlState() {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer_));
    glUseProgram(static_cast<GLuint>(program_));
    glBindVertexArray(static_cast<GLuint>(vertexArray_));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer_));
    for (int unit = 0; unit < kUnits; ++unit) {
      glActiveTexture(GL_TEXTURE0 + unit);
      glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(textures_[unit]));
    }
    glActiveTexture(static_cast<GLenum>(activeTexture_));
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
  }

 private:
  static constexpr int kUnits = 4;
  GLint framebuffer_ = 0, program_ = 0, vertexArray_ = 0, arrayBuffer_ = 0, activeTexture_ = 0;
  std::array<GLint, kUnits> textures_{};
  std::array<GLint, 4> viewport_{};
};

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

/// A texture with a framebuffer, `internalFormat` GL_RGBA8 or GL_R8, filled from RGBA 8-bit texels
/// when given; sampled linearly and clamped, as the engine's pool textures are.
class BareTexture {
 public:
  BareTexture(int size, GLenum internalFormat, const std::uint8_t* rgba8 = nullptr) : size_(size) {
    SavedGlState saved;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), size, size, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba8);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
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

}  // namespace KilnBench
