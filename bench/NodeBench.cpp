// What a node's draw costs through the drawing kit and a material, against the same draw issued
// with bare GL in the same process; and what a warm execution of a small graph creates.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <array>
#include <chrono>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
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
#include "nodes/noise/KPerlinNoiseNode.h"
#include "nodes/outputs/KOutputNode.h"
#include "nodes/sources/KSolidColorNode.h"
#include "nodes/tone/KInvertNode.h"
#include "nodes/transform/KTransform2dNode.h"
#include "rendering/KDrawing.h"

namespace {

using namespace Quorvel::Kiln;
using Engine::RenderTexture;
using Engine::RenderTextureFormat;

using Uniform = std::variant<float, Engine::Color, Engine::Matrix4x4>;

/// One node's draw as the comparison issues it: a pass of its shader with its keywords and the
/// properties the node sets, over the whole target with the texture coordinates the node gives
/// the quad's corners. "_MainTex", where the shader has it, samples a texture the size of the
/// target.
struct DrawCase {
  // Held as a bare pointer, so the name must outlive the case; the cases here use string literals.
  const char* shader;
  int pass = 0;
  std::vector<std::string> keywords;
  // The type held in the variant picks the setter on both sides: a float goes to SetFloat and
  // glUniform1f, a colour to SetColor and glUniform4f, a matrix to SetMatrix and
  // glUniformMatrix4fv. A new alternative needs a branch in both places.
  std::vector<std::pair<std::string, Uniform>> uniforms;
  // Entry i belongs to corner i of KDrawing::fullRectUvPoints, so a replacement must list its
  // corners in the same order.
  std::array<Engine::Vector2, 4> uvs = KDrawing::fullRectUvPoints;
};

const DrawCase kSolidColor{
    "Hidden/Kiln/SolidColor", 0, {}, {{"_Color", Engine::Color(0.2f, 0.4f, 0.6f, 0.8f)}}};
const DrawCase kOutput{"Hidden/Kiln/Output", 0, {}, {}};

// Makes the picture that both sides sample: the material binds this texture, and BareGlDraw
// uploads a copy of its bytes.
std::shared_ptr<Engine::Texture2D> InputTexture(int size) {
  auto texture = std::make_shared<Engine::Texture2D>(size, size, Engine::TextureFormat::RGBA32, false, true);
  // The steps write a sparse grid and leave the texels between as the constructor made them. Red
  // repeats every 256 columns, so x = 300 gives 44 / 255, about 0.17, and stays within 0 to 1 at
  // any size.
  for (int y = 0; y < size; y += 7)
    for (int x = 0; x < size; x += 5)
      texture->SetPixel(x, y, Engine::Color(x % 256 / 255.0f, 0.5f, 0.25f, 1));
  texture->Apply();
  return texture;
}

using KilnBench::Compile;
using KilnBench::SavedGlState;

/// The same program, target, quad and texture made directly with GL: a static vertex buffer, one
/// framebuffer, uniforms located once.
class BareGlDraw {
 public:
  // Needs a current GL context and builds every object that Run uses, so that a timed draw sets
  // state and issues the draw but creates nothing.
  BareGlDraw(const DrawCase& draw, int size, const Engine::Texture2D& input) : draw_(draw), size_(size) {
    SavedGlState saved;
    const Engine::ShaderSource& source = Engine::Shader::Find(draw.shader)->Source();
    std::vector<std::uint8_t> texels(input.Pixels8().begin(), input.Pixels8().end());

    program = glCreateProgram();
    // The stage texts are asked for with the same pass and keywords that the material gets, so
    // both sides run the same variant. The first argument selects the stage: false for vertex,
    // true for fragment.
    vs = Compile(GL_VERTEX_SHADER, source.StageText(false, draw.pass, draw.keywords));
    fs = Compile(GL_FRAGMENT_SHADER, source.StageText(true, draw.pass, draw.keywords));
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    mvp = glGetUniformLocation(program, "u_MatrixMVP");
    mainTex = glGetUniformLocation(program, "_MainTex");
    // Kept parallel to draw.uniforms, which Run relies on when it pairs locations[i] with value i.
    // A uniform the linker dropped yields -1, and GL ignores a set to that location, so no entry
    // has to be skipped.
    for (const auto& [name, value] : draw.uniforms)
      locations.push_back(glGetUniformLocation(program, name.c_str()));

    glGenTextures(1, &colorTexture);
    glBindTexture(GL_TEXTURE_2D, colorTexture);
    // Storage alone, without data, because the quad covers every pixel. No filter is set either:
    // the texture is an attachment and is not sampled. RGBA8 matches the ARGB32 target of the
    // other side.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenTextures(1, &inputTexture);
    glBindTexture(GL_TEXTURE_2D, inputTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // The default minifying filter expects mipmaps, and with level 0 alone the texture would be
    // incomplete and would not sample properly. Linear filtering and clamping also have to agree
    // with what the engine's texture uses, or the pixel check fails.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture, 0);

    // Two triangles of the unit square: position xyz, texture coordinate xyzw.
    std::vector<float> vertices;
    // Corners 0-1-2 and 0-2-3 share the diagonal from 0 to 2. Six vertices of seven floats make 42
    // floats, or 168 bytes.
    for (int corner : {0, 1, 2, 0, 2, 3}) {
      const Engine::Vector2 position = KDrawing::fullRectUvPoints[corner], uv = draw.uvs[corner];
      for (float v : {position.x, position.y, 0.0f, uv.x, uv.y, 0.0f, 1.0f}) vertices.push_back(v);
    }
    // The vertex array is bound before the attributes are described, because it is what records
    // them along with their buffer. Run then needs a single bind to bring the whole layout back.
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    // The texture coordinate starts after the three position floats, 12 bytes into each 28-byte
    // vertex.
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float),
                          reinterpret_cast<void*>(3 * sizeof(float)));
  }

