/*
 * Holds back per-pixel full-quad draws so that the draw reading their target can take them in as
 * stages of one program. An incoming draw first forces out the waiting draws it samples in some
 * other way, then takes the ones it reads per pixel into its own tree, and last is either drawn at
 * once or left waiting under its target. NodeRan and Finish draw what no reader took. The multiset
 * of read textures gains entries when a draw starts to wait and loses them once the tree holding
 * that draw is drawn.
 */
#include "nodes/fusion/KPixelFusion.h"

#include "engine/gpu/Material.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Shader.h"
#include "graph/KAbstractTextureNode.h"
#include "rendering/KDrawing.h"

namespace Quorvel::Kiln {

namespace {

KPixelFusion* gActive = nullptr;
constexpr int kMaxStages = 24;
constexpr int kMaxSamplers = 16;
long long gJoinedStages = 0;

/// Each texture property of the shader, with the index of the body input it feeds (-1 for none).
std::vector<std::pair<int, int>> Samplers(const Engine::ShaderSource& source) {
  std::vector<std::pair<int, int>> samplers;
  for (const auto& property : source.properties) {
    if (property.type != Engine::ShaderPropertyDecl::Type::Texture) continue;
    int input = -1;
    for (std::size_t i = 0; i < source.pixelInputs.size(); ++i)
      if (source.pixelInputs[i].sampler == property.name) input = static_cast<int>(i);
    samplers.emplace_back(Engine::Shader::PropertyToID(property.name), input);
  }
  return samplers;
}

// A blending pass is refused because its result depends on what the target already holds, which a
// stage that only returns a colour does not have.
bool Joinable(const Engine::ShaderSource& source, int pass) {
  return !source.pixelInputs.empty() && pass >= 0 && pass < static_cast<int>(source.passes.size()) &&
         !source.passes[static_cast<std::size_t>(pass)].state.blend;
}

std::unique_ptr<KRunFusion> Make(KRunFusion::Deferrable deferrable) {
  return std::make_unique<KPixelFusion>(std::move(deferrable));
}

}  // namespace

// Instances nest: each remembers the one active before it and the destructor puts that back, so
// they must be destroyed in reverse order of creation.
KPixelFusion::KPixelFusion(Deferrable deferrable) : deferrable_(std::move(deferrable)), outer_(gActive) {
  gActive = this;
}

KPixelFusion::~KPixelFusion() { gActive = outer_; }

KPixelFusion* KPixelFusion::Active() { return gActive; }

void KPixelFusion::Install() { KRunFusion::Install(&Make); }

long long KPixelFusion::JoinedStages() { return gJoinedStages; }

void KPixelFusion::DrawFullQuad(const KAbstractTextureNode& node,
                                const std::shared_ptr<Engine::RenderTexture>& target,
                                const std::shared_ptr<Engine::Material>& material, int pass) {
  const Engine::ShaderSource& source = material->Shader()->Source();
  const bool joinable = Joinable(source, pass);
  auto draw = std::make_unique<Waiting>();
  draw->target = target;
  draw->material = material;
  draw->pass = pass;
  // Left empty for a draw that cannot join, which makes Draw take the plain path with the
  // material's own pass.
  draw->inputs.resize(joinable ? source.pixelInputs.size() : 0);
  const auto samplers = Samplers(source);
  // A waiting draw read some other way than at the same pixel must be drawn before this one reads it.
  for (const auto& [id, input] : samplers)
    if (const auto texture = material->GetTexture(id);
        texture && (!joinable || input < 0) && waiting_.contains(texture.get()))
      Draw(Take(texture.get()));
  // A program grows with its stages and samplers: past a few dozen a CPU driver's compile takes
  // longer than the passes it saves, and a GPU has a fixed number of texture units.
  draw->samplers = static_cast<int>(samplers.size());
  for (const auto& [id, input] : samplers) {
    if (input < 0 || !joinable) continue;
    const auto texture = material->GetTexture(id);
    if (!texture || !waiting_.contains(texture.get())) continue;
    std::unique_ptr<Waiting> feeding = Take(texture.get());
    // A fed input no longer needs its own sampler, hence the less 1: 3 samplers joined with a
    // feeder's 2 make 3 - 1 + 2 = 4. A feeder of 5 stages meeting 20 would make 25, over the
    // limit, so it is drawn now and read as a texture.
    if (draw->stages + feeding->stages > kMaxStages ||
        draw->samplers - 1 + feeding->samplers > kMaxSamplers) {
      Draw(std::move(feeding));
      continue;
    }
    draw->stages += feeding->stages;
    draw->samplers += feeding->samplers - 1;
    draw->inputs[static_cast<std::size_t>(input)] = std::move(feeding);
  }
  const auto reader = deferrable_.find(node.GUID());
  if (!joinable || reader == deferrable_.end()) return Draw(std::move(draw));
  draw->reader = reader->second;
  // Inputs fed by a stage are skipped, since their texture is not sampled; the feeder's own reads
  // stay registered from when it began to wait.
  for (const auto& [id, input] : samplers) {
    const auto texture = material->GetTexture(id);
    if (!texture || (input >= 0 && draw->inputs[static_cast<std::size_t>(input)])) continue;
    draw->reads.push_back(texture.get());
    reads_.insert(texture.get());
  }
  // The raw pointer is a usable key because the waiting draw itself shares ownership of the
  // target.
  waiting_[target.get()] = std::move(draw);
}

// The target must be waiting: the result of find is used without a check, so callers test contains
// or take the key from the map itself.
std::unique_ptr<KPixelFusion::Waiting> KPixelFusion::Take(const Engine::Texture* target) {
  auto found = waiting_.find(target);
  std::unique_ptr<Waiting> draw = std::move(found->second);
  waiting_.erase(found);
  return draw;
}

void KPixelFusion::Draw(std::unique_ptr<Waiting> draw) {
  const bool joined = std::ranges::any_of(draw->inputs, [](const auto& input) { return input != nullptr; });
  if (!joined) {
    KDrawing::DrawFullQuad(draw->target, *draw->material, draw->pass);
  } else {
    std::vector<KFusedProgram::Stage> stages;
    Flatten(*draw, stages);
    KDrawing::DrawFullQuad(draw->target, KFusedProgram::Prepare(stages), 0);
    // Counts whole programs only: a tree of three bodies adds 3, a draw without feeders adds
    // nothing.
    gJoinedStages += static_cast<long long>(stages.size());
  }
  Forget(*draw);
}

// Lists feeders before their reader. Each call appends its own stage last, so right after the
// recursion the feeder's index is size - 1. With feeders A and B the list is A (0), B (1), then
// the reader with inputs {0, 1}, which ends up last as KFusedProgram expects.
void KPixelFusion::Flatten(Waiting& draw, std::vector<KFusedProgram::Stage>& stages) {
  KFusedProgram::Stage stage{draw.material, draw.pass, draw.target->Format(), {}};
  for (auto& input : draw.inputs) {
    if (input) Flatten(*input, stages);
    stage.inputs.push_back(input ? static_cast<int>(stages.size()) - 1 : -1);
  }
  stages.push_back(std::move(stage));
}

void KPixelFusion::Forget(Waiting& draw) {
  // Erases one entry through its iterator; erasing by key would also drop the entries of other
  // waiting draws that read the same texture.
  for (const Engine::Texture* texture : draw.reads) reads_.erase(reads_.find(texture));
  for (auto& input : draw.inputs)
    if (input) Forget(*input);
}

void KPixelFusion::NodeRan(const Engine::Guid& node) {
  // Targets are collected first because Take erases from the map, which would break the loop over
  // it.
  std::vector<const Engine::Texture*> left;
  for (const auto& [target, draw] : waiting_)
    if (draw->reader == node) left.push_back(target);
  for (const Engine::Texture* target : left) Draw(Take(target));
}

bool KPixelFusion::Reads(const Engine::Texture& texture) const { return reads_.contains(&texture); }

void KPixelFusion::Finish() {
  while (!waiting_.empty()) Draw(Take(waiting_.begin()->first));
}

}  // namespace Quorvel::Kiln
