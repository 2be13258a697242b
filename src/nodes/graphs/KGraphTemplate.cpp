/*
 * Drives a graph through named parameters. A parameter is stored on the graph's first
 * KGraphParametersNode with bindings, each a node GUID and a field name, and its type is that of
 * the field its first binding names. Nothing here keeps the looked-up nodes between calls: Resolve
 * finds node and field afresh, so a removed node shows as an absent result. Expose writes
 * bindings, Parameters and Parameter read them back, and Apply hands each value to Set, which
 * writes through SettableBindings. Warnings walks the same data and reports in sentences where the
 * other methods skip or throw.
 */
#include "nodes/graphs/KGraphTemplate.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "engine/Exceptions.h"
#include "graph/KAbstractTextureNode.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "graph/KTypeRegistry.h"

namespace Quorvel::Kiln {

namespace {

using Engine::Json::Value;

/// What a binding names in the graph: the node and its field's description, either absent.
struct ResolvedBinding {
  std::shared_ptr<KAbstractTextureNode> node;
  std::optional<KParameterDescription> field;
};

// Looks the binding up in two steps and stops at the first that fails, so `field` is only ever set
// together with `node`. An unparsable GUID and a GUID the graph does not hold both come back as an
// absent node.
ResolvedBinding Resolve(KGraph& graph, const KGraphParameterBinding& binding) {
  ResolvedBinding resolved;
  const auto guid = Engine::Guid::TryParse(binding.nodeGuid);
  if (!guid) return resolved;
  resolved.node = graph.GraphData()->GetNodeByGUID(*guid);
  if (!resolved.node) return resolved;
  // The description is built for this call, so the matching entry can be moved out of it.
  for (KParameterDescription& p : DescribeNode(*resolved.node).parameters)
    if (p.name == binding.field) resolved.field = std::move(p);
  return resolved;
}

// Equal type names are not enough: the members must also agree in count, order, name and value.
// Two fields of one type name whose members are A=0, B=1 and A=0, B=2 therefore differ, since a
// stored value would not mean the same in both.
bool SameType(const KParameterDescription& a, const KParameterDescription& b) {
  if (a.type != b.type) return false;
  if (a.members.size() != b.members.size()) return false;
  for (std::size_t i = 0; i < a.members.size(); ++i)
    if (a.members[i].name != b.members[i].name || a.members[i].value != b.members[i].value) return false;
  return true;
}

std::string NodeLabel(const KAbstractTextureNode& node) {
  return std::string(node.Descriptor().title) + " " + node.GUID().ToString();
}

// Dereferences `resolved.node`, so call it only for a binding whose node was found; the field
// itself may be absent.
std::string FieldLabel(const KGraphParameterBinding& binding, const ResolvedBinding& resolved) {
  return "'" + binding.field + "' of " + NodeLabel(*resolved.node);
}

/// The bindings that `Set` writes: those that name a field of the first binding's type.
std::vector<std::pair<KGraphParameterBinding, ResolvedBinding>> SettableBindings(KGraph& graph,
                                                                                 const KGraphParameter& p) {
  std::vector<std::pair<KGraphParameterBinding, ResolvedBinding>> settable;
  std::optional<KParameterDescription> first;
  for (std::size_t i = 0; i < p.bindings.size(); ++i) {
    ResolvedBinding resolved = Resolve(graph, p.bindings[i]);
    // Only index 0 decides the type. If that binding names nothing, `first` stays empty and the
    // result is empty, even when later bindings resolve. With fields of types float, color, float,
    // the first and third are returned.
    if (i == 0) first = resolved.field;
    if (!first || !resolved.field || !SameType(*first, *resolved.field)) continue;
    settable.emplace_back(p.bindings[i], std::move(resolved));
  }
  return settable;
}

/// Why a new node of `node`'s kind refuses `value` for `field`, or empty when it takes it.
std::string Refusal(const KAbstractTextureNode& node, const std::string& field, const Value& value) {
  const auto type = KTypeRegistry::Find(node.TypeFullName());
  // The value is tried on a throwaway node, so checking a default never changes the graph. A kind
  // that is not registered, or whose factory gives no texture node, cannot be tried and counts as
  // no refusal.
  auto fresh = type ? std::dynamic_pointer_cast<KAbstractTextureNode>(type->factory(nullptr)) : nullptr;
  if (!fresh) return {};
  try {
    SetParameter(*fresh, field, value);
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

}  // namespace

bool KGraphTemplate::IsIdentifier(std::string_view name) {
  // The cast matters: std::isdigit is undefined for a negative char, which a non-ASCII byte can
  // be. "x2" and "_" pass, "2x" and the empty name do not.
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  return std::ranges::all_of(name, [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

std::shared_ptr<KGraphParametersNode> KGraphTemplate::ParametersNode(KGraph& graph) {
  const auto nodes = graph.GraphData()->GetNodeOfType<KGraphParametersNode>();
  return nodes.empty() ? nullptr : nodes.front();
}

std::vector<KExposedParameter> KGraphTemplate::Parameters(KGraph& graph) {
  std::vector<KExposedParameter> exposed;
  const auto node = ParametersNode(graph);
  if (!node) return exposed;
  std::set<std::string> seen;
  for (const KGraphParameter& p : node->Parameters()) {
    // The first parameter of a name wins, as in Warnings, so names in the result are unique and
    // Parameter has one match at most.
    if (!seen.insert(p.name).second) continue;
    KExposedParameter& e = exposed.emplace_back(KExposedParameter{p, {}});
    if (p.bindings.empty()) continue;
    // A parameter without a resolvable first binding stays in the list with an empty `field`, so
    // callers can still find it by name.
    if (auto field = Resolve(graph, p.bindings.front()).field) e.field = std::move(*field);
  }
  return exposed;
}

KExposedParameter KGraphTemplate::Parameter(KGraph& graph, std::string_view name) {
  // Builds the whole list for each lookup and moves the match out of that temporary list, so the
  // result is a snapshot: changing it does not change the graph.
  for (KExposedParameter& p : Parameters(graph))
    if (p.stored.name == name) return std::move(p);
  throw Engine::ArgumentException("The graph exposes no parameter '" + std::string(name) + "'.", "name");
}

std::vector<std::string> KGraphTemplate::Warnings(KGraph& graph) {
  std::vector<std::string> warnings;
  const auto nodes = graph.GraphData()->GetNodeOfType<KGraphParametersNode>();
  // Starts at 1 because node 0 is the one ParametersNode returns; the loop does nothing for zero
  // or one node.
  for (std::size_t i = 1; i < nodes.size(); ++i)
    warnings.push_back("a second Graph Parameters node " + nodes[i]->GUID().ToString() +
                       " is ignored; the graph's parameters are those of " + nodes[0]->GUID().ToString() +
                       ".");
  if (nodes.empty()) return warnings;
  std::set<std::string> seen;
  for (const KGraphParameter& p : nodes[0]->Parameters()) {
    const std::string name = "exposed parameter '" + p.name + "'";
    if (!IsIdentifier(p.name))
      warnings.push_back(name +
                         ": the name is not an identifier (a letter or '_', then letters, digits and '_').");
    // A repeated name is reported once per repeat and its bindings are not examined, since that
    // parameter is never used.
    if (!seen.insert(p.name).second) {
      warnings.push_back("two exposed parameters are named '" + p.name + "'; the first is used.");
      continue;
    }
    if (p.bindings.empty()) warnings.push_back(name + " binds no field, so it has no type and sets nothing.");
    // The first binding that resolves fully becomes the reference: the default is tried against
    // its field alone, and later bindings are compared with its type. Bindings that miss their
    // node or field are reported and passed over before this point.
    std::optional<std::pair<KGraphParameterBinding, ResolvedBinding>> first;
    for (const KGraphParameterBinding& binding : p.bindings) {
      ResolvedBinding resolved = Resolve(graph, binding);
      if (!resolved.node) {
        warnings.push_back(name + " binds node " + binding.nodeGuid + ", which the graph does not hold.");
        continue;
      }
      if (!resolved.field) {
        warnings.push_back(name + " binds " + FieldLabel(binding, resolved) + ", which has no parameter '" +
                           binding.field + "'.");
        continue;
      }
      if (!first) {
        first.emplace(binding, resolved);
        if (!p.defaultValue.is_null())
          if (const std::string why = Refusal(*resolved.node, binding.field, p.defaultValue); !why.empty())
            warnings.push_back(name + " has the default " + p.defaultValue.dump() + ", which " +
                               FieldLabel(binding, resolved) + " does not take: " + why);
        continue;
      }
      if (!SameType(*first->second.field, *resolved.field))
        warnings.push_back(
            name + " binds " + FieldLabel(first->first, first->second) + " (" + first->second.field->type +
            ") and " + FieldLabel(binding, resolved) + " (" + resolved.field->type +
            "); the fields of one parameter must have one type, and only the first's are set.");
    }
  }
  return warnings;
}

void KGraphTemplate::Set(KGraph& graph, std::string_view name, const Value& value) {
  const KExposedParameter p = Parameter(graph, name);
  // The list is complete before the first write. It is empty when the first binding names nothing,
  // and then the call returns without writing or throwing.
  for (auto& [binding, resolved] : SettableBindings(graph, p.stored)) {
    try {
      SetParameter(*resolved.node, binding.field, value);
    } catch (const Engine::FormatException& e) {
      throw Engine::FormatException("Exposed parameter '" + p.stored.name + "' (" +
                                    FieldLabel(binding, resolved) + "): " + e.what());
    }
  }
}

Value KGraphTemplate::CurrentValue(KGraph& graph, std::string_view name) {
  const KExposedParameter p = Parameter(graph, name);
  // Reads the first binding alone, the one that also gives the type, so other bound fields may
  // hold different values.
  if (p.stored.bindings.empty()) return nullptr;
  const ResolvedBinding resolved = Resolve(graph, p.stored.bindings.front());
  if (!resolved.field) return nullptr;
  Engine::Json::Value current = CurrentValues(*resolved.node);
  return current[p.stored.bindings.front().field];
}

void KGraphTemplate::Apply(KGraph& graph, const Engine::Json::Value& values) {
  const auto parameters = Parameters(graph);
  // Names are checked before anything is set, so an unknown name leaves the graph untouched. A
  // value refused later, in the loop below, leaves the parameters before it already set.
  if (values.is_object())
    for (const auto& [name, value] : values.items())
      if (std::ranges::none_of(parameters,
                               [&key = name](const KExposedParameter& p) { return p.stored.name == key; }))
        throw Engine::ArgumentException("The graph exposes no parameter '" + name + "'.", "values");
  for (const KExposedParameter& p : parameters) {
    // A `values` that is not an object counts as giving nothing, so only defaults apply. A name
    // given with a JSON null still counts as given: the null goes to Set and the default is not
    // used.
    const auto given = values.is_object() ? values.find(p.stored.name) : values.end();
    if (given != values.end())
      Set(graph, p.stored.name, *given);
    else if (!p.stored.defaultValue.is_null())
      Set(graph, p.stored.name, p.stored.defaultValue);
  }
}

KGraphParameter& KGraphTemplate::Expose(KGraph& graph, const KAbstractTextureNode& node,
                                        std::string_view field, std::string_view name) {
  // The checks up to the creation of the holder come first so that a refused call adds no node to
  // the graph.
  if (!IsIdentifier(name))
    throw Engine::ArgumentException(
        "'" + std::string(name) + "' is not an identifier (a letter or '_', then letters, digits and '_').",
        "name");
  const KGraphParameterBinding binding{node.GUID().ToString(), std::string(field)};
  // The node is looked up by GUID instead of being used directly, which refuses a node that is not
  // part of this graph.
  const ResolvedBinding resolved = Resolve(graph, binding);
  if (!resolved.node)
    throw Engine::ArgumentException("The node " + NodeLabel(node) + " is not in the graph.", "node");
  if (!resolved.field)
    throw Engine::ArgumentException(NodeLabel(node) + " has no parameter '" + std::string(field) + "'.",
                                    "field");

  auto holder = ParametersNode(graph);
  if (!holder) {
    holder = std::make_shared<KGraphParametersNode>();
    // Starting at 0 keeps the new node at or left of x = -240 even in an empty graph. With nodes
    // at x = -100 and 300, `left` is -100 and the node lands at -340, level with the topmost node
    // or with 0, whichever is smaller.
    float left = 0, top = 0;
    for (const auto& other : graph.GraphData()->Nodes()) {
      left = std::min(left, other->DrawState().position.x);
      top = std::min(top, other->DrawState().position.y);
    }
    KNodeDrawState state;
    state.position = {left - 240.0f, top, 0.0f, 0.0f};
    holder->SetDrawState(state);
    graph.GraphData()->AddNode(holder);
  }
  if (KGraphParameter* existing = holder->Find(name)) {
    if (std::ranges::find(existing->bindings, binding) != existing->bindings.end())
      throw Engine::ArgumentException(
          "'" + std::string(name) + "' already binds " + FieldLabel(binding, resolved) + ".", "field");
    // With no binding yet, or a first one that no longer resolves, there is no type to compare
    // with, so a field of any type is accepted.
    if (!existing->bindings.empty())
      if (const auto first = Resolve(graph, existing->bindings.front());
          first.field && !SameType(*first.field, *resolved.field))
        throw Engine::ArgumentException("'" + std::string(name) + "' is a " + first.field->type +
                                            " parameter (" + FieldLabel(existing->bindings.front(), first) +
                                            "); " + FieldLabel(binding, resolved) + " is a " +
                                            resolved.field->type + ".",
                                        "field");
    existing->bindings.push_back(binding);
    return *existing;
  }
  KGraphParameter& added = holder->Parameters().emplace_back();
  added.name = name;
  added.label = name;
  // The field's present value becomes the default, so an Apply that does not give this name puts
  // back the value held at the time of exposing.
  added.defaultValue = CurrentValues(const_cast<KAbstractTextureNode&>(*resolved.node))[std::string(field)];
  added.text = resolved.field->text;
  added.bindings.push_back(binding);
  return added;
}

}  // namespace Quorvel::Kiln