  ~BareGlDraw() {
    glDeleteBuffers(1, &buffer);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &colorTexture);
    glDeleteTextures(1, &inputTexture);
    // Deleting the program first detaches its shaders, so the two deletes after it can free them
    // at once.
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
  }

  /// The first channel of every pixel of the target, bottom row first.
  std::vector<float> Red() const {
    SavedGlState saved;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // Widened before multiplying, so the product is formed in size_t. A target of 64 needs 16384
    // floats here, of which 4096 are returned.
    std::vector<float> pixels(static_cast<std::size_t>(size_) * size_ * 4);
    glReadPixels(0, 0, size_, size_, GL_RGBA, GL_FLOAT, pixels.data());
    std::vector<float> red;
    for (std::size_t i = 0; i < pixels.size(); i += 4) red.push_back(pixels[i]);
    return red;
  }

  /// One draw; the engine's GL state is saved and put back around it.
  void Run() const {
    SavedGlState saved;
    // With these tests and blending off, the shader's output replaces what the target held, so
    // repeated runs give the same pixels whatever state the engine left behind.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, size_, size_);
    glUseProgram(program);
    // The projection takes the unit square to the whole viewport: 0 becomes -1 and 1 becomes 1.
    // The quad's z of 0 lies between the planes at -1 and 100, so it is not clipped.
    glUniformMatrix4fv(mvp, 1, GL_FALSE, glm::value_ptr(ortho_));
    for (std::size_t i = 0; i < locations.size(); ++i) {
      const Uniform& value = draw_.uniforms[i].second;
      // A variant holds one alternative at a time, so exactly one of these three branches sets the
      // uniform.
      if (const auto* f = std::get_if<float>(&value)) glUniform1f(locations[i], *f);
      if (const auto* c = std::get_if<Engine::Color>(&value))
        glUniform4f(locations[i], c->r, c->g, c->b, c->a);
      if (const auto* m = std::get_if<Engine::Matrix4x4>(&value))
        glUniformMatrix4fv(locations[i], 1, GL_FALSE, glm::value_ptr(*m));
    }
    // The location is -1 when the shader does not sample "_MainTex", and the bind is then left out
    // of the bare draw's cost.
    if (mainTex >= 0) {
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, inputTexture);
      glUniform1i(mainTex, 0);
    }
    glBindVertexArray(vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 6);
  }

 private:
  // A reference, so the case must outlive this object. A temporary passed to KDrawingVersusBareGl
  // qualifies, because it lives until that call returns.
  const DrawCase& draw_;
  int size_;
  glm::mat4 ortho_ = glm::ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
  GLuint program = 0, vs = 0, fs = 0;
  GLint mvp = -1, mainTex = -1;
  std::vector<GLint> locations;
  GLuint colorTexture = 0, inputTexture = 0, framebuffer = 0, vertexArray = 0, buffer = 0;
};

