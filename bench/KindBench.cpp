// Every node kind of the library against a bare GL replay of its own draws: the kind's example
// graph (each input fed, as for its documentation picture) at 2048 x 2048 RGBA8, executed from the
// node alone (`ExecuteAt`: its inputs served from the pool, what it makes for one execution
// destroyed as the frame ends), against the GL calls it made issued by hand. The calls are
// recorded once as the engine issues them (the engine's program, every uniform's value, copies of
// the textures sampled, the vertices, the render state and targets of the same formats) and then
// replayed; the replay must leave the node's outputs' pixels before anything is timed. What the
// node does besides its draws (lookup textures, temporaries, reading maps back) is its own cost.
// Also what a warm execution makes: no texture, no program.
//   build/bench/kiln_bench --benchmark_filter='VsBareGL|Warm'

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BareGl.h"
#include "WarmExecution.h"
#include "engine/Object.h"
#include "engine/Resources.h"
#include "engine/gpu/GL.h"
#include "engine/gpu/GpuDevice.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Shader.h"
#include "engine/gpu/Texture.h"
#include "graph/KEdge.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "nodes/KNodeExample.h"
#include "nodes/KNodeLibrary.h"
#include "nodes/outputs/KOutputNode.h"
#include "nodes/sources/KSolidColorNode.h"
#include "nodes/tone/KInvertNode.h"

namespace {

using namespace Quorvel::Kiln;
using KilnBench::SavedGlState;

constexpr int kSize = 2048;

GLint Get(GLenum what) {
  GLint value = 0;
  glGetIntegerv(what, &value);
  return value;
}

GLint LevelParameter(GLuint texture, GLenum what) {
  glBindTexture(GL_TEXTURE_2D, texture);
  GLint value = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, what, &value);
  return value;
}

/// A texture of its own with the size, format and sampling of `source` and its texels now.
GLuint CopyOf(GLuint source) {
  const GLint width = LevelParameter(source, GL_TEXTURE_WIDTH),
              height = LevelParameter(source, GL_TEXTURE_HEIGHT);
  const GLint format = LevelParameter(source, GL_TEXTURE_INTERNAL_FORMAT);
  GLint parameters[4] = {};
  const GLenum names[4] = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S,
                           GL_TEXTURE_WRAP_T};
  for (int i = 0; i < 4; ++i) glGetTexParameteriv(GL_TEXTURE_2D, names[i], &parameters[i]);
  GLuint copy = 0;
  glGenTextures(1, &copy);
  glBindTexture(GL_TEXTURE_2D, copy);
  glTexStorage2D(GL_TEXTURE_2D, 1, static_cast<GLenum>(format), width, height);
  for (int i = 0; i < 4; ++i) glTexParameteri(GL_TEXTURE_2D, names[i], parameters[i]);
  glCopyImageSubData(source, GL_TEXTURE_2D, 0, 0, 0, 0, copy, GL_TEXTURE_2D, 0, 0, 0, 0, width, height, 1);
  return copy;
}

/// One uniform's value as the program held it: floats or integers, `count` elements.
struct Uniform {
  GLint location;
  GLenum type;
  std::vector<GLfloat> floats;
  std::vector<GLint> ints;
};

/// One call the engine made: a clear, or a draw of triangles.
struct RecordedCall {
  bool clear = false;
  GLuint target = 0;  // the engine's texture drawn into
  std::array<GLint, 4> viewport{};
  std::array<GLfloat, 4> clearColor{};
  std::array<GLboolean, 4> colorMask{};
  GLuint program = 0;
  std::vector<Uniform> uniforms;
  std::vector<std::pair<GLint, GLuint>> textures;  // unit, the engine's texture
  bool blend = false, cull = false, logicOp = false;
  std::array<GLint, 6> blendState{};  // src rgb, dst rgb, src alpha, dst alpha, equation rgb, alpha
  GLint cullFace = 0, frontFace = 0, logicOpMode = 0;
  std::vector<std::uint8_t> vertices;
  struct Attribute {
    GLuint index;
    GLint size, stride;
    GLenum type;
    GLboolean normalized;
    std::uintptr_t offset;
  };
  std::vector<Attribute> attributes;
  GLsizei count = 0;
};

