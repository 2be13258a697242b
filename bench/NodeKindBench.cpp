// A node kind's execution against the bare GL draw of its own fragment shader: the node runs in a
// graph through `ExecuteAt` (its inputs pooled and clean), the bare draw replays the node's last
// draw with GL alone: the same program variant, the uniforms its material set, copies of the
// textures it sampled, the same vertices, into a target of the same format. Both must draw the
// same pixels before anything is timed.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BareGl.h"
#include "engine/Object.h"
#include "engine/gpu/GL.h"
#include "engine/gpu/GpuDevice.h"
#include "engine/gpu/Material.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Shader.h"
#include "engine/gpu/Texture2D.h"
#include "graph/KEdge.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "nodes/KShaderNode.h"
#include "nodes/effects/KEmbossNode.h"
#include "nodes/effects/KNormalNode.h"
#include "nodes/effects/KWarpNode.h"
#include "nodes/maps/KGradientMapDynamicNode.h"
#include "nodes/maps/KGradientMapNode.h"
#include "nodes/polar/KCartesianToPolarNode.h"
#include "nodes/polar/KPolarToCartesianNode.h"
#include "nodes/sources/KLoadTextureNode.h"
#include "nodes/transform/KCropNode.h"
#include "nodes/transform/KMirrorNode.h"
#include "nodes/transform/KQuadTransformNode.h"
#include "nodes/transform/KSkewNode.h"
#include "rendering/KDrawing.h"

namespace {

using namespace Quorvel::Kiln;
using Engine::RenderTexture;
using Engine::RenderTextureFormat;
using Engine::Vector2;
using KilnBench::Compile;
using KilnBench::SavedGlState;

using NodePtr = std::shared_ptr<KAbstractTextureNode>;

/// The graph around one node of a kind: sources feed its inputs, and `node` is the one timed.
struct KindGraph {
  KGraph graph;
  // Set by Node and read by Link, so a kind must create its node before it links anything. Source
  // leaves it alone, which lets sources be added before the node.
  NodePtr node;

  /// A Load Texture node holding a `size` x `size` picture; `salt` varies it.
  std::shared_ptr<KLoadTextureNode> Source(int size, int salt) {
    auto texture =
        std::make_shared<Engine::Texture2D>(size, size, Engine::TextureFormat::RGBA32, false, true);
    auto pixels = texture->Pixels8();
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        // Four bytes per texel, rows from y = 0 up: at size 2048, x = 2 and y = 1 give (2048 + 2)
        // * 4 = 8200.
        const std::size_t i = (static_cast<std::size_t>(y) * size + x) * 4;
        const float u = static_cast<float>(x) / size, v = static_cast<float>(y) / size;
        // The sine is scaled to 0 to 255, so the cast cannot overflow. Red has three waves across
        // and `salt` waves up; green has two up and `salt` across. At the origin red is 127 and
        // green 255.
        pixels[i] = static_cast<std::uint8_t>(127.5f + 127.5f * std::sin(6.2831853f * (3 * u + salt * v)));
        pixels[i + 1] =
            static_cast<std::uint8_t>(127.5f + 127.5f * std::cos(6.2831853f * (2 * v + salt * u)));
        // Wraps at 256, which gives hard edges beside the smooth waves: x = 30, y = 20 and salt 1
        // sum to 320 and store 64.
        pixels[i + 2] = static_cast<std::uint8_t>((x * 7 + y * 3 + salt * 50) & 255);
        pixels[i + 3] = 255;
      }
    texture->Apply();
    auto load = std::make_shared<KLoadTextureNode>();
    load->SetCustomTexture(texture);
    graph.GraphData()->AddNode(load);
    return load;
  }
  template <class T>
  std::shared_ptr<T> Node() {
    // Returns the concrete type so that the caller can reach the kind's own setters and slots; the
    // graph receives the same node.
    auto n = std::make_shared<T>();
    graph.GraphData()->AddNode(n);
    node = n;
    return n;
  }
  // Connects slot 0 of `from`, the output of a Load Texture node, to the given input of `node`.
  // Calling it before Node would dereference null.
  void Link(const KAbstractTextureNode& from, const KSlot& in) {
    graph.GraphData()->AddEdge(std::make_shared<KEdge>(KSlotReference::Create(from.GUID(), 0),
                                                       KSlotReference::Create(node->GUID(), in.Id())));
  }
};