/// The node's draw through `KDrawing` and a material, and the bare draw, alternating within each
/// iteration so that the load of the machine weighs on both alike. Each is finished before the
/// other starts; the counters give the mean of each and their ratio.
void KDrawingVersusBareGl(benchmark::State& state, const DrawCase& draw) {
  using Clock = std::chrono::steady_clock;
  const int size = static_cast<int>(state.range(0));
  // Comes before the textures, the material and BareGlDraw, which all need a current context.
  Engine::GpuDevice::EnsureContext();
  auto input = InputTexture(size);
  auto target = std::make_shared<RenderTexture>(size, size, 0, RenderTextureFormat::ARGB32,
                                                Engine::RenderTextureReadWrite::Linear);
  auto material = std::make_shared<Engine::Material>(Engine::Shader::Find(draw.shader));
  // Set for every case, whether or not its shader samples it.
  material->SetTexture("_MainTex", input);
  for (const std::string& keyword : draw.keywords) material->EnableKeyword(keyword);
  for (const auto& [name, value] : draw.uniforms) {
    if (const auto* f = std::get_if<float>(&value)) material->SetFloat(name, *f);
    if (const auto* c = std::get_if<Engine::Color>(&value)) material->SetColor(name, *c);
    if (const auto* m = std::get_if<Engine::Matrix4x4>(&value)) material->SetMatrix(name, *m);
  }
  BareGlDraw bare(draw, size, *input);
  auto drawKDrawing = [&] {
    KDrawing::DrawQuad(target, KDrawing::fullRectUvPoints, draw.uvs, *material, draw.pass);
    // Waits for the GPU inside the timed span. Without it the clock would measure the submission
    // of commands, and unfinished work would run into the other side's time.
    Engine::GL::Finish();
  };
  auto drawBare = [&] {
    bare.Run();
    glFinish();
  };
  drawKDrawing();  // compiles and uploads outside the timing
  drawBare();
  // Both must have drawn the same pixels, or the comparison means nothing.
  {
    auto pixels =
        std::make_shared<Engine::Texture2D>(size, size, Engine::TextureFormat::RGBAFloat, false, true);
    KDrawing::CopyFromRT(*pixels, target);
    const std::vector<float> bareRed = bare.Red();
    // Compares the red channel, which sits at every fourth float on the KDrawing side and is
    // already packed on the bare side. One 8-bit step is 1 / 255, about 0.004, far above the
    // tolerance, so a difference of a single step stops the benchmark.
    for (int i = 0; i < size * size; ++i) {
      if (std::abs(pixels->PixelsFloat()[static_cast<std::size_t>(i) * 4] -
                   bareRed[static_cast<std::size_t>(i)]) > 1e-6f) {
        state.SkipWithError("the bare GL draw differs from the KDrawing draw");
        return;
      }
    }
  }

  double kdrawing = 0, bareGl = 0;
  bool kdrawingFirst = true;
  // Each iteration draws once each way and then swaps the order, so neither side always runs on
  // what the other left in the caches. The framework's own time column therefore covers both
  // draws.
  for (auto _ : state) {
    const auto t0 = Clock::now();
    kdrawingFirst ? drawKDrawing() : drawBare();
    const auto t1 = Clock::now();
    kdrawingFirst ? drawBare() : drawKDrawing();
    const auto t2 = Clock::now();
    const double first = std::chrono::duration<double, std::micro>(t1 - t0).count();
    const double second = std::chrono::duration<double, std::micro>(t2 - t1).count();
    // The first span belongs to whichever side led. With spans of 30 and 20, an iteration led by
    // KDrawing adds 30 to kdrawing and 20 to bareGl; the next one adds them the other way round.
    kdrawing += kdrawingFirst ? first : second;
    bareGl += kdrawingFirst ? second : first;
    kdrawingFirst = !kdrawingFirst;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["KDrawing_us"] = kdrawing / n;
  state.counters["bareGL_us"] = bareGl / n;
  // Taken from the totals, since the iteration count cancels out. Above 1 means that the drawing
  // kit costs more than bare GL.
  state.counters["ratio"] = kdrawing / bareGl;
}

void BM_SolidColor_KDrawingVsBareGL(benchmark::State& state) { KDrawingVersusBareGl(state, kSolidColor); }
void BM_Output_KDrawingVsBareGL(benchmark::State& state) { KDrawingVersusBareGl(state, kOutput); }
// The argument is the side of the square target in pixels. The unit affects the framework's own
// time column; the counters are in microseconds already.
BENCHMARK(BM_SolidColor_KDrawingVsBareGL)->Arg(64)->Arg(512)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Output_KDrawingVsBareGL)->Arg(64)->Arg(512)->Arg(2048)->Unit(benchmark::kMicrosecond);

