#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "graph/KRunFusion.h"
#include "nodes/fusion/KFusedProgram.h"

namespace Engine {
class Material;
class RenderTexture;
}  // namespace Engine

namespace Quorvel::Kiln {

class KAbstractTextureNode;

/// The node library's `KRunFusion`: a per-pixel node whose draw may wait leaves it waiting, keyed
/// by its target; when its reader draws, the waiting draws its material samples per pixel become
/// stages of one program (`KFusedProgram`). Textures a waiting draw reads are kept from being
/// drawn into until it is drawn.
class KPixelFusion final : public KRunFusion {
 public:
  explicit KPixelFusion(Deferrable deferrable);
  ~KPixelFusion() override;
  KPixelFusion(const KPixelFusion&) = delete;
  KPixelFusion& operator=(const KPixelFusion&) = delete;

  /// The fusion of the run for results in progress, or null.
  static KPixelFusion* Active();
  /// Makes runs for results join per-pixel draws.
  static void Install();
  /// Stages drawn in joined programs so far in this process, for checks that a run joined what
  /// it may and nothing else.
  static long long JoinedStages();

  /// Draws `node`'s full quad with `material`'s `pass` into `target`, or leaves it waiting, or
  /// draws it as the last stage of the waiting draws it reads.
  void DrawFullQuad(const KAbstractTextureNode& node, const std::shared_ptr<Engine::RenderTexture>& target,
                    const std::shared_ptr<Engine::Material>& material, int pass);

  void NodeRan(const Engine::Guid& node) override;
  bool Reads(const Engine::Texture& texture) const override;
  void Finish() override;

 private:
  /// A draw that waits, with the waiting draws it reads per pixel (null where it reads its sampler).
  struct Waiting {
    Engine::Guid reader;
    std::shared_ptr<Engine::RenderTexture> target;
    std::shared_ptr<Engine::Material> material;
    int pass = 0;
    std::vector<std::unique_ptr<Waiting>> inputs;
    /// Textures its material binds, kept from being drawn into meanwhile.
    std::vector<const Engine::Texture*> reads;
    /// Bodies and samplers of the program drawing it with the draws it reads.
    int stages = 1;
    int samplers = 0;
  };

  std::unique_ptr<Waiting> Take(const Engine::Texture* target);
  void Draw(std::unique_ptr<Waiting> draw);
  static void Flatten(Waiting& draw, std::vector<KFusedProgram::Stage>& stages);
  void Forget(Waiting& draw);

  Deferrable deferrable_;
  std::unordered_map<const Engine::Texture*, std::unique_ptr<Waiting>> waiting_;
  std::unordered_multiset<const Engine::Texture*> reads_;
  KPixelFusion* outer_;
};

}  // namespace Quorvel::Kiln
