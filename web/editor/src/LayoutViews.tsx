// How the editor's furniture looks on the canvas: a frame is a titled, coloured box behind the
// nodes it holds; a reroute is a dot with one slot on each side.
import { memo } from "react";
import { Handle, Position, type NodeProps } from "@xyflow/react";
import type { Json } from "./api";
import type { KilnFlowNode } from "./NodeView";

type Color = { r: number; g: number; b: number; a: number };

const css = (c: Color | undefined) =>
  c ? `rgba(${Math.round(c.r * 255)}, ${Math.round(c.g * 255)}, ${Math.round(c.b * 255)}, ${c.a})` : undefined;

/// The frame's size from its stored parameter, in canvas units.
export function frameSize(parameters: Record<string, Json>): { width: number; height: number } {
  const size = parameters.size as { x: number; y: number } | undefined;
  return { width: size?.x ?? 400, height: size?.y ?? 260 };
}

function FrameViewImpl({ data, selected }: NodeProps<KilnFlowNode>) {
  const { node } = data;
  const title = (node.parameters.title as string | null) ?? "";
  const text = (node.parameters.text as string | null) ?? "";
  return (
    <div
      className={`kiln-frame ${selected ? "selected" : ""}`}
      data-guid={node.guid}
      data-title={node.title}
      style={{ ...frameSize(node.parameters), background: css(node.parameters.color as Color) }}
    >
      <div className="frame-title">{title}</div>
      {text && <div className="frame-text">{text}</div>}
    </div>
  );
}

function RerouteViewImpl({ data, selected }: NodeProps<KilnFlowNode>) {
  const { node, kind } = data;
  const [input, output] = kind?.slots ?? [];
  return (
    <div className={`kiln-reroute ${selected ? "selected" : ""}`} data-guid={node.guid} data-title={node.title} title="Reroute">
      <Handle type="target" position={Position.Left} id={`in-${input?.id ?? 0}`} className="handle reroute-handle" />
      <Handle type="source" position={Position.Right} id={`out-${output?.id ?? 1}`} className="handle reroute-handle" />
    </div>
  );
}

export const FrameView = memo(FrameViewImpl);
export const RerouteView = memo(RerouteViewImpl);
