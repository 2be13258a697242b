#pragma once

#include <string>
#include <vector>

#include "engine/JsonFields.h"
#include "graph/KAbstractTextureNode.h"

namespace Quorvel::Kiln {

/// One node field an exposed parameter sets.
struct KGraphParameterBinding {
  /// The node's GUID text.
  std::string nodeGuid;
  /// The field's stored key.
  std::string field;

  template <class V>
  void VisitStored(V& v) {
    v("nodeGuid", nodeGuid);
    v("field", field);
  }
  friend bool operator==(const KGraphParameterBinding&, const KGraphParameterBinding&) = default;
};

/// A named knob of a graph: setting it sets every bound field through that field's own setter.
/// Its type is its first binding's.
struct KGraphParameter {
  /// An identifier: a letter or '_', then letters, digits and '_'.
  std::string name;
  /// What an editor shows.
  std::string label;
  /// The stored form of the value used when none is given; null for what the first bound field
  /// stores.
  Engine::Json::Value defaultValue;
  /// A heading that groups parameters in an editor; empty for none.
  std::string group;
  /// What the parameter does, in one line.
  std::string text;
  std::vector<KGraphParameterBinding> bindings;

  template <class V>
  void VisitStored(V& v) {
    v("name", name);
    v("label", label);
    v("defaultValue", defaultValue);
    v("group", group);
    v("text", text);
    v("bindings", bindings);
  }
};

/// Holds the parameters a graph exposes to whoever renders it or instances it. It draws nothing;
/// a graph has one (a second is ignored with a load warning).
class KGraphParametersNode : public KAbstractTextureNode {
  KILN_NODE_KIND(
      KGraphParametersNode, .title = "Graph Parameters", .creationMenu = "Graph/Graph Parameters",
      .icon = "Kiln/NodeIcons/GraphParameters", .documentation = "docs/nodes/GraphParameters.md",
      .shader = "",
      .summary =
          "Holds the graph's exposed parameters: named values, each setting one or more node fields "
          "through their own setters. It draws nothing; its list is stored as docs/format.md tells, "
          "and made with kiln expose or the editor.")

 public:
  std::vector<KGraphParameter>& Parameters() { return parameters; }
  const std::vector<KGraphParameter>& Parameters() const { return parameters; }
  /// The parameter named `name`, or null.
  KGraphParameter* Find(std::string_view name);

  template <class V>
  void VisitStored(V& v) {
    KAbstractTextureNode::VisitStored(v);
    v("parameters", parameters);
  }

 protected:
  void Execute(KGraphContext context) override;

 private:
  std::vector<KGraphParameter> parameters;
};

}  // namespace Quorvel::Kiln