// The noises and Transform 2D, set as their nodes set them.
DrawCase PerlinCase(int pass) {
  // The pass chooses the noise: 0 for Perlin, 1 for billow and 2 for ridged, all with the same
  // scale, seed and variant matrix.
  return {"Hidden/Kiln/PerlinNoise",
          pass,
          {},
          {{"_Scale", 5.0f}, {"_Seed", 1.0f}, {"_VariantMatrix", KPerlinNoiseNode::VariantMatrix(0.3f)}}};
}
void BM_PerlinNoise_KDrawingVsBareGL(benchmark::State& state) { KDrawingVersusBareGl(state, PerlinCase(0)); }
void BM_BillowNoise_KDrawingVsBareGL(benchmark::State& state) { KDrawingVersusBareGl(state, PerlinCase(1)); }
void BM_RidgedNoise_KDrawingVsBareGL(benchmark::State& state) { KDrawingVersusBareGl(state, PerlinCase(2)); }
void BM_ValueNoise_KDrawingVsBareGL(benchmark::State& state) {
  KDrawingVersusBareGl(state, {"Hidden/Kiln/ValueNoise", 0, {}, {{"_Scale", 5.0f}, {"_Seed", 1.0f}}});
}
void BM_Transform2D_KDrawingVsBareGL(benchmark::State& state) {
  // This node is never put in a graph; it turns offset, rotation and scale into the matrix that
  // both draws are given.
  KTransform2dNode node;
  node.SetOffset(KVector2Parameter({12.5f, -30}));
  node.SetRotation(KFloatParameter(30));
  node.SetScale(KVector2Parameter({80, 120}));
  KDrawingVersusBareGl(state, {"Hidden/Kiln/Transform2D",
                               0,
                               {"TILE_X", "TILE_Y"},
                               {{"_TransformMatrix", node.TransformMatrix()},
                                {"_BackgroundColor", Engine::Color(0.2f, 0.4f, 0.6f, 1)}},
                               KTransform2dNode::KConst::UVS});
}
BENCHMARK(BM_PerlinNoise_KDrawingVsBareGL)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BillowNoise_KDrawingVsBareGL)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RidgedNoise_KDrawingVsBareGL)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ValueNoise_KDrawingVsBareGL)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Transform2D_KDrawingVsBareGL)->Arg(2048)->Unit(benchmark::kMicrosecond);

/// Solid Color into Invert into Output, executed once before timing: every later execution finds
/// its targets in the pool and its programs compiled.
void BM_WarmExecute_SolidInvertOutput(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  KGraph graph;
  // The first benchmark argument is the resolution and the second, 0 or 1, switches high
  // precision, so {512, 1} runs 512 x 512 in high precision.
  graph.SetBaseResolution({size, size});
  graph.SetUseHighPrecision(state.range(1) != 0);
  auto solid = std::make_shared<KSolidColorNode>();
  auto invert = std::make_shared<KInvertNode>();
  auto output = std::make_shared<KOutputNode>();
  for (const auto& node :
       {std::shared_ptr<KAbstractTextureNode>(solid), std::shared_ptr<KAbstractTextureNode>(invert),
        std::shared_ptr<KAbstractTextureNode>(output)})
    graph.GraphData()->AddNode(node);
  // Solid Color gives its result on slot 0. Invert takes its input on slot 0 and gives its result
  // on slot 1, hence the 1 in the second edge.
  graph.GraphData()->AddEdge(std::make_shared<KEdge>(KSlotReference::Create(solid->GUID(), 0),
                                                     KSlotReference::Create(invert->GUID(), 0)));
  graph.GraphData()->AddEdge(std::make_shared<KEdge>(KSlotReference::Create(invert->GUID(), 1),
                                                     KSlotReference::Create(output->GUID(), 0)));
  graph.Execute();
  Engine::GL::Finish();
  Engine::EndOfFrame();
  // Read after the warm-up frame has ended, so that what the frame's end releases is not part of
  // the baseline.
  const int textures = Engine::Texture::LiveGpuTextureCount();
  const int programs = Engine::Shader::CompiledProgramCount();
  for (auto _ : state) {
    graph.Execute();
    Engine::GL::Finish();
    Engine::EndOfFrame();
  }
  // The difference over the whole run, not per iteration. Zero means that as many textures are
  // live as after the warm-up, however many iterations ran.
  state.counters["textures created"] = Engine::Texture::LiveGpuTextureCount() - textures;
  state.counters["programs compiled"] = Engine::Shader::CompiledProgramCount() - programs;
  // Follows the counters, because textures released here would lower the live count.
  graph.CleanUp();
  Engine::EndOfFrame();
}
BENCHMARK(BM_WarmExecute_SolidInvertOutput)
    ->Args({512, 0})
    ->Args({512, 1})
    ->Args({2048, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
