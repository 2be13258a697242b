/*
 * Carries out the edits that make a graph's fields into named parameters and give values to them,
 * in the graph itself or in an instance of it. Apply picks the operation by name, checks its
 * members, tells the journal which nodes will change, makes the change and adds to `changed` the
 * nodes to run again. ExposedJson and InstanceJson describe the same parameters for the page, in
 * one shared form.
 */
#include "KTemplateEdit.h"

#include <algorithm>
#include <filesystem>

#include "KApiError.h"
#include "KEditJournal.h"
#include "KRequestValues.h"
#include "engine/Exceptions.h"
#include "engine/Resources.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "nodes/graphs/KGraphInstanceNode.h"
#include "nodes/graphs/KGraphTemplate.h"

namespace Quorvel::Kiln::KTemplateEdit {

namespace fs = std::filesystem;
using Engine::Guid;
using Engine::Json::Value;

namespace {

// The value is passed in because its source differs: the graph's own current value, or the one an
// instance sets. An empty label falls back to the name.
Value ParameterJson(const KExposedParameter& p, Value value) {
  return {{"name", p.stored.name},     {"label", p.stored.label.empty() ? p.stored.name : p.stored.label},
          {"group", p.stored.group},   {"text", p.stored.text},
          {"value", std::move(value)}, {"parameter", ToJson(p.field)}};
}

std::string Text(const Value& op, const char* key) {
  const Value& v = Member(op, key);
  if (!v.is_string()) throw KApiError(400, std::string("\"") + key + "\" is not a text.");
  return v.get<std::string>();
}

// The engine's refusals are the user's mistakes here: a name taken, a field of another type.
template <class F>
void Refusing(F action) {
  try {
    action();
  } catch (const Engine::ArgumentException& e) {
    throw KApiError(400, e.what());
  } catch (const Engine::FormatException& e) {
    throw KApiError(400, e.what());
  }
}

}  // namespace

Value ExposedJson(KGraph& graph) {
  Value list = Value::array();
  for (const KExposedParameter& p : KGraphTemplate::Parameters(graph))
    list.push_back(ParameterJson(p, KGraphTemplate::CurrentValue(graph, p.stored.name)));
  return list;
}

Value InstanceJson(KAbstractTextureNode& node) {
  auto* instance = dynamic_cast<KGraphInstanceNode*>(&node);
  if (!instance) return nullptr;
  Value parameters = Value::array();
  // Without an inner graph the parameter list stays empty, and `problem` carries the node's own
  // text about it.
  if (const auto& inner = instance->InnerGraph())
    for (const KExposedParameter& p : KGraphTemplate::Parameters(*inner)) {
      // A value set on the instance wins; a parameter it does not set shows what the inner graph
      // holds now.
      const Value& values = instance->Values();
      parameters.push_back(ParameterJson(p, values.contains(p.stored.name)
                                                ? values[p.stored.name]
                                                : KGraphTemplate::CurrentValue(*inner, p.stored.name)));
    }
  Value json = {{"problem", instance->ProblemText()}, {"parameters", std::move(parameters)}};
  // Only a file beside the graph can be opened by its name; one under a resources root cannot.
  const auto outer = Engine::Resources::GraphFile();
  if (outer && !instance->InnerFile().empty()) {
    std::error_code error;
    // For a graph in /art, /art/stone/rock.kiln gives "stone/rock.kiln" and is sent.
    // /lib/noise.kiln gives "../lib/noise.kiln", whose first part is "..", so the key is left out.
    const fs::path relative =
        fs::relative(instance->InnerFile(), fs::weakly_canonical(outer->parent_path()), error);
    if (!error && !relative.empty() && *relative.begin() != "..") json["graph"] = relative.generic_string();
  }
  return json;
}

bool Apply(KGraph& graph, KEditJournal& journal, const Value& op, std::vector<Guid>& changed) {
  // Member throws 400 when "op" is absent, so the `op["op"]` after it always finds the key. One
  // that is not a text becomes an empty name and returns false.
  const std::string name = Member(op, "op").is_string() ? op["op"].get<std::string>() : "";
  if (name == "Expose") {
    auto node = NodeOf(graph, ParseGuid(Member(op, "node"), "node"));
    const std::string field = Text(op, "field"), as = Text(op, "name");
    // A graph that exposes nothing yet may have no parameters node, and then there is no earlier
    // state to record. After Expose the node must exist, as its GUID is read without a test.
    if (auto parameters = KGraphTemplate::ParametersNode(graph)) journal.BeforeChanging(parameters);
    Refusing([&] { KGraphTemplate::Expose(graph, *node, field, as); });
    changed.push_back(KGraphTemplate::ParametersNode(graph)->GUID());
  } else if (name == "Unexpose") {
    // Bindings store the node's GUID as text. Parsing and writing it again brings the request's
    // spelling to the form they are compared in, and the node itself need not be in the graph any
    // more.
    const std::string guid = ParseGuid(Member(op, "node"), "node").ToString();
    const std::string field = Text(op, "field"), as = Text(op, "name");
    auto parameters = KGraphTemplate::ParametersNode(graph);
    KGraphParameter* parameter = parameters ? parameters->Find(as) : nullptr;
    if (!parameter) throw KApiError(404, "The graph exposes no parameter '" + as.substr(0, 200) + "'.");
    auto& bindings = parameter->bindings;
    const auto binding = std::find(bindings.begin(), bindings.end(), KGraphParameterBinding{guid, field});
    if (binding == bindings.end())
      throw KApiError(404, "The parameter '" + as.substr(0, 200) + "' does not bind " + field.substr(0, 200) +
                               " of node " + guid + ".");
    // Both 404 checks are behind us, so the journal only hears of a change that will happen.
    journal.BeforeChanging(parameters);
    // `bindings` refers into the parameter that may be removed next, so it must not be used after
    // that.
    bindings.erase(binding);
    // A parameter bound to nothing sets nothing: it goes with its last binding.
    if (bindings.empty())
      std::erase_if(parameters->Parameters(), [&](const KGraphParameter& p) { return p.name == as; });
    changed.push_back(parameters->GUID());
  } else if (name == "SetExposed") {
    const std::string as = Text(op, "name");
    KExposedParameter p;
    Refusing([&] { p = KGraphTemplate::Parameter(graph, as); });
    // One parameter can drive fields of several nodes, and each must reach the journal before Set
    // writes to it. The GUIDs wait in `bound`, so `changed` grows only once Set has succeeded. A
    // binding whose node is gone matches nothing here.
    std::vector<Guid> bound;
    for (const KGraphParameterBinding& binding : p.stored.bindings) {
      for (const auto& node : graph.GraphData()->Nodes())
        if (node->GUID().ToString() == binding.nodeGuid) {
          journal.BeforeChanging(node);
          bound.push_back(node->GUID());
        }
    }
    Refusing([&] { KGraphTemplate::Set(graph, as, Member(op, "value")); });
    changed.insert(changed.end(), bound.begin(), bound.end());
  } else if (name == "SetInstanceValue") {
    auto node = NodeOf(graph, ParseGuid(Member(op, "node"), "node"));
    auto* instance = dynamic_cast<KGraphInstanceNode*>(node.get());
    if (!instance) throw KApiError(400, "Node " + node->GUID().ToString() + " is not a Graph Instance.");
    const std::string as = Text(op, "name");
    if (!instance->InnerGraph())
      throw KApiError(409, "The instance has no graph to take values: " + instance->ProblemText());
    // Called only for its refusal: a name the inner graph does not accept ends as a 400 before the
    // journal or the instance is touched.
    Refusing([&] { KGraphTemplate::Parameter(*instance->InnerGraph(), as); });
    journal.BeforeChanging(node);
    // The values are edited in a copy and handed back whole through SetValues.
    Value values = instance->Values();
    const Value& value = Member(op, "value");
    // Null takes the instance's own value away, so InstanceJson again shows the inner graph's. For
    // example, values {"scale": 4} with "scale" set to null become {}.
    if (value.is_null())
      values.erase(as);
    else
      values[as] = value;
    instance->SetValues(std::move(values));
    changed.push_back(node->GUID());
  } else {
    // Not an operation of this kind; nothing has been changed, so the caller can offer it
    // elsewhere.
    return false;
  }
  return true;
}

}  // namespace Quorvel::Kiln::KTemplateEdit
