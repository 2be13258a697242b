#pragma once

#include <string>

#include "engine/JsonFields.h"
#include "engine/Math.h"

namespace Quorvel::Kiln {

/// How the editor shows a node: its place and size on the canvas, the name the user gave it, and
/// whether it is muted (see `KAbstractTextureNode::Muted`).
struct KNodeDrawState {
  Engine::Rect position;
  bool muted = false;
  std::string label;

  static KNodeDrawState Create() { return {}; }
  friend bool operator==(const KNodeDrawState&, const KNodeDrawState&) = default;

  template <class V>
  void VisitStored(V& v) {
    v("position", position);
    // Written only when set, so that a graph that uses neither is stored as it always was, and a
    // reader that knows neither loads the graph unmuted and unlabelled. Here rather than beside
    // the GUID, where they could meet a node kind's own field of the same name.
    v("muted", muted, Engine::Json::kOmittedWhenEmpty);
    v("label", label, Engine::Json::kOmittedWhenEmpty);
  }
};

}  // namespace Quorvel::Kiln
