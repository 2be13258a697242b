// info: what a graph holds, readably or as JSON, without a GPU.
#include <CLI/CLI.hpp>
#include <istream>
#include <map>
#include <ostream>

#include "CliOptions.h"
#include "CommandList.h"
#include "Commands.h"
#include "DeviceChoice.h"
#include "Diagnostics.h"
#include "GraphEdits.h"
#include "GraphInputs.h"
#include "KilnCli.h"
#include "LoadReport.h"
#include "graph/KAbstractTextureNode.h"
#include "graph/KEdge.h"
#include "graph/KGraphData.h"
#include "nodes/graphs/KGraphInputNode.h"
#include "nodes/graphs/KGraphInstanceNode.h"
#include "nodes/graphs/KGraphTemplate.h"
#include "nodes/outputs/KOutputNode.h"

namespace Quorvel::Kiln::Cli {

namespace {

using Engine::Json::Value;

// One end of an edge. The node is written as the same GUID text as the "guid" of its node object,
// which is what lets WriteText match edges to nodes by string.
Value SlotJson(const KSlotReference& slot) {
  return {{"node", slot.nodeGuid.ToString()}, {"slot", slot.slotId}};
}

/// Each exposed parameter of `graph` with its type, default, range, members and bindings; and the
/// defaults by name in `preset`, the shape `render --params` reads.
Value ExposedJson(KGraph& graph, Value& preset) {
  Value parameters = Value::array();
  for (const KExposedParameter& p : KGraphTemplate::Parameters(graph)) {
    // A parameter with no stored default reports the value the graph holds now, so "default" and
    // the preset entry get the same value either way.
    const Value value = p.stored.defaultValue.is_null() ? KGraphTemplate::CurrentValue(graph, p.stored.name)
                                                        : p.stored.defaultValue;
    Value bindings = Value::array();
    for (const KGraphParameterBinding& b : p.stored.bindings)
      bindings.push_back({{"node", b.nodeGuid}, {"field", b.field}});
    Value entry = {{"name", p.stored.name}, {"label", p.stored.label}, {"type", p.field.type},
                   {"default", value},      {"group", p.stored.group}, {"text", p.stored.text},
                   {"bindings", bindings}};
    // Each bound is optional by itself and its key is left out when there is none.
    // WriteTemplateText therefore asks for "min" and "max" with contains.
    if (p.field.min) entry["min"] = p.field.BoundJson(*p.field.min);
    if (p.field.max) entry["max"] = p.field.BoundJson(*p.field.max);
    if (!p.field.members.empty()) {
      Value members = Value::array();
      for (const auto& m : p.field.members) members.push_back({{"name", m.name}, {"value", m.value}});
      entry["members"] = std::move(members);
    }
    parameters.push_back(std::move(entry));
    // The preset is keyed by name, so if two parameters shared a name the later value would
    // replace the earlier one here, while the array would keep both.
    preset[p.stored.name] = value;
  }
  return parameters;
}

/// The exposed parameters, the graph's inputs and the preset of the defaults, added to the
/// graph's object.
void AddTemplateJson(KGraph& graph, Value& g) {
  // ExposedJson fills this object as a side effect, so it has to run before the preset is moved
  // into the graph's object.
  Value preset = Value::object();
  Value parameters = ExposedJson(graph, preset);
  Value inputs = Value::array();
  for (const auto& input : graph.GraphData()->GetNodeOfType<KGraphInputNode>()) {
    Value color;
    Engine::Json::Codec<Engine::Color>::Write(color, input->Color().value);
    // An input without an id is still listed, with a null id. WriteTemplateText tests for a string
    // and prints "(no id)" in that case.
    inputs.push_back(
        {{"id", input->InputId().value ? Value(*input->InputId().value) : Value(nullptr)},
         {"dataType", input->DataType().value == KGraphInputNode::KDataType::Gray ? "Gray" : "RGBA"},
         {"color", std::move(color)},
         {"node", input->GUID().ToString()}});
  }
  g["exposedParameters"] = std::move(parameters);
  g["graphInputs"] = std::move(inputs);
  g["preset"] = std::move(preset);
}

/// The stable form documented in docs/cli.md.
Value GraphJson(const GraphSource& source, KGraphHost& host) {
  KGraph& graph = host.Graph();
  const KGraphData& data = *graph.GraphData();
  Value nodes = Value::array();
  // The array keeps the order of data.Nodes(). WriteText pairs the two by index, so skipping or
  // sorting nodes here would print parameters under the wrong node.
  for (const auto& node : data.Nodes()) {
    Value parameters = CurrentValues(*node);
    // An instance's values are parameters of the inner graph, set on the instance.
    const auto* instance = dynamic_cast<const KGraphInstanceNode*>(node.get());
    if (instance) parameters["values"] = instance->Values();
    Value slots = Value::array();
    for (const auto& slot : node->Slots())
      slots.push_back({{"id", slot->Id()},
                       {"name", slot->Name()},
                       {"direction", slot->SlotType() == KSlotType::Input ? "input" : "output"},
                       {"dataType", slot->DataType() == KSlotDataType::Gray ? "Gray" : "RGBA"}});
    nodes.push_back({{"guid", node->GUID().ToString()},
                     {"class", std::string(node->ClassName())},
                     {"title", std::string(node->Descriptor().title)},
                     {"slots", std::move(slots)},
                     {"parameters", std::move(parameters)}});
    // "label" and "muted" exist only when they say something. A missing key means no label or not
    // muted, and WriteText checks for the key before it prints.
    if (!node->Label().empty()) nodes.back()["label"] = node->Label();
    if (node->Muted()) nodes.back()["muted"] = true;
    // An instance whose inner graph is not available gets no "instanceOf" at all. The defaults
    // object only satisfies ExposedJson and is dropped, because the "preset" of the result belongs
    // to the outer graph alone.
    if (instance && instance->InnerGraph()) {
      Value defaults = Value::object();
      nodes.back()["instanceOf"] = {{"file", instance->InnerFile().string()},
                                    {"exposedParameters", ExposedJson(*instance->InnerGraph(), defaults)}};
    }
  }
  Value edges = Value::array();
  for (const auto& edge : data.Edges())
    edges.push_back({{"guid", edge->GUID().ToString()},
                     {"from", SlotJson(edge->OutputSlot())},
                     {"to", SlotJson(edge->InputSlot())}});
  Value outputs = Value::array();
  // Outputs come from the host, not from the node list above, so an output node appears both here
  // and under "nodes", tied together by its GUID.
  for (const auto& output : host.Outputs())
    outputs.push_back({{"id", output->OutputId().value ? Value(*output->OutputId().value) : Value(nullptr)},
                       {"usage", UsageName(output->Usage().value)},
                       {"node", output->GUID().ToString()}});
  Value g = {{"graph", source.Name()},
             {"resolution", {{"width", graph.BaseResolution().x}, {"height", graph.BaseResolution().y}}},
             {"highPrecision", graph.UseHighPrecision()},
             {"nodes", std::move(nodes)},
             {"edges", std::move(edges)},
             {"outputs", std::move(outputs)}};
  // Adds its three keys to the finished object. WriteTemplateText reads "exposedParameters" and
  // "graphInputs" without testing for them, so this call must not become conditional.
  AddTemplateJson(graph, g);
  return g;
}

/// "mortarWidth  float, 0.0 to 0.5  = 0.05  Mortar width: The mortar's share of a brick".
void WriteTemplateText(const Value& g, std::ostream& out) {
  // The heading is printed only when there is something to list, so a graph without exposed
  // parameters shows no empty section.
  if (!g["exposedParameters"].empty()) out << "  exposed parameters:\n";
  for (const Value& p : g["exposedParameters"]) {
    // An empty type is spelled out as "no type", which keeps the columns of the line readable.
    std::string type = p["type"].get<std::string>().empty() ? "no type" : p["type"].get<std::string>();
    if (p.contains("members")) {
      std::string members;
      for (const Value& m : p["members"])
        members += (members.empty() ? "" : ", ") + m["name"].get<std::string>();
      type += " (" + members + ")";
    }
    // A range of 0.0 and 0.5 reads ", 0.0 to 0.5". With only the lower bound it reads ", at least
    // 0.0", with only the upper one ", at most 0.5", and with neither nothing is added.
    if (p.contains("min") && p.contains("max"))
      type += ", " + p["min"].dump() + " to " + p["max"].dump();
    else if (p.contains("min"))
      type += ", at least " + p["min"].dump();
    else if (p.contains("max"))
      type += ", at most " + p["max"].dump();
    out << "    " << p["name"].get<std::string>() << "  " << type << "  = " << p["default"].dump();
    if (!p["group"].get<std::string>().empty()) out << "  [" << p["group"].get<std::string>() << "]";
    // The label is left out when it equals the name, since it would only say the same word twice.
    if (p["label"] != p["name"]) out << "  " << p["label"].get<std::string>();
    if (!p["text"].get<std::string>().empty()) out << "  -- " << p["text"].get<std::string>();
    out << "\n";
  }
  if (!g["graphInputs"].empty()) out << "  graph inputs:\n";
  for (const Value& input : g["graphInputs"])
    out << "    " << (input["id"].is_string() ? input["id"].get<std::string>() : std::string("(no id)"))
        << "  " << input["dataType"].get<std::string>() << "  node " << input["node"].get<std::string>()
        << "\n";
}

/// "2 (Height)" for an enumeration, the stored JSON otherwise.
std::string ValueText(const KParameterDescription& p, const Value& value) {
  // Only integers are matched against the members. An integer that matches none, or a parameter
  // without members, falls through to the plain JSON, so an unexpected value is still shown.
  for (const auto& member : p.members)
    if (value.is_number_integer() && value.get<int>() == member.value)
      return value.dump() + " (" + member.name + ")";
  return value.dump();
}

// Prints the object GraphJson built, but goes back to the host for the parameter descriptions,
// which name the enumeration members. Both arguments must describe the same graph, with no change
// in between.
void WriteText(const Value& g, KGraphHost& host, std::ostream& out) {
  const Value& size = g["resolution"];
  out << g["graph"].get<std::string>() << ": " << size["width"] << "x" << size["height"] << ", "
      << (g["highPrecision"].get<bool>() ? "high" : "low") << " precision, " << g["nodes"].size() << " node"
      << (g["nodes"].size() == 1 ? "" : "s") << ", " << g["edges"].size() << " edge"
      << (g["edges"].size() == 1 ? "" : "s") << "\n";
  std::map<std::string, std::string> titles;
  // Collected before any node is printed, because an edge may come from a node that stands later
  // in the list.
  for (const Value& node : g["nodes"]) titles[node["guid"]] = node["title"];
  // Edges grouped by the node they lead into, so each node prints its inputs without a search
  // through all edges. The pointers refer into g, which must stay unchanged while the map is in
  // use.
  std::map<std::string, std::vector<const Value*>> edgesInto;
  for (const Value& edge : g["edges"]) edgesInto[edge["to"]["node"]].push_back(&edge);
  const auto& nodes = host.Graph().GraphData()->Nodes();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const Value& node = g["nodes"][i];
    out << "  " << node["guid"].get<std::string>() << "  " << node["title"].get<std::string>() << " ("
        << node["class"].get<std::string>() << ")";
    if (node.contains("label")) out << "  label " << node["label"].dump();
    if (node.contains("muted")) out << "  muted";
    out << "\n";
    // The descriptions supply order and member names, and this object supplies the values, looked
    // up by parameter name.
    const Value current = CurrentValues(*nodes[i]);
    for (const auto& p : DescribeNode(*nodes[i]).parameters)
      out << "    " << p.name << " = " << ValueText(p, current[p.name]) << "\n";
    // The key GraphJson sets for a Graph Instance. Its values belong to parameters of the inner
    // graph, so they are printed as one JSON text.
    if (node["parameters"].contains("values"))
      out << "    values = " << node["parameters"]["values"].dump() << "\n";
    // Indexing the map gives a node without incoming edges an empty list, so the loop simply
    // prints nothing.
    for (const Value* edgeInto : edgesInto[node["guid"]]) {
      const Value& edge = *edgeInto;
      const std::string from = edge["from"]["node"];
      // The source is tested before its title is read, so an edge from an unknown GUID prints "no
      // such node" and adds no empty title to the map.
      out << "    input " << edge["to"]["slot"] << " <- " << from << " ("
          << (titles.contains(from) ? titles[from] : std::string("no such node")) << ") slot "
          << edge["from"]["slot"] << "\n";
    }
  }
  WriteTemplateText(g, out);
  out << "  outputs:" << (g["outputs"].empty() ? " none" : "") << "\n";
  for (const Value& output : g["outputs"])
    out << "    " << (output["id"].is_string() ? output["id"].get<std::string>() : std::string("(no id)"))
        << "  usage " << output["usage"].get<std::string>() << "  node " << output["node"].get<std::string>()
        << "\n";
}

}  // namespace