/// How a kind draws: the pass and the triangles (position, texture coordinate) of its draw, and
/// whether it paints its background first.
struct DrawShape {
  int pass = 0;
  // Three entries make a triangle, and uvs[i] goes with corners[i], so the two lists must have
  // equal length. The default is the unit square, split along the diagonal from (0, 0) to (1, 1).
  std::vector<Vector2> corners = {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}};
  std::vector<Vector2> uvs = {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}};
  bool clearsFirst = false;
  // Read when clearsFirst is set.
  Engine::Color clearColor;
};

struct KindCase {
  // Must create the timed node through KindGraph::Node and link its inputs. It runs once per
  // benchmark run, after the graph has its resolution.
  std::function<void(KindGraph&, int size)> build;
  // Has to describe what the node really draws with the settings made in `build`. A mismatch shows
  // up in the pixel check, which then skips the benchmark.
  DrawShape shape;
};

/// The whole target, texture coordinates equal to positions, pass 0.
DrawShape Full() { return DrawShape(); }
DrawShape Pass(int pass) {
  DrawShape shape;
  shape.pass = pass;
  return shape;
}
/// Texture coordinates from -1 to 1 over the target.
DrawShape Centred() {
  DrawShape shape;
  shape.uvs = {{-1, -1}, {-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}};
  return shape;
}
/// The target painted with `color` first.
DrawShape ClearedFirst(Engine::Color color) {
  DrawShape shape;
  shape.clearsFirst = true;
  shape.clearColor = color;
  return shape;
}

