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
#include "nodes/outputs/KOutputNode.h"

namespace Quorvel::Kiln::Cli {

namespace {

using Engine::Json::Value;

Value SlotJson(const KSlotReference& slot) {
  return {{"node", slot.nodeGuid.ToString()}, {"slot", slot.slotId}};
}

/// The stable form documented in docs/cli.md.
Value GraphJson(const GraphSource& source, KGraphHost& host) {
  KGraph& graph = host.Graph();
  const KGraphData& data = *graph.GraphData();
  Value nodes = Value::array();
  for (const auto& node : data.Nodes()) {
    Value parameters = CurrentValues(*node);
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
  }
  Value edges = Value::array();
  for (const auto& edge : data.Edges())
    edges.push_back({{"guid", edge->GUID().ToString()},
                     {"from", SlotJson(edge->OutputSlot())},
                     {"to", SlotJson(edge->InputSlot())}});
  Value outputs = Value::array();
  for (const auto& output : host.Outputs())
    outputs.push_back({{"id", output->OutputId().value ? Value(*output->OutputId().value) : Value(nullptr)},
                       {"usage", UsageName(output->Usage().value)},
                       {"node", output->GUID().ToString()}});
  return {{"graph", source.Name()},
          {"resolution", {{"width", graph.BaseResolution().x}, {"height", graph.BaseResolution().y}}},
          {"highPrecision", graph.UseHighPrecision()},
          {"nodes", std::move(nodes)},
          {"edges", std::move(edges)},
          {"outputs", std::move(outputs)}};
}

/// "2 (Height)" for an enumeration, the stored JSON otherwise.
std::string ValueText(const KParameterDescription& p, const Value& value) {
  for (const auto& member : p.members)
    if (value.is_number_integer() && value.get<int>() == member.value)
      return value.dump() + " (" + member.name + ")";
  return value.dump();
}

void WriteText(const Value& g, KGraphHost& host, std::ostream& out) {
  const Value& size = g["resolution"];
  out << g["graph"].get<std::string>() << ": " << size["width"] << "x" << size["height"] << ", "
      << (g["highPrecision"].get<bool>() ? "high" : "low") << " precision, " << g["nodes"].size() << " node"
      << (g["nodes"].size() == 1 ? "" : "s") << ", " << g["edges"].size() << " edge"
      << (g["edges"].size() == 1 ? "" : "s") << "\n";
  std::map<std::string, std::string> titles;
  for (const Value& node : g["nodes"]) titles[node["guid"]] = node["title"];
  std::map<std::string, std::vector<const Value*>> edgesInto;
  for (const Value& edge : g["edges"]) edgesInto[edge["to"]["node"]].push_back(&edge);
  const auto& nodes = host.Graph().GraphData()->Nodes();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const Value& node = g["nodes"][i];
    out << "  " << node["guid"].get<std::string>() << "  " << node["title"].get<std::string>() << " ("
        << node["class"].get<std::string>() << ")\n";
    const Value current = CurrentValues(*nodes[i]);
    for (const auto& p : DescribeNode(*nodes[i]).parameters)
      out << "    " << p.name << " = " << ValueText(p, current[p.name]) << "\n";
    for (const Value* edgeInto : edgesInto[node["guid"]]) {
      const Value& edge = *edgeInto;
      const std::string from = edge["from"]["node"];
      out << "    input " << edge["to"]["slot"] << " <- " << from << " ("
          << (titles.contains(from) ? titles[from] : std::string("no such node")) << ") slot "
          << edge["from"]["slot"] << "\n";
    }
  }
  out << "  outputs:" << (g["outputs"].empty() ? " none" : "") << "\n";
  for (const Value& output : g["outputs"])
    out << "    " << (output["id"].is_string() ? output["id"].get<std::string>() : std::string("(no id)"))
        << "  usage " << output["usage"].get<std::string>() << "  node " << output["node"].get<std::string>()
        << "\n";
}

}  // namespace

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
        ReportLostElements(source.Name(), host, "showing the graph", err);
        status = kFailure;
      }
      Value g = GraphJson(source, host);
      if (json)
        all.push_back(std::move(g));
      else
        WriteText(g, host, out);
    } catch (const std::exception& e) {
      err << "error: " << e.what() << "\n";
      status = kFailure;
    }
  }
  if (json) out << all.dump(2) << "\n";
  return status;
}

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
  command->get_option("graphs")->required(false)->excludes(devices);
  return {command, [args](const CommandStreams& io) {
            if (args->devices) return ListDevices(args->json, io.out);
            // The line of any command missing its graphs, which --devices alone does without.
            if (args->graphs.empty()) throw UsageError("graphs is required; see 'kiln info --help'.");
            return Info(args->graphs, args->json, io.in, io.out, io.err);
          }};
}

}  // namespace Quorvel::Kiln::Cli