// Describes each graph by itself: one that fails to load puts an error line on err and sets the
// status, and the next is still shown. The arguments are expanded outside the try block, so a
// usage error leaves this function before any graph is loaded and becomes the usage status in Run.
int Info(const std::vector<std::string>& graphs, bool json, std::istream& in, std::ostream& out,
         std::ostream& err) {
  int status = kSuccess;
  Value all = Value::array();
  for (const GraphSource& source : ExpandGraphArguments(graphs)) {
    try {
      KGraphHost host = LoadGraphSource(source, in);
      for (const auto& warning : host.LoadWarnings())
        err << "warning: " << source.Name() << ": " << warning << "\n";
      if (host.LostElements()) {
        // The graph is still shown with what did load, but the exit status tells scripts that the
        // description is not complete.
        ReportLostElements(source.Name(), host, "showing the graph", err);
        status = kFailure;
      }
      Value g = GraphJson(source, host);
      // Text goes out graph by graph. JSON is collected, since the output has to be one array.
      if (json)
        all.push_back(std::move(g));
      else
        WriteText(g, host, out);
    } catch (const std::exception& e) {
      err << "error: " << e.what() << "\n";
      status = kFailure;
    }
  }
  // Graphs that threw are absent from the array, so the output stays valid JSON even if none
  // loaded: it is then "[]".
  if (json) out << all.dump(2) << "\n";
  return status;
}