const std::map<std::string, KindCase>& Cases() {
  // Built on the first call and kept until the program ends, so the reference taken by
  // KindVersusBareGl stays valid. The map's order is also the order of registration.
  static const std::map<std::string, KindCase> cases = {
      {"Crop",
       {[](KindGraph& g, int size) {
          auto source = g.Source(size, 1);
          auto n = g.Node<KCropNode>();
          n->SetRectRotation(KFloatParameter(30));
          n->SetRectSize(KVector2Parameter({60, 40}));
          g.Link(*source, *n->inputSlot);
        },
        Full()}},
      {"Mirror",
       {[](KindGraph& g, int size) {
          auto source = g.Source(size, 1);
          auto n = g.Node<KMirrorNode>();
          n->SetMirrorY(KBoolParameter(true));
          n->SetFlipX(KBoolParameter(true));
          g.Link(*source, *n->inputSlot);
        },
        Full()}},
      {"Skew",
       {[](KindGraph& g, int size) {
          auto source = g.Source(size, 1);
          auto n = g.Node<KSkewNode>();
          n->SetSkewAmount(KFloatParameter(0.3f));
          g.Link(*source, *n->inputSlot);
        },
        Centred()}},
      {"QuadTransform",
       {[](KindGraph& g, int size) {
          auto source = g.Source(size, 1);
          // Keeps the node's default quad. The shape paints black first because the replay has to
          // repeat the node's background as well as its draw.
          auto n = g.Node<KQuadTransformNode>();
          g.Link(*source, *n->inputSlot);
        },
        ClearedFirst(Engine::Color::Black())}},
      {"GradientMap",
       {[](KindGraph& g, int size) {
          auto source = g.Source(size, 1);
          auto n = g.Node<KGradientMapNode>();
          Engine::Gradient gradient;
          // Colour keys sit at 0, 0.6 and 1; the two alpha keys hold 1 at both ends, so the ramp
          // is opaque throughout.
          gradient.SetKeys({{Engine::Color(0.1f, 0.2f, 0.6f, 1), 0},
                            {Engine::Color(0.9f, 0.8f, 0.3f, 1), 0.6f},
                            {Engine::Color(1, 1, 1, 1), 1}},
                           {{1, 0}, {1, 1}});
          n->SetGradient(KGradientParameter(gradient));
          g.Link(*source, *n->inputSlot);
        },
        Full()}},
      {"GradientMapDynamic",
       {[](KindGraph& g, int size) {
          auto main = g.Source(size, 1);
          auto gradient = g.Source(size, 2);
          auto n = g.Node<KGradientMapDynamicNode>();
          // The vertical axis goes with pass 1 in the shape below; change one and the other has to
          // follow.
          n->SetAxis(KAxisParameter(KAxis::Vertical));
          n->SetSlice(KFloatParameter(0.4f));
          g.Link(*main, *n->mainTextureSlot);
          g.Link(*gradient, *n->gradientSlot);
        },
        Pass(1)}},
      {"Emboss",
       {[](KindGraph& g, int size) {
          auto main = g.Source(size, 1);
          // A different salt gives the height map another picture than the main texture.
          auto height = g.Source(size, 2);
          auto n = g.Node<KEmbossNode>();
          n->SetLightAngle(KFloatParameter(30));
          n->SetIntensity(KFloatParameter(0.3f));
          g.Link(*main, *n->mainTextureSlot);
          g.Link(*height, *n->heightMapSlot);
        },
        Full()}},
      {"Normal",
       {[](KindGraph& g, int size) {
          auto height = g.Source(size, 2);
          auto n = g.Node<KNormalNode>();
          n->SetStrength(KFloatParameter(0.5f));
          g.Link(*height, *n->inputSlot);
        },
        Full()}},
      {"Warp",
       {[](KindGraph& g, int size) {
          auto main = g.Source(size, 1);
          auto vectors = g.Source(size, 2);
          auto n = g.Node<KWarpNode>();
          n->SetIntensity(KFloatParameter(0.2f));
          g.Link(*main, *n->mainTextureSlot);
          g.Link(*vectors, *n->vectorMapSlot);
        },
        Full()}},
      {"CartesianToPolar",
       {[](KindGraph& g, int size) {
          auto source = g.Source(size, 1);
          // The argument is evaluated before Link's body runs, so Node has already set `node` when
          // Link reads it. The graph shares ownership, so the slot's node does not die with the
          // temporary pointer.
          g.Link(*source, *g.Node<KCartesianToPolarNode>()->inputSlot);
        },
        Full()}},
      {"PolarToCartesian",
       {[](KindGraph& g, int size) {
          auto source = g.Source(size, 1);
          g.Link(*source, *g.Node<KPolarToCartesianNode>()->inputSlot);
        },
        Full()}},
  };
  return cases;
}

// Gives both the replay's target and its input copies the storage precision of the originals;
// another precision would round differently and fail the pixel check.
GLint GlInternalFormat(const Engine::Texture& texture) {
  if (auto* rt = dynamic_cast<const RenderTexture*>(&texture)) {
    switch (rt->Format()) {
      case RenderTextureFormat::ARGBFloat:
        return GL_RGBA32F;
      case RenderTextureFormat::RFloat:
        return GL_R32F;
      case RenderTextureFormat::R8:
        return GL_R8;
      case RenderTextureFormat::R16:
        return GL_R16;
      case RenderTextureFormat::ARGB32:
        break;
    }
    // Reached by ARGB32, and by any format added later without a case of its own.
    return GL_RGBA8;
  }
  // What is not a render texture is taken to be a Texture2D, and the cast does not check it.
  return static_cast<const Engine::Texture2D&>(texture).IsFloat() ? GL_RGBA32F : GL_RGBA8;
}

GLint GlWrap(Engine::TextureWrapMode mode) {
  switch (mode) {
    case Engine::TextureWrapMode::Repeat:
      return GL_REPEAT;
    case Engine::TextureWrapMode::Mirror:
      return GL_MIRRORED_REPEAT;
    default:
      return GL_CLAMP_TO_EDGE;
  }
}