GLint Elements(GLenum type) {
  switch (type) {
    case GL_FLOAT_VEC2:
      return 2;
    case GL_FLOAT_VEC3:
      return 3;
    case GL_FLOAT_VEC4:
      return 4;
    case GL_FLOAT_MAT4:
      return 16;
    default:
      return 1;
  }
}

bool IsFloatType(GLenum type) {
  return type == GL_FLOAT || type == GL_FLOAT_VEC2 || type == GL_FLOAT_VEC3 || type == GL_FLOAT_VEC4 ||
         type == GL_FLOAT_MAT4;
}

/// Records the calls the engine makes while it is alive, as `GL::SetCallObserver` reports them.
class CallRecorder {
 public:
  CallRecorder() {
    Engine::GL::SetCallObserver([this](Engine::GL::Call call, int vertexCount) {
      Record(call == Engine::GL::Call::Clear, vertexCount);
    });
  }
  ~CallRecorder() { Engine::GL::SetCallObserver({}); }
  CallRecorder(const CallRecorder&) = delete;
  CallRecorder& operator=(const CallRecorder&) = delete;

  std::vector<RecordedCall> calls;
  /// Copies of the textures sampled before anything drew into them, by the engine's name.
  std::map<GLuint, GLuint> copies;
  /// The engine's targets, each with a copy of what it held before the first call.
  std::map<GLuint, GLuint> targets;

 private:
  void Record(bool clear, int vertexCount) {
    SavedGlState saved;
    RecordedCall call;
    call.clear = clear;
    GLint kind = 0, target = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &kind);
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &target);
    if (kind != GL_TEXTURE) throw std::runtime_error("the replay draws into textures only");
    call.target = static_cast<GLuint>(target);
    glGetIntegerv(GL_VIEWPORT, call.viewport.data());
    glGetFloatv(GL_COLOR_CLEAR_VALUE, call.clearColor.data());
    glGetBooleanv(GL_COLOR_WRITEMASK, call.colorMask.data());
    if (!clear) RecordDraw(call, vertexCount);
    if (!targets.contains(call.target)) targets[call.target] = CopyOf(call.target);
    calls.push_back(std::move(call));
  }

  void RecordDraw(RecordedCall& call, int vertexCount) {
    call.program = static_cast<GLuint>(Get(GL_CURRENT_PROGRAM));
    GLint count = 0;
    glGetProgramiv(call.program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
      char name[256];
      GLint elements = 0;
      GLenum type = 0;
      glGetActiveUniform(call.program, static_cast<GLuint>(i), sizeof name, nullptr, &elements, &type, name);
      std::string base(name);
      if (auto bracket = base.find('['); bracket != std::string::npos) base.resize(bracket);
      for (GLint e = 0; e < elements; ++e) {
        const std::string element = elements > 1 ? base + "[" + std::to_string(e) + "]" : base;
        Uniform u{glGetUniformLocation(call.program, element.c_str()), type, {}, {}};
        if (IsFloatType(type)) {
          u.floats.resize(static_cast<std::size_t>(Elements(type)));
          glGetUniformfv(call.program, u.location, u.floats.data());
        } else {
          u.ints.resize(1);
          glGetUniformiv(call.program, u.location, u.ints.data());
        }
        if (type == GL_SAMPLER_2D) {
          glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u.ints[0]));
          const auto texture = static_cast<GLuint>(Get(GL_TEXTURE_BINDING_2D));
          call.textures.push_back({u.ints[0], texture});
          // Sampled before this execution drew it: as it is now.
          if (!targets.contains(texture) && !copies.contains(texture)) copies[texture] = CopyOf(texture);
        }
        call.uniforms.push_back(std::move(u));
      }
    }
    call.blend = glIsEnabled(GL_BLEND);
    const GLenum blendNames[6] = {GL_BLEND_SRC_RGB,   GL_BLEND_DST_RGB,      GL_BLEND_SRC_ALPHA,
                                  GL_BLEND_DST_ALPHA, GL_BLEND_EQUATION_RGB, GL_BLEND_EQUATION_ALPHA};
    for (int i = 0; i < 6; ++i) call.blendState[i] = Get(blendNames[i]);
    call.cull = glIsEnabled(GL_CULL_FACE);
    call.cullFace = Get(GL_CULL_FACE_MODE);
    call.frontFace = Get(GL_FRONT_FACE);
    call.logicOp = glIsEnabled(GL_COLOR_LOGIC_OP);
    call.logicOpMode = Get(GL_LOGIC_OP_MODE);

    call.count = vertexCount;
    GLint stride = 0;
    for (GLuint a = 0; a < 8; ++a) {
      GLint enabled = 0;
      glGetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
      if (!enabled) continue;
      RecordedCall::Attribute attribute{a, 0, 0, 0, GL_FALSE, 0};
      GLint type = 0, normalized = 0;
      glGetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_SIZE, &attribute.size);
      glGetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &attribute.stride);
      glGetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
      glGetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
      void* pointer = nullptr;
      glGetVertexAttribPointerv(a, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
      attribute.type = static_cast<GLenum>(type);
      attribute.normalized = static_cast<GLboolean>(normalized);
      attribute.offset = reinterpret_cast<std::uintptr_t>(pointer);
      stride = std::max(stride, attribute.stride);
      call.attributes.push_back(attribute);
    }
    call.vertices.resize(static_cast<std::size_t>(stride) * static_cast<std::size_t>(vertexCount));
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(call.vertices.size()),
                       call.vertices.data());
  }
};

