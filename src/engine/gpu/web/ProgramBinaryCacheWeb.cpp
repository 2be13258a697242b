#include "engine/gpu/ProgramBinaryCache.h"

namespace Engine {

// WebGL2 has no program binaries; the browser keeps compiled programs in a cache of its own.

ProgramBinaryCache* ProgramBinaryCache::Default() { return nullptr; }

GLuint ProgramBinaryCache::Load(const std::string&, const std::string&) const { return 0; }

void ProgramBinaryCache::Store(GLuint, const std::string&, const std::string&) const {}

}  // namespace Engine