// Registers the command and returns it with the function that runs it. The options write into
// Arguments during the parse, after this function has returned, so the struct is shared and the
// returned lambda keeps it alive until the run.
CommandEntry AddInfoCommand(CLI::App& app) {
  struct Arguments {
    std::vector<std::string> graphs;
    bool json = false;
    bool devices = false;
  };
  auto args = std::make_shared<Arguments>();
  auto* command = app.add_subcommand(
      "info", "Describe graphs: resolution, precision, nodes with their parameters, links and outputs.");
  AddGraphsArgument(*command, args->graphs);
  command->add_flag("--json", args->json, "As one JSON array with an object per graph");
  auto* devices = AddDevicesFlag(*command, args->devices);
  // Lifts the requirement so that --devices can stand alone, and makes the parser reject the two
  // together. The lambda below then has to check for missing graphs itself.
  command->get_option("graphs")->required(false)->excludes(devices);
  return {command, [args](const CommandStreams& io) {
            if (args->devices) return ListDevices(args->json, io.out);
            // The line of any command missing its graphs, which --devices alone does without.
            if (args->graphs.empty()) throw UsageError("graphs is required; see 'kiln info --help'.");
            return Info(args->graphs, args->json, io.in, io.out, io.err);
          }};
}

}  // namespace Quorvel::Kiln::Cli