/// The recorded calls issued with GL alone, into targets of their own.
class BareReplay {
 public:
  explicit BareReplay(CallRecorder& recorded) : calls_(std::move(recorded.calls)) {
    SavedGlState saved;
    textures_ = recorded.copies;
    for (const auto& [engine, copy] : recorded.targets) {
      targets_[engine] = copy;
      GLuint framebuffer = 0;
      glGenFramebuffers(1, &framebuffer);
      glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, copy, 0);
      framebuffers_[engine] = framebuffer;
    }
    recorded.copies.clear();
    recorded.targets.clear();
    for (const RecordedCall& call : calls_) {
      GLuint vertexArray = 0, buffer = 0;
      if (!call.clear) {
        glGenVertexArrays(1, &vertexArray);
        glBindVertexArray(vertexArray);
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(call.vertices.size()), call.vertices.data(),
                     GL_STATIC_DRAW);
        for (const auto& a : call.attributes) {
          glEnableVertexAttribArray(a.index);
          glVertexAttribPointer(a.index, a.size, a.type, a.normalized, a.stride,
                                reinterpret_cast<const void*>(a.offset));
        }
      }
      vertexArrays_.push_back(vertexArray);
      buffers_.push_back(buffer);
    }
  }
  ~BareReplay() {
    for (const auto& [engine, framebuffer] : framebuffers_) glDeleteFramebuffers(1, &framebuffer);
    for (const auto& [engine, texture] : targets_) glDeleteTextures(1, &texture);
    for (const auto& [engine, texture] : textures_) glDeleteTextures(1, &texture);
    glDeleteVertexArrays(static_cast<GLsizei>(vertexArrays_.size()), vertexArrays_.data());
    glDeleteBuffers(static_cast<GLsizei>(buffers_.size()), buffers_.data());
  }
  BareReplay(const BareReplay&) = delete;
  BareReplay& operator=(const BareReplay&) = delete;

  bool Empty() const { return calls_.empty(); }
  /// The replay's texture standing for the engine's target `engine`, or 0.
  GLuint TargetFor(GLuint engine) const {
    auto it = targets_.find(engine);
    return it == targets_.end() ? 0 : it->second;
  }

  void Run() const {
    SavedGlState saved;
    glDisable(GL_DEPTH_TEST);
    for (std::size_t i = 0; i < calls_.size(); ++i) {
      const RecordedCall& call = calls_[i];
      glBindFramebuffer(GL_FRAMEBUFFER, framebuffers_.at(call.target));
      glViewport(call.viewport[0], call.viewport[1], call.viewport[2], call.viewport[3]);
      glColorMask(call.colorMask[0], call.colorMask[1], call.colorMask[2], call.colorMask[3]);
      if (call.clear) {
        glClearColor(call.clearColor[0], call.clearColor[1], call.clearColor[2], call.clearColor[3]);
        glClear(GL_COLOR_BUFFER_BIT);
        continue;
      }
      glUseProgram(call.program);
      for (const Uniform& u : call.uniforms) Set(u);
      for (const auto& [unit, engine] : call.textures) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        auto drawn = targets_.find(engine);
        glBindTexture(GL_TEXTURE_2D, drawn != targets_.end() && DrawnBefore(engine, i)
                                         ? drawn->second
                                         : textures_.at(engine));
      }
      call.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
      glBlendFuncSeparate(static_cast<GLenum>(call.blendState[0]), static_cast<GLenum>(call.blendState[1]),
                          static_cast<GLenum>(call.blendState[2]), static_cast<GLenum>(call.blendState[3]));
      // Advanced equations (multiply, screen, ...) are set for colour and alpha at once.
      if (call.blendState[4] == call.blendState[5])
        glBlendEquation(static_cast<GLenum>(call.blendState[4]));
      else
        glBlendEquationSeparate(static_cast<GLenum>(call.blendState[4]),
                                static_cast<GLenum>(call.blendState[5]));
      call.cull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
      glCullFace(static_cast<GLenum>(call.cullFace));
      glFrontFace(static_cast<GLenum>(call.frontFace));
      call.logicOp ? glEnable(GL_COLOR_LOGIC_OP) : glDisable(GL_COLOR_LOGIC_OP);
      glLogicOp(static_cast<GLenum>(call.logicOpMode));
      glBindVertexArray(vertexArrays_[i]);
      glDrawArrays(GL_TRIANGLES, 0, call.count);
    }
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_COLOR_LOGIC_OP);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glFinish();
  }

 private:
  static void Set(const Uniform& u) {
    switch (u.type) {
      case GL_FLOAT:
        return glUniform1fv(u.location, 1, u.floats.data());
      case GL_FLOAT_VEC2:
        return glUniform2fv(u.location, 1, u.floats.data());
      case GL_FLOAT_VEC3:
        return glUniform3fv(u.location, 1, u.floats.data());
      case GL_FLOAT_VEC4:
        return glUniform4fv(u.location, 1, u.floats.data());
      case GL_FLOAT_MAT4:
        return glUniformMatrix4fv(u.location, 1, GL_FALSE, u.floats.data());
      default:
        return glUniform1iv(u.location, 1, u.ints.data());
    }
  }

  /// Whether one of the calls before call `index` drew into `engine`.
  bool DrawnBefore(GLuint engine, std::size_t index) const {
    return std::any_of(calls_.begin(), calls_.begin() + static_cast<std::ptrdiff_t>(index),
                       [&](const RecordedCall& c) { return c.target == engine; });
  }

  std::vector<RecordedCall> calls_;
  std::map<GLuint, GLuint> textures_, targets_, framebuffers_;
  std::vector<GLuint> vertexArrays_, buffers_;
};

