// The floor of a small whole-process render: a program that makes the headless EGL display and a
// GL 3.3 core context as the engine does, and exits. With --draw it also draws what the worked
// example draws at 16 x 16 (a solid colour, its inverse, a copy), each with a program of its own
// compiled then, as a render's first draws are: what llvmpipe costs before any engine code runs.
//   build/bench/bare-egl [--draw]
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

GLuint Program(const char* fragment) {
  const char* vertex =
      "#version 330 core\nlayout(location = 0) in vec2 p;\nout vec2 uv;\n"
      "void main() { uv = p * 0.5 + 0.5; gl_Position = vec4(p, 0, 1); }\n";
  GLuint program = glCreateProgram();
  for (const auto& [stage, text] :
       {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}}) {
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    glAttachShader(program, shader);
  }
  glLinkProgram(program);
  return program;
}

void DrawThreePasses() {
  constexpr int kSize = 16;
  GLuint textures[3], framebuffers[3];
  glGenTextures(3, textures);
  glGenFramebuffers(3, framebuffers);
  for (int i = 0; i < 3; ++i) {
    glBindTexture(GL_TEXTURE_2D, textures[i]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[i], 0);
  }
  GLuint vertexArray, buffer;
  glGenVertexArrays(1, &vertexArray);
  glBindVertexArray(vertexArray);
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  const char* fragments[] = {"#version 330 core\nout vec4 o;\nuniform vec4 c;\nvoid main() { o = c; }\n",
                             "#version 330 core\nin vec2 uv;\nout vec4 o;\nuniform sampler2D t;\n"
                             "void main() { vec4 s = texture(t, uv); o = vec4(1.0 - s.rgb, s.a); }\n",
                             "#version 330 core\nin vec2 uv;\nout vec4 o;\nuniform sampler2D t;\nvoid main() "
                             "{ o = texture(t, uv); }\n"};
  for (int i = 0; i < 3; ++i) {
    glUseProgram(Program(fragments[i]));
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
    glViewport(0, 0, kSize, kSize);
    if (i > 0) glBindTexture(GL_TEXTURE_2D, textures[i - 1]);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }
  unsigned char pixels[kSize * kSize * 4];
  glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

}  // namespace

int main(int argc, char** argv) {
  EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_API))
    return 1;
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                               3,
                               EGL_CONTEXT_MINOR_VERSION,
                               3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_NONE};
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    return 1;
  if (argc > 1 && std::strcmp(argv[1], "--draw") == 0) DrawThreePasses();
  std::printf("%s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  return 0;
}
