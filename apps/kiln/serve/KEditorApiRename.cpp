// Renaming a graph from the editor: its file moves, and the editor opens it under the new name.
#include <filesystem>
#include <system_error>

#include "KApiError.h"
#include "KEditorApi.h"
#include "KEditorSession.h"

namespace Quorvel::Kiln {

namespace fs = std::filesystem;

Engine::Json::Value KEditorApi::RenameGraph(const std::string& from, const std::string& to) {
  const fs::path source = folder_.Resolve(from, true);
  const fs::path target = folder_.Resolve(to, false);
  if (to == from) return Session(from).State();
  if (fs::exists(fs::symlink_status(target))) throw KApiError(409, "A graph '" + to + "' exists already.");
  // The edits would stay behind under the old name, or be lost with it.
  if (Session(from).Unsaved()) throw KApiError(409, "Save '" + from + "' before renaming it.");
  std::error_code error;
  fs::rename(source, target, error);
  if (error) throw KApiError(500, "'" + from + "' could not be renamed: " + error.message() + ".");
  sessions_.erase(from);
  return Session(to).State();
}

}  // namespace Quorvel::Kiln
