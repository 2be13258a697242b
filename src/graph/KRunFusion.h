#pragma once

#include <memory>
#include <unordered_map>

#include "engine/Guid.h"

namespace Engine {
class Texture;
}

namespace Quorvel::Kiln {

/// The part of a run for results that lets a per-pixel node's draw wait for its one reader, so
/// that a run of such nodes is drawn as one program. The node library provides it (`Install`);
/// without it every node draws its own pass.
class KRunFusion {
 public:
  /// Each node whose draw may wait, with the one node that reads its output.
  using Deferrable = std::unordered_map<Engine::Guid, Engine::Guid>;
  using Factory = std::unique_ptr<KRunFusion> (*)(Deferrable deferrable);

  virtual ~KRunFusion() = default;
  /// After `node` ran: draws whatever still waits for it to read.
  virtual void NodeRan(const Engine::Guid& node) = 0;
  /// Whether a waiting draw still reads `texture`, which must then not be drawn into.
  virtual bool Reads(const Engine::Texture& texture) const = 0;
  /// Draws everything still waiting; the run is over.
  virtual void Finish() = 0;

  /// The factory runs for results make their fusion with; null when none is installed.
  static Factory Installed();
  static void Install(Factory factory);
};

}  // namespace Quorvel::Kiln
