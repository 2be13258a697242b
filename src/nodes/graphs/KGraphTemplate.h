#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/JsonFields.h"
#include "graph/KNodeDescription.h"
#include "nodes/graphs/KGraphParametersNode.h"

namespace Quorvel::Kiln {

class KGraph;

/// An exposed parameter as a host sees it: what is stored, and the type, range and members of the
/// field its first binding names.
struct KExposedParameter {
  KGraphParameter stored;
  /// The first bound field's description (its `name` is the field's); type empty when that
  /// binding names nothing.
  KParameterDescription field;
};

/// A graph used as a template: the parameters its Graph Parameters node exposes, read, checked and
/// set by name. Setting one sets every bound field through its kind's own setter, so the ranges
/// and the clamping are the bound kinds'.
class KGraphTemplate {
 public:
  /// The graph's first Graph Parameters node, or null.
  static std::shared_ptr<KGraphParametersNode> ParametersNode(KGraph& graph);
  /// The exposed parameters in stored order; a second parameter of one name is left out.
  static std::vector<KExposedParameter> Parameters(KGraph& graph);
  /// The exposed parameter `name`; throws `ArgumentException` when the graph has none of that name.
  static KExposedParameter Parameter(KGraph& graph, std::string_view name);

  /// One sentence per fault of the graph's parameters, each naming the parameter and the node:
  /// a second Graph Parameters node, a name that is no identifier or is taken, a binding to a
  /// missing node or field, bindings of different types, a default the bound field does not take.
  static std::vector<std::string> Warnings(KGraph& graph);

  /// Sets the parameter `name` to `value` (the stored form of its type) in every bound field whose
  /// type is the first binding's; a binding to a missing node or field sets nothing. Throws
  /// `ArgumentException` for an unknown name and `FormatException` for a value the fields do not
  /// take, naming the parameter; fields set before the failing one keep their values.
  static void Set(KGraph& graph, std::string_view name, const Engine::Json::Value& value);
  /// The parameter's value as its first bound field holds it now; null when that names nothing.
  static Engine::Json::Value CurrentValue(KGraph& graph, std::string_view name);
  /// Sets every exposed parameter to `values[name]` (an object of name -> stored form), else to
  /// its default when it has one; throws as `Set` does and `ArgumentException` for a name of
  /// `values` the graph does not expose.
  static void Apply(KGraph& graph, const Engine::Json::Value& values = Engine::Json::Value::object());

  /// Binds the field `field` of `node` to the parameter `name`, made (with the field's value as
  /// its default and `name` as its label) when the graph has none of that name, and the Graph
  /// Parameters node too, placed beside the graph's nodes. Leaves the field's value alone. Throws
  /// `ArgumentException` for a name that is no identifier, a field the node lacks, a binding
  /// already there, or a parameter whose fields are of another type.
  static KGraphParameter& Expose(KGraph& graph, const KAbstractTextureNode& node, std::string_view field,
                                 std::string_view name);

  /// True for a letter or '_' followed by letters, digits and '_'.
  static bool IsIdentifier(std::string_view name);
};

}  // namespace Quorvel::Kiln