/// The texels of a texture as floats, bottom row first.
std::vector<float> TexelsOf(const std::shared_ptr<Engine::Texture>& texture) {
  auto copy = std::make_shared<Engine::Texture2D>(texture->Width(), texture->Height(),
                                                  Engine::TextureFormat::RGBAFloat, false, true);
  if (auto rt = std::dynamic_pointer_cast<RenderTexture>(texture)) {
    KDrawing::CopyFromRT(*copy, rt);
  } else {
    copy->SetPixels(std::static_pointer_cast<Engine::Texture2D>(texture)->GetPixels());
  }
  return {copy->PixelsFloat().begin(), copy->PixelsFloat().end()};
}

/// The node's last draw made again with GL alone.
class BareReplay {
 public:
  // Must be constructed after the node has executed, because it reads keywords, uniforms and
  // textures from the material as that draw left them. The target must be square, since its width
  // serves for both sides.
  BareReplay(const KShaderNode& node, const std::shared_ptr<RenderTexture>& target, const DrawShape& shape)
      : size_(target->Width()), shape_(shape) {
    SavedGlState saved;
    const Engine::Material& material = *node.GetMaterial();
    std::vector<std::string> keywords;
    // A material may carry keywords that its shader does not declare; those are left out, and the
    // rest select the variant.
    for (const std::string& k : material.ShaderKeywords())
      if (std::ranges::find(material.Shader()->Keywords(), k) != material.Shader()->Keywords().end())
        keywords.push_back(k);
    const Engine::ShaderSource& source = material.Shader()->Source();
    program_ = glCreateProgram();
    vs_ = Compile(GL_VERTEX_SHADER, source.StageText(false, shape.pass, keywords));
    fs_ = Compile(GL_FRAGMENT_SHADER, source.StageText(true, shape.pass, keywords));
    glAttachShader(program_, vs_);
    glAttachShader(program_, fs_);
    glLinkProgram(program_);
    // glUniform calls write to the program in use, so it is bound before the loop. The values then
    // stay in the program object, and Run does not set them again.
    glUseProgram(program_);

    // Every uniform the program uses, from the material as the engine would set it.
    GLint count = 0;
    // Lists what the linker kept. A property that the material holds but this variant does not use
    // never appears and costs nothing.
    glGetProgramiv(program_, GL_ACTIVE_UNIFORMS, &count);
    std::map<std::string, std::shared_ptr<Engine::Texture>> samplers;
    std::vector<std::pair<GLint, std::string>> vectors;
    for (GLint i = 0; i < count; ++i) {
      char name[128];
      GLint elements = 0;
      GLenum type = 0;
      glGetActiveUniform(program_, static_cast<GLuint>(i), sizeof name, nullptr, &elements, &type, name);
      const GLint location = glGetUniformLocation(program_, name);
      const std::string n(name);
      if (n == "u_MatrixMVP") {
        // Set aside for Run, which supplies its own projection in place of a value from the
        // material.
        mvp_ = location;
      } else if (type == GL_SAMPLER_2D) {
        // Samplers take units in the order they are found: the first gets 0, the second 1. Run
        // binds textures_[unit] to the same number, so the two must stay in step.
        const GLint unit = static_cast<GLint>(textures_.size());
        auto texture = material.GetTexture(n);
        if (!texture) throw std::runtime_error("the bench binds every input: " + n);
        textures_.push_back(Upload(texture));
        glUniform1i(location, unit);
        samplers[n] = texture;
      } else if (type == GL_FLOAT_MAT4) {
        glUniformMatrix4fv(location, 1, GL_FALSE, glm::value_ptr(material.GetMatrix(n)));
      } else if (type == GL_FLOAT_VEC4) {
        // Set from the material at first, then remembered, because it may turn out to be a texel
        // size.
        vectors.push_back({location, n});
        const Engine::Vector4 v = material.GetVector(n);
        glUniform4f(location, v.x, v.y, v.z, v.w);
      } else if (type == GL_FLOAT) {
        glUniform1f(location, material.GetFloat(n));
      } else if (type == GL_INT) {
        glUniform1i(location, material.GetInt(n));
      } else {
        // Stops instead of leaving the uniform at its default, which could make the replay draw
        // something else.
        throw std::runtime_error("a uniform type the replay does not know: " + n);
      }
    }
    // "_X_TexelSize" is filled from the texture bound to "_X".
    for (const auto& [location, name] : vectors) {
      const auto suffix = name.rfind("_TexelSize");
      if (suffix == std::string::npos || !samplers.count(name.substr(0, suffix))) continue;
      const auto& t = samplers[name.substr(0, suffix)];
      glUniform4f(location, 1.0f / t->Width(), 1.0f / t->Height(), static_cast<float>(t->Width()),
                  static_cast<float>(t->Height()));
    }

    glGenTextures(1, &colorTexture_);
    glBindTexture(GL_TEXTURE_2D, colorTexture_);
    // The internal format decides how results are stored. The format and type after it describe
    // client data, and none is passed.
    glTexImage2D(GL_TEXTURE_2D, 0, GlInternalFormat(*target), size_, size_, 0, GL_RGBA, GL_FLOAT, nullptr);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture_, 0);