/// The pixels of a texture as RGBA floats.
std::vector<float> PixelsOf(GLuint texture) {
  SavedGlState saved;
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  const GLint width = LevelParameter(texture, GL_TEXTURE_WIDTH),
              height = LevelParameter(texture, GL_TEXTURE_HEIGHT);
  std::vector<float> pixels(static_cast<std::size_t>(width) * height * 4);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, pixels.data());
  glDeleteFramebuffers(1, &framebuffer);
  return pixels;
}

/// The GL texture of a render texture, found as the engine binds it for drawing.
GLuint NameOf(const std::shared_ptr<Engine::RenderTexture>& texture) {
  Engine::RenderTexture::SetActive(texture);
  GLint name = 0;
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                        GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
  Engine::RenderTexture::SetActive(nullptr);
  return static_cast<GLuint>(name);
}

void KindVersusBareGl(benchmark::State& state, const KNodeKind& kind) {
  Engine::GpuDevice::EnsureContext();
  KNodeExample example(kind, kSize);
  // The node alone runs from it: the example's Output node goes unless it is the kind.
  if (example.output.get() != static_cast<void*>(example.node.get()))
    example.graph->GraphData()->RemoveNodes(std::vector<Engine::Guid>{example.output->GUID()});
  KGraph& graph = *example.graph;
  const Engine::Guid node = example.node->GUID();
  graph.Execute();  // inputs drawn, programs compiled, targets made: outside the timing
  Engine::GL::Finish();
  Engine::EndOfFrame();
  std::unique_ptr<BareReplay> bare;
  {
    CallRecorder recorder;
    graph.ExecuteAt(node);
    Engine::GL::Finish();
    bare = std::make_unique<BareReplay>(recorder);
  }
  Engine::EndOfFrame();
  if (bare->Empty()) {
    state.SkipWithError("the kind draws nothing to replay (it writes its target without drawing)");
    return;
  }
  bare->Run();
  for (const auto& slot : example.node->GetOutputSlots()) {
    const auto texture = graph.GetRT(KSlotReference::Create(node, slot->Id()));
    const GLuint replayed = texture ? bare->TargetFor(NameOf(texture)) : 0;
    if (!replayed || PixelsOf(replayed) != PixelsOf(NameOf(texture))) {
      state.SkipWithError(("the replay differs from the node's output " + slot->Name()).c_str());
      return;
    }
  }
  const auto [nodeTime, bareTime] = KilnBench::AlternateTimes(
      state,
      [&] {
        graph.ExecuteAt(node);
        Engine::GL::Finish();
        Engine::EndOfFrame();
      },
      [&] { bare->Run(); });
  state.counters["node_ms"] = nodeTime / 1000;
  state.counters["bareGL_ms"] = bareTime / 1000;
  state.counters["ratio"] = nodeTime / bareTime;
  bare.reset();
  graph.CleanUp();
  Engine::Resources::UnloadAll();
  Engine::EndOfFrame();
}

