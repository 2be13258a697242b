/*
 * Holds the table of node kinds and looks kinds up in it. One lookup takes the exact stored name,
 * the other a name as a person may type it, which is folded and compared with several forms of the
 * class name and with the title. Registration hands the same table to the type registry. The table
 * is constant and lives as long as the program, so the spans and pointers given out stay valid.
 */
#include "nodes/KNodeLibrary.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "nodes/adjust/KCurveNode.h"
#include "nodes/adjust/KLevelsNode.h"
#include "nodes/blend/KBlendNode.h"
#include "nodes/blend/KBlendSrcDstNode.h"
#include "nodes/blur/KBlurNode.h"
#include "nodes/blur/KGaussianBlurNode.h"
#include "nodes/blur/KSharpenNode.h"
#include "nodes/channels/KAlphaMergeNode.h"
#include "nodes/channels/KAlphaSplitNode.h"
#include "nodes/channels/KChannelsShuffleNode.h"
#include "nodes/channels/KColorspaceConversionNode.h"
#include "nodes/channels/KRgbaMergeNode.h"
#include "nodes/channels/KRgbaSplitNode.h"
#include "nodes/effects/KEmbossNode.h"
#include "nodes/effects/KNormalNode.h"
#include "nodes/effects/KWarpNode.h"
#include "nodes/gradients/KGradientAngularNode.h"
#include "nodes/gradients/KGradientAxialNode.h"
#include "nodes/gradients/KGradientLinearNode.h"
#include "nodes/gradients/KGradientRadialNode.h"
#include "nodes/graphs/KGraphInputNode.h"
#include "nodes/graphs/KGraphInstanceNode.h"
#include "nodes/graphs/KGraphParametersNode.h"
#include "nodes/layout/KFrameNode.h"
#include "nodes/layout/KRerouteNode.h"
#include "nodes/maps/KGradientMapDynamicNode.h"
#include "nodes/maps/KGradientMapNode.h"
#include "nodes/noise/KBillowNoiseNode.h"
#include "nodes/noise/KPerlinNoiseNode.h"
#include "nodes/noise/KRidgedNoiseNode.h"
#include "nodes/noise/KValueNoiseNode.h"
#include "nodes/outputs/KOutputNode.h"
#include "nodes/outputs/KOutputToRTNode.h"
#include "nodes/patterns/KBrickNode.h"
#include "nodes/patterns/KCheckerboardNode.h"
#include "nodes/patterns/KShapeNode.h"
#include "nodes/polar/KCartesianToPolarNode.h"
#include "nodes/polar/KPolarToCartesianNode.h"
#include "nodes/sources/KLoadTextureNode.h"
#include "nodes/sources/KSolidColorNode.h"
#include "nodes/splatter/KSplatterNode.h"
#include "nodes/tone/KClampNode.h"
#include "nodes/tone/KContrastBrightnessNode.h"
#include "nodes/tone/KGrayscaleNode.h"
#include "nodes/tone/KHslNode.h"
#include "nodes/tone/KInvertNode.h"
#include "nodes/tone/KPowNode.h"
#include "nodes/tone/KStepNode.h"
#include "nodes/tone/KThresholdNode.h"
#include "nodes/transform/KCropNode.h"
#include "nodes/transform/KMirrorNode.h"
#include "nodes/transform/KQuadTransformNode.h"
#include "nodes/transform/KSkewNode.h"
#include "nodes/transform/KTransform2dNode.h"

