// The editor's files of a build made without its page (KILN_BUILD_EDITOR=OFF): none.
#include "KEditorAssets.h"

namespace Quorvel::Kiln {

std::span<const KEditorAsset> EditorAssets() { return {}; }

}  // namespace Quorvel::Kiln
