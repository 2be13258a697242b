/*
 * Resolves the name a user gives for a setting into one parameter of a graph, then writes values
 * to it. A target with a dot is looked up as a node and its parameter, one without as an exposed
 * parameter, and a failed lookup throws a usage error that lists what could have been named. The
 * result records which of three kinds it is, and labelling and setting branch on that: exposed
 * parameter, value of a graph instance, or plain node parameter. Typed text is first parsed
 * against the parameter's description, then takes the same path as a stored value.
 */
#include "SetTarget.h"

#include <algorithm>

#include "CliOptions.h"
#include "GraphEdits.h"
#include "ParameterText.h"
#include "engine/Exceptions.h"
#include "graph/KAbstractTextureNode.h"
#include "graph/KGraph.h"
#include "nodes/graphs/KGraphInstanceNode.h"

namespace Quorvel::Kiln::Cli {

namespace {

std::string NodeLabel(const KAbstractTextureNode& node) {
  return std::string(node.Descriptor().title) + " " + node.GUID().ToString();
}

std::string ParameterNames(const std::vector<KParameterDescription>& parameters) {
  std::string names;
  for (const auto& p : parameters) names += (names.empty() ? "" : ", ") + p.name;
  return names;
}

std::string ExposedNames(KGraph& graph) {
  std::string names;
  for (const auto& p : KGraphTemplate::Parameters(graph))
    names += (names.empty() ? "" : ", ") + p.stored.name;
  return names;
}

// The node's own parameters are searched first, so one of them hides an inner exposed parameter of
// the same name. `FindTarget` reports an unknown node by throwing, which passes straight through.
SetTarget NodeTarget(KGraph& graph, std::string_view nodeName, std::string_view parameterName) {
  SetTarget target;
  target.node = FindTarget(graph, nodeName);
  // Held in a local of its own, since `found` points into it until the end of the function.
  const auto parameters = DescribeNode(*target.node).parameters;
  const auto found = std::ranges::find_if(
      parameters, [&](const KParameterDescription& p) { return p.name == parameterName; });
  // Tried only for an instance that has an inner graph. An inner parameter with an empty field
  // type is passed over and ends in the error below, like an unknown name.
  if (const auto instance = std::dynamic_pointer_cast<KGraphInstanceNode>(target.node);
      found == parameters.end() && instance && instance->InnerGraph())
    for (const KExposedParameter& p : KGraphTemplate::Parameters(*instance->InnerGraph()))
      if (p.stored.name == parameterName && !p.field.type.empty()) {
        // The description comes from the bound field, but the name must be the exposed one: `Set`
        // uses it as the key in the instance's values and to address the inner graph.
        target.instanceValue = true;
        target.parameter = p.field;
        target.parameter.name = p.stored.name;
        return target;
      }
  if (found == parameters.end())
    throw UsageError(NodeLabel(*target.node) + " has no parameter '" + std::string(parameterName) + "'" +
                     (parameters.empty() ? std::string("; it has none.")
                                         : "; its parameters: " + ParameterNames(parameters) + "."));
  target.parameter = *found;
  return target;
}

// The name is looked up both ways before anything is decided, so that a clash between a parameter
// and a node is reported instead of one silently winning. The clash has to be tested first, as the
// node test alone would also match it.
SetTarget ExposedTarget(KGraph& graph, std::string_view name) {
  const auto parameters = KGraphTemplate::Parameters(graph);
  const auto found =
      std::ranges::find_if(parameters, [&](const KExposedParameter& p) { return p.stored.name == name; });
  const auto node = NodeNamed(graph, name);
  if (found != parameters.end() && node)
    throw UsageError("'" + std::string(name) + "' is both an exposed parameter and a node of the graph (" +
                     NodeLabel(*node) + "); set the node's parameter as " + std::string(name) +
                     ".PARAMETER=VALUE, or rename the exposed parameter.");
  if (node)
    throw UsageError("'" + std::string(name) + "' is a node of the graph (" + NodeLabel(*node) +
                     "), not an exposed parameter; set one of its parameters as " + std::string(name) +
                     ".PARAMETER=VALUE.");
  if (found == parameters.end()) {
    const std::string names = ExposedNames(graph);
    throw UsageError("the graph exposes no parameter '" + std::string(name) + "'" +
                     (names.empty()
                          ? std::string("; it exposes none (set a node's as TARGET.PARAMETER=VALUE).")
                          : "; it exposes: " + names + "."));
  }
  // An empty type means there is no field description to read the user's text by, so the target is
  // refused now and not at the first `Set`.
  if (found->field.type.empty())
    throw UsageError(
        "exposed parameter '" + std::string(name) +
        "' binds no field the graph holds, so there is nothing to set (kiln validate says why).");
  SetTarget target;
  // Here `parameter` keeps the field's own name; `Label` and `Set` take the exposed name from
  // `exposed` instead.
  target.exposed = *found;
  target.parameter = found->field;
  return target;
}

}  // namespace

// Every `UsageError` of `FindTarget` becomes null, whatever its reason; other exceptions pass
// through.
std::shared_ptr<KAbstractTextureNode> NodeNamed(KGraph& graph, std::string_view name) {
  try {
    return FindTarget(graph, name);
  } catch (const UsageError&) {
    return nullptr;
  }
}

std::string SetTarget::Label() const {
  if (exposed) return "exposed parameter '" + exposed->stored.name + "'";
  return NodeLabel(*node) + " '" + parameter.name + "'";
}

// `exposed` is tested first because `node` is null for such a target; the other two branches
// dereference it.
void SetTarget::Set(KGraph& graph, const Engine::Json::Value& value) const {
  if (exposed) {
    KGraphTemplate::Set(graph, exposed->stored.name, value);
  } else if (instanceValue) {
    // The unchecked cast holds because `NodeTarget` sets `instanceValue` only after a dynamic cast
    // to this type succeeded.
    auto& instance = static_cast<KGraphInstanceNode&>(*node);
    // Checked on a copy of the inner graph, so that a value it refuses is refused here.
    KGraph check;
    instance.InnerGraph()->CopySerializeDataTo(check);
    KGraphTemplate::Set(check, parameter.name, value);
    // Starts from the values the instance already has, or from an empty object if it holds none,
    // so the others survive: {"a": 1} with b set to 2 becomes {"a": 1, "b": 2}.
    Engine::Json::Value values =
        instance.Values().is_object() ? instance.Values() : Engine::Json::Value::object();
    values[parameter.name] = value;
    instance.SetValues(std::move(values));
  } else {
    SetParameter(*node, parameter.name, value);
  }
}

void SetTarget::SetText(KGraph& graph, std::string_view text) const {
  Set(graph, ParseParameterText(parameter, text));
}

SetTarget ResolveSetTarget(KGraph& graph, std::string_view target) {
  // Split at the last dot, so a node name may contain dots itself: "a.b.c" is parameter "c" of
  // node "a.b". An exposed parameter with a dot in its name can't be reached this way, as it is
  // read as a node target.
  const auto dot = target.rfind('.');
  if (dot == std::string_view::npos) return ExposedTarget(graph, target);
  return NodeTarget(graph, target.substr(0, dot), target.substr(dot + 1));
}

}  // namespace Quorvel::Kiln::Cli