    std::vector<float> vertices;
    // Seven floats per vertex: position with z = 0, then the texture coordinate with z = 0 and w =
    // 1. The attribute strides and offsets below depend on this layout.
    for (std::size_t i = 0; i < shape.corners.size(); ++i)
      vertices.insert(vertices.end(),
                      {shape.corners[i].x, shape.corners[i].y, 0, shape.uvs[i].x, shape.uvs[i].y, 0, 1});
    vertexCount_ = static_cast<GLsizei>(shape.corners.size());
    glGenVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float),
                          reinterpret_cast<void*>(3 * sizeof(float)));
  }

  ~BareReplay() {
    glDeleteBuffers(1, &buffer_);
    glDeleteVertexArrays(1, &vertexArray_);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &colorTexture_);
    // An empty list is fine: a count of 0 deletes nothing.
    glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    glDeleteProgram(program_);
    glDeleteShader(vs_);
    glDeleteShader(fs_);
  }

  void Run() const {
    SavedGlState saved;
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, size_, size_);
    // The clear is part of the timed work, as it is for the node, and comes before the draw, which
    // would otherwise be painted over.
    if (shape_.clearsFirst) {
      glClearColor(shape_.clearColor.r, shape_.clearColor.g, shape_.clearColor.b, shape_.clearColor.a);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    glUseProgram(program_);
    if (mvp_ >= 0) glUniformMatrix4fv(mvp_, 1, GL_FALSE, glm::value_ptr(ortho_));
    // Texture bindings belong to the context and not to the program, so unlike the uniforms they
    // have to be made again on every run.
    for (std::size_t unit = 0; unit < textures_.size(); ++unit) {
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
      glBindTexture(GL_TEXTURE_2D, textures_[unit]);
    }
    glBindVertexArray(vertexArray_);
    glDrawArrays(GL_TRIANGLES, 0, vertexCount_);
  }

  /// Every channel of every pixel, bottom row first.
  std::vector<float> Pixels() const {
    SavedGlState saved;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    std::vector<float> pixels(static_cast<std::size_t>(size_) * size_ * 4);
    // Four floats per pixel whatever the target's format; for a one-channel target GL fills green
    // and blue with 0 and alpha with 1.
    glReadPixels(0, 0, size_, size_, GL_RGBA, GL_FLOAT, pixels.data());
    return pixels;
  }

 private:
  /// A GL copy of `texture`: its texels, format, filter and wrap.
  static GLuint Upload(const std::shared_ptr<Engine::Texture>& texture) {
    const std::vector<float> texels = TexelsOf(texture);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Eight-bit texels survive the trip through floats: 127 becomes 127 / 255 and is stored as 127
    // again.
    glTexImage2D(GL_TEXTURE_2D, 0, GlInternalFormat(*texture), texture->Width(), texture->Height(), 0,
                 GL_RGBA, GL_FLOAT, texels.data());
    // Neither choice uses mipmaps, because only level 0 is uploaded and a mipmapped filter would
    // leave the texture incomplete.
    const GLint filter = texture->FilterMode() == Engine::FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GlWrap(texture->WrapMode()));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GlWrap(texture->WrapMode()));
    return name;
  }

  int size_;
  // A copy, so the replay does not depend on the caller's shape.
  DrawShape shape_;
  glm::mat4 ortho_ = glm::ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
  GLuint program_ = 0, vs_ = 0, fs_ = 0, colorTexture_ = 0, framebuffer_ = 0, vertexArray_ = 0, buffer_ = 0;
  GLint mvp_ = -1;
  GLsizei vertexCount_ = 0;
  std::vector<GLuint> textures_;
};