/// Solid Color into Invert into Output, executed once before timing, then again and again
/// (second argument: 1 for high precision; third: 1 for runs for the Output alone, the batch
/// render's): every later execution finds its targets in the pool, or on the free list, and its
/// programs compiled.
void BM_WarmExecute_SolidInvertOutput(benchmark::State& state) {
  KGraph graph;
  graph.SetBaseResolution({static_cast<int>(state.range(0)), static_cast<int>(state.range(0))});
  graph.SetUseHighPrecision(state.range(1) != 0);
  auto solid = std::make_shared<KSolidColorNode>();
  auto invert = std::make_shared<KInvertNode>();
  auto output = std::make_shared<KOutputNode>();
  for (const auto& node : std::initializer_list<std::shared_ptr<KAbstractTextureNode>>{solid, invert, output})
    graph.GraphData()->AddNode(node);
  graph.GraphData()->AddEdge(std::make_shared<KEdge>(KSlotReference::Create(solid->GUID(), 0),
                                                     KSlotReference::Create(invert->GUID(), 0)));
  graph.GraphData()->AddEdge(std::make_shared<KEdge>(KSlotReference::Create(invert->GUID(), 1),
                                                     KSlotReference::Create(output->GUID(), 0)));
  Bench::TimeWarmExecutions(state, graph, output->GUID(), state.range(2));
}
BENCHMARK(BM_WarmExecute_SolidInvertOutput)
    ->ArgNames({"size", "high", "forResults"})
    ->Args({512, 0, 0})
    ->Args({512, 1, 0})
    ->Args({2048, 0, 0})
    ->Args({2048, 0, 1})
    ->Unit(benchmark::kMicrosecond);

const bool kRegistered = [] {
  for (const KNodeKind& kind : KNodeLibrary::Entries()) {
    const std::string name(kind.descriptor->title);
    std::string compact;
    for (char c : name)
      if (c != ' ') compact += c;
    benchmark::RegisterBenchmark(("BM_" + compact + "_VsBareGL").c_str(),
                                 [&kind](benchmark::State& state) { KindVersusBareGl(state, kind); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  return true;
}();

}  // namespace