namespace Quorvel::Kiln {

namespace {

// The order matters beyond display: `FindByName` returns the first row that matches, so if two
// kinds ever answered to one name, the earlier would win. A new kind needs its header above and a
// row here, or neither lookup finds it.
constexpr KNodeKind kKinds[] = {
    // sources
    KNodeKind::Of<KSolidColorNode>(),
    KNodeKind::Of<KLoadTextureNode>(),
    // outputs
    KNodeKind::Of<KOutputNode>(),
    KNodeKind::Of<KOutputToRTNode>(),
    // tone
    KNodeKind::Of<KInvertNode>(),
    KNodeKind::Of<KGrayscaleNode>(),
    KNodeKind::Of<KPowNode>(),
    KNodeKind::Of<KStepNode>(),
    KNodeKind::Of<KClampNode>(),
    KNodeKind::Of<KThresholdNode>(),
    KNodeKind::Of<KContrastBrightnessNode>(),
    KNodeKind::Of<KHslNode>(),
    // curve and levels
    KNodeKind::Of<KCurveNode>(),
    KNodeKind::Of<KLevelsNode>(),
    // noise
    KNodeKind::Of<KPerlinNoiseNode>(),
    KNodeKind::Of<KBillowNoiseNode>(),
    KNodeKind::Of<KRidgedNoiseNode>(),
    KNodeKind::Of<KValueNoiseNode>(),
    // transform
    KNodeKind::Of<KTransform2dNode>(),
    KNodeKind::Of<KCropNode>(),
    KNodeKind::Of<KMirrorNode>(),
    KNodeKind::Of<KSkewNode>(),
    KNodeKind::Of<KQuadTransformNode>(),
    // maps
    KNodeKind::Of<KGradientMapNode>(),
    KNodeKind::Of<KGradientMapDynamicNode>(),
    // effects
    KNodeKind::Of<KEmbossNode>(),
    KNodeKind::Of<KNormalNode>(),
    KNodeKind::Of<KWarpNode>(),
    // polar
    KNodeKind::Of<KCartesianToPolarNode>(),
    KNodeKind::Of<KPolarToCartesianNode>(),
    // channels
    KNodeKind::Of<KAlphaMergeNode>(),
    KNodeKind::Of<KAlphaSplitNode>(),
    KNodeKind::Of<KRgbaMergeNode>(),
    KNodeKind::Of<KRgbaSplitNode>(),
    KNodeKind::Of<KChannelsShuffleNode>(),
    KNodeKind::Of<KColorspaceConversionNode>(),
    // blend
    KNodeKind::Of<KBlendNode>(),
    KNodeKind::Of<KBlendSrcDstNode>(),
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
    // layout
    KNodeKind::Of<KRerouteNode>(),
    KNodeKind::Of<KFrameNode>(),
    // graphs
    KNodeKind::Of<KGraphParametersNode>(),
    KNodeKind::Of<KGraphInputNode>(),
    KNodeKind::Of<KGraphInstanceNode>(),
};

// Takes what follows the last dot: "A.B.KInvertNode" gives "KInvertNode". Without a dot, `rfind`
// gives `npos`, adding 1 wraps it to 0, and the whole name is returned.
std::string_view ClassNameOf(const KNodeKind& kind) {
  return kind.fullName.substr(kind.fullName.rfind('.') + 1);
}

}  // namespace

std::span<const KNodeKind> BuiltInNodeKinds() { return kKinds; }

std::span<const KNodeKind> KNodeLibrary::Entries() { return kKinds; }

const KNodeKind* KNodeLibrary::Find(std::string_view fullName) {
  // An exact comparison, letter case and spaces included, unlike `FindByName`.
  auto it = std::ranges::find(kKinds, fullName, &KNodeKind::fullName);
  return it == std::end(kKinds) ? nullptr : &*it;
}

const KNodeKind* KNodeLibrary::FindByName(std::string_view name) {
  auto it = std::ranges::find_if(
      kKinds, [&](const KNodeKind& kind) { return Names(ClassNameOf(kind), kind.descriptor->title, name); });
  return it == std::end(kKinds) ? nullptr : &*it;
}

std::string KNodeLibrary::FoldedName(std::string_view name) {
  std::string folded;
  // The `unsigned char` is needed: `isspace` and `tolower` are undefined for negative values,
  // which a plain `char` can have for bytes outside ASCII. Only white space is dropped, so
  // "solid-color" keeps its hyphen and does not fold to "solidcolor".
  for (unsigned char c : name)
    if (!std::isspace(c)) folded += static_cast<char>(std::tolower(c));
  return folded;
}

bool KNodeLibrary::Names(std::string_view className, std::string_view title, std::string_view name) {
  const std::string wanted = FoldedName(name);
  // A name of nothing but spaces folds to an empty string and names no kind. Without this line it
  // would match any title or shortened class name that is empty as well.
  if (wanted.empty()) return false;
  if (wanted == FoldedName(className) || wanted == FoldedName(title)) return true;
  // The cuts build on each other, so for "KInvertNode" the accepted forms are "kinvertnode",
  // "invertnode" and "invert", next to the title. "KInvert" is not among them, because "Node" is
  // cut only after the "K" is gone. Both cuts look at the class name as written, with its
  // capitals, and change only this function's own view of it.
  if (className.starts_with('K')) className.remove_prefix(1);
  if (wanted == FoldedName(className)) return true;
  // The 4 is the length of "Node" and has to change with it. A class name without that ending is
  // simply compared once more.
  if (className.ends_with("Node")) className.remove_suffix(4);
  return wanted == FoldedName(className);
}

void KNodeLibrary::RegisterNodeKinds() { KTypeRegistry::RegisterNodeKinds(kKinds); }

}  // namespace Quorvel::Kiln