/// The node through `ExecuteAt` (and the end of the frame, which destroys what it made for one
/// execution) against its bare replay.
void KindVersusBareGl(benchmark::State& state, const std::string& kind) {
  const int size = static_cast<int>(state.range(0));
  Engine::GpuDevice::EnsureContext();
  // Throws for a name that is not in the table; the registration below takes its names from that
  // same table.
  const KindCase& c = Cases().at(kind);
  KindGraph g;
  // Set before the sources and the node are added, and equal to the size of the pictures, so the
  // inputs and the target have the same resolution.
  g.graph.SetBaseResolution({size, size});
  c.build(g, size);
  g.graph.Execute();  // sources drawn, programs compiled, outside the timing
  Engine::GL::Finish();
  auto target = g.graph.GetMainRT(g.node->GUID());
  // The cast is unchecked, so every kind in Cases must be a KShaderNode. The replay copies its
  // textures here, before the end of the frame can destroy what the execution made.
  BareReplay bare(static_cast<const KShaderNode&>(*g.node), target, c.shape);
  Engine::EndOfFrame();
  // Fills the replay's target for the check below and takes the first-draw cost out of the timing.
  bare.Run();
  glFinish();
  {
    auto node =
        std::make_shared<Engine::Texture2D>(size, size, Engine::TextureFormat::RGBAFloat, false, true);
    KDrawing::CopyFromRT(*node, target);
    const std::vector<float> replayed = bare.Pixels();
    // Goes through all four channels, so i counts floats and not pixels. The tolerance is far
    // below an 8-bit step of about 0.004.
    for (std::size_t i = 0; i < replayed.size(); ++i)
      if (std::abs(node->PixelsFloat()[i] - replayed[i]) > 1e-6f) {
        state.SkipWithError("the bare GL replay differs from the node's draw");
        return;
      }
  }
  // Runs the one node while its sources stay as the first Execute left them. Ending the frame
  // inside the span charges the node for releasing its temporary objects, and keeps them from
  // piling up over the iterations.
  auto runNode = [&] {
    g.graph.ExecuteAt(g.node->GUID());
    Engine::GL::Finish();
    Engine::EndOfFrame();
  };
  auto runBare = [&] {
    bare.Run();
    glFinish();
  };
  const auto [nodeTime, bareTime] = KilnBench::AlternateTimes(state, runNode, runBare);
  // The times come in microseconds, in the order the two functions were passed; 2500 is reported
  // as 2.5 ms.
  state.counters["node_ms"] = nodeTime / 1000;
  state.counters["bareGL_ms"] = bareTime / 1000;
  state.counters["ratio"] = nodeTime / bareTime;
  g.graph.CleanUp();
  Engine::EndOfFrame();
}

// Initialised before main, so the benchmarks are registered by the time main runs them. A new
// entry in Cases needs no further registration: "Crop" becomes "BM_Crop_NodeVsBareGL". The lambda
// captures `kind` by value and holds its own copy of the name when it is called later.
const bool kRegistered = [] {
  for (const auto& [kind, c] : Cases())
    benchmark::RegisterBenchmark(("BM_" + kind + "_NodeVsBareGL").c_str(),
                                 [kind](benchmark::State& state) { KindVersusBareGl(state, kind); })
        ->Arg(2048)
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
