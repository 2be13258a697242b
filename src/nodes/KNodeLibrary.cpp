#include "nodes/KNodeLibrary.h"

#include <algorithm>
#include <array>

#include "nodes/outputs/KOutputNode.h"
#include "nodes/outputs/KOutputToRTNode.h"
#include "nodes/sources/KLoadTextureNode.h"
#include "nodes/sources/KSolidColorNode.h"
#include "nodes/tone/KInvertNode.h"

namespace Quorvel::Kiln {

namespace {

constexpr KNodeLibraryEntry kEntries[] = {
    {KNodeKind::Of<KSolidColorNode>(), "sources", KSolidColorNode::KConst::SHADER_NAME},
    {KNodeKind::Of<KLoadTextureNode>(), "sources", ""},
    {KNodeKind::Of<KOutputNode>(), "outputs", KOutputNode::KConst::SHADER},
    {KNodeKind::Of<KOutputToRTNode>(), "outputs", KOutputToRTNode::KConst::SHADER},
    {KNodeKind::Of<KInvertNode>(), "tone", KInvertNode::KConst::SHADER},
};

}  // namespace

std::span<const KNodeLibraryEntry> KNodeLibrary::Entries() { return kEntries; }

const KNodeLibraryEntry* KNodeLibrary::Find(std::string_view fullName) {
  auto it = std::ranges::find(kEntries, fullName, [](const KNodeLibraryEntry& e) { return e.kind.fullName; });
  return it == std::end(kEntries) ? nullptr : &*it;
}

void KNodeLibrary::RegisterNodeKinds() {
  static const bool registered = [] {
    std::array<KNodeKind, std::size(kEntries)> kinds;
    std::ranges::transform(kEntries, kinds.begin(), &KNodeLibraryEntry::kind);
    KTypeRegistry::RegisterNodeKinds(kinds);
    return true;
  }();
  (void)registered;
}

}  // namespace Quorvel::Kiln
