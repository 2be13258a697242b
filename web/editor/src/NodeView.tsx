import { createContext, memo, useContext, useLayoutEffect, useRef, useState, type RefObject } from "react";
import { Handle, Position, type Node, type NodeProps } from "@xyflow/react";
import { Picture } from "./Picture";
import { thumbnail, type GraphNode, type NodeKind, type SlotDescription } from "./api";

export type KilnNodeData = { node: GraphNode; kind: NodeKind | undefined; graph: string };
export type KilnFlowNode = Node<KilnNodeData, "kiln" | "frame" | "reroute">;

/// The thumbnail size nodes ask for; the canvas shows it at 96 x 96.
export const kNodeThumbnailSize = 128;

export const slotHandle = (slot: SlotDescription) => `${slot.direction === "input" ? "in" : "out"}-${slot.id}`;

/// The node whose label is being typed, and what takes the typed label (null: left as it was).
export const LabelEditing = createContext<{ guid: string | null; done: (guid: string, label: string | null) => void }>({
  guid: null,
  done: () => {},
});

function LabelField({ guid, shown }: { guid: string; shown: string }) {
  const { done } = useContext(LabelEditing);
  const finished = useRef(false);
  const finish = (label: string | null) => {
    if (finished.current) return;
    finished.current = true;
    done(guid, label);
  };
  return (
    <input
      className="node-label-field nodrag"
      aria-label="Node label"
      autoFocus
      defaultValue={shown}
      onFocus={(e) => e.currentTarget.select()}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === "Enter") finish(e.currentTarget.value.trim());
        if (e.key === "Escape") finish(null);
      }}
      onBlur={(e) => finish(e.currentTarget.value.trim())}
    />
  );
}

/// The line a muted node's texture takes, from its first input to its main output, measured from
/// the slots as laid out.
function BypassLine({ body }: { body: RefObject<HTMLDivElement | null> }) {
  const [line, setLine] = useState<{ y1: number; y2: number; width: number } | null>(null);
  useLayoutEffect(() => {
    const b = body.current;
    const input = b?.querySelector<HTMLElement>(".slot-in");
    const output = b?.querySelector<HTMLElement>(".slot-out");
    if (!b || !input || !output) return;
    const top = b.getBoundingClientRect().top;
    const middle = (e: HTMLElement) => {
      const r = e.getBoundingClientRect();
      return (r.top + r.height / 2 - top) / (b.getBoundingClientRect().height / b.offsetHeight || 1);
    };
    setLine({ y1: middle(input), y2: middle(output), width: b.offsetWidth });
  }, [body]);
  if (!line) return null;
  return (
    <svg className="bypass-line" width={line.width} height="100%" aria-hidden>
      <line x1={0} y1={line.y1} x2={line.width} y2={line.y2} />
    </svg>
  );
}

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
  const renaming = useContext(LabelEditing).guid === node.guid;
  const body = useRef<HTMLDivElement>(null);
  return (
    <div className={`kiln-node ${selected ? "selected" : ""} ${node.muted ? "muted" : ""}`} data-guid={node.guid} data-title={node.title}
      data-muted={node.muted || undefined}>
      <div className={`node-title title-${mainType.toLowerCase()}`}>
        {renaming ? <LabelField guid={node.guid} shown={node.label || node.title} /> : <span className="node-name">{node.label || node.title}</span>}
        {/* A labelled node still says what kind it is. */}
        {node.label && !renaming && <span className="node-subtitle node-kind">{node.title}</span>}
        {/* Instances of different graphs look alike but for the graph they name. */}
        {node.instance && <span className="node-subtitle">{String(node.parameters.graphPath ?? "").replace(/\.kiln$/, "")}</span>}
      </div>
      <div className="node-body" ref={body}>
        {node.muted && <BypassLine body={body} />}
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
