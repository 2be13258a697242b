#include "nodes/KNodeLibrary.h"

#include <algorithm>

#include "nodes/blur/KBlurNode.h"
#include "nodes/blur/KGaussianBlurNode.h"
#include "nodes/blur/KSharpenNode.h"
#include "nodes/gradients/KGradientAngularNode.h"
#include "nodes/gradients/KGradientAxialNode.h"
#include "nodes/gradients/KGradientLinearNode.h"
#include "nodes/gradients/KGradientRadialNode.h"
#include "nodes/noise/KBillowNoiseNode.h"
#include "nodes/noise/KPerlinNoiseNode.h"
#include "nodes/noise/KRidgedNoiseNode.h"
#include "nodes/noise/KValueNoiseNode.h"
#include "nodes/outputs/KOutputNode.h"
#include "nodes/outputs/KOutputToRTNode.h"
#include "nodes/patterns/KBrickNode.h"
#include "nodes/patterns/KCheckerboardNode.h"
#include "nodes/patterns/KShapeNode.h"
#include "nodes/sources/KLoadTextureNode.h"
#include "nodes/sources/KSolidColorNode.h"
#include "nodes/splatter/KSplatterNode.h"
#include "nodes/tone/KInvertNode.h"
#include "nodes/transform/KTransform2dNode.h"

namespace Quorvel::Kiln {

namespace {

constexpr KNodeKind kKinds[] = {
    // sources
    KNodeKind::Of<KSolidColorNode>(),
    KNodeKind::Of<KLoadTextureNode>(),
    // outputs
    KNodeKind::Of<KOutputNode>(),
    KNodeKind::Of<KOutputToRTNode>(),
    // tone
    KNodeKind::Of<KInvertNode>(),
    // gradients
    KNodeKind::Of<KGradientLinearNode>(),
    KNodeKind::Of<KGradientAxialNode>(),
    KNodeKind::Of<KGradientRadialNode>(),
    KNodeKind::Of<KGradientAngularNode>(),
    // patterns
    KNodeKind::Of<KBrickNode>(),
    KNodeKind::Of<KCheckerboardNode>(),
    KNodeKind::Of<KShapeNode>(),
    // splatter
    KNodeKind::Of<KSplatterNode>(),
    // blur
    KNodeKind::Of<KBlurNode>(),
    KNodeKind::Of<KGaussianBlurNode>(),
    KNodeKind::Of<KSharpenNode>(),
    // noise
    KNodeKind::Of<KPerlinNoiseNode>(),
    KNodeKind::Of<KBillowNoiseNode>(),
    KNodeKind::Of<KRidgedNoiseNode>(),
    KNodeKind::Of<KValueNoiseNode>(),
    // transform
    KNodeKind::Of<KTransform2dNode>(),
};

std::string_view ClassNameOf(const KNodeKind& kind) {
  return kind.fullName.substr(kind.fullName.rfind('.') + 1);
}

}  // namespace

std::span<const KNodeKind> BuiltInNodeKinds() { return kKinds; }

std::span<const KNodeKind> KNodeLibrary::Entries() { return kKinds; }

const KNodeKind* KNodeLibrary::Find(std::string_view fullName) {
  auto it = std::ranges::find(kKinds, fullName, &KNodeKind::fullName);
  return it == std::end(kKinds) ? nullptr : &*it;
}

const KNodeKind* KNodeLibrary::FindByName(std::string_view name) {
  auto it = std::ranges::find_if(kKinds, [&](const KNodeKind& kind) {
    return ClassNameOf(kind) == name || kind.descriptor->title == name;
  });
  return it == std::end(kKinds) ? nullptr : &*it;
}

void KNodeLibrary::RegisterNodeKinds() { KTypeRegistry::RegisterNodeKinds(kKinds); }

}  // namespace Quorvel::Kiln
