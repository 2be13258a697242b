#include "nodes/KNodeLibrary.h"

#include <algorithm>

#include "nodes/outputs/KOutputNode.h"
#include "nodes/outputs/KOutputToRTNode.h"
#include "nodes/sources/KLoadTextureNode.h"
#include "nodes/sources/KSolidColorNode.h"
#include "nodes/tone/KInvertNode.h"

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
