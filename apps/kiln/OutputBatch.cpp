#include "OutputBatch.h"

#include "engine/Exceptions.h"
#include "engine/FileSystem.h"
#include "engine/Object.h"

namespace Quorvel::Kiln::Cli {

void SaveOutputs(const KGraphContext& context, const std::vector<std::shared_ptr<KOutputNode>>& nodes,
                 const std::vector<std::filesystem::path>& files, KImageExtension extension) {
  Engine::File::FileBatch batch;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const KOutputNode& node = *nodes[i];
    // Encoding a node without a texture only logs a note; the run must not count its file as written.
    const bool executed =
        Engine::Object::IsAlive(context.GetRT(KSlotReference::Create(node.GUID(), node.outputSlot->Id())));
    const auto image = executed ? node.EncodeImage(context, extension) : std::nullopt;
    if (!image)
      throw Engine::Exception("the Output node " + node.GUID().ToString() + " has not been executed.");
    batch.Add(files.at(i), image->bytes);
  }
  batch.Commit();
}

}  // namespace Quorvel::Kiln::Cli
