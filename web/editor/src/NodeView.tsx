import { memo } from "react";
import { Handle, Position, type Node, type NodeProps } from "@xyflow/react";
import { Picture } from "./Picture";
import { thumbnail, type GraphNode, type NodeKind, type SlotDescription } from "./api";

export type KilnNodeData = { node: GraphNode; kind: NodeKind | undefined; graph: string };
export type KilnFlowNode = Node<KilnNodeData, "kiln" | "frame" | "reroute">;

/// The thumbnail size nodes ask for; the canvas shows it at 96 x 96.
export const kNodeThumbnailSize = 128;

export const slotHandle = (slot: SlotDescription) => `${slot.direction === "input" ? "in" : "out"}-${slot.id}`;

function Slot({ slot }: { slot: SlotDescription }) {
  const input = slot.direction === "input";
  return (
    <div className={`slot ${input ? "slot-in" : "slot-out"}`}>
      <Handle
        type={input ? "target" : "source"}
        position={input ? Position.Left : Position.Right}
        id={slotHandle(slot)}
        className={`handle handle-${slot.dataType.toLowerCase()}`}
        title={`${slot.name} (${slot.dataType})`}
      />
      <span className="slot-name">{slot.name}</span>
    </div>
  );
}

function NodeViewImpl({ data, selected }: NodeProps<KilnFlowNode>) {
  const { node, kind, graph } = data;
  const slots = node.slots ?? kind?.slots ?? [];
  const inputs = slots.filter((s) => s.direction === "input");
  const outputs = slots.filter((s) => s.direction === "output");
  const mainType = outputs[0]?.dataType ?? "RGBA";
  return (
    <div className={`kiln-node ${selected ? "selected" : ""}`} data-guid={node.guid} data-title={node.title}>
      <div className={`node-title title-${mainType.toLowerCase()}`}>
        {node.title}
        {/* Instances of different graphs look alike but for the graph they name. */}
        {node.instance && <span className="node-subtitle">{String(node.parameters.graphPath ?? "").replace(/\.kiln$/, "")}</span>}
      </div>
      <div className="node-body">
        <div className="slots">{inputs.map((s) => <Slot key={s.id} slot={s} />)}</div>
        {/* A node without outputs (Graph Parameters) runs but has no picture to show. */}
        {node.picture > 0 && outputs.length > 0 ? (
          <Picture
            className="thumbnail"
            draggable={false}
            alt={`${node.title} picture`}
            call={thumbnail(graph, node.guid, node.picture, kNodeThumbnailSize)}
            data-picture={node.picture}
          />
        ) : (
          <div className="thumbnail empty" />
        )}
        <div className="slots">{outputs.map((s) => <Slot key={s.id} slot={s} />)}</div>
      </div>
      <div className="node-footer">{node.picture > 0 ? `${node.ms} ms` : "not drawn"}</div>
    </div>
  );
}

export const NodeView = memo(NodeViewImpl);
