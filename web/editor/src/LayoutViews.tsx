// How the editor's furniture looks on the canvas: a frame is a titled, coloured box behind the
// nodes it holds; a reroute is a dot with one slot on each side.
import { createContext, memo, useContext } from "react";
import { Handle, NodeResizer, Position, type NodeProps } from "@xyflow/react";
import type { Json } from "./api";
import type { KilnFlowNode } from "./NodeView";

type Color = { r: number; g: number; b: number; a: number };

const css = (c: Color | undefined) =>
  c ? `rgba(${Math.round(c.r * 255)}, ${Math.round(c.g * 255)}, ${Math.round(c.b * 255)}, ${c.a})` : undefined;

/// Where a frame resized by hand now lies, to be stored: its new corner and size, in canvas units.
export const FrameResized = createContext<(guid: string, box: { x: number; y: number; width: number; height: number }) => void>(
  () => {},
);

/// The frame's size from its stored parameter, in canvas units.
export function frameSize(parameters: Record<string, Json>): { width: number; height: number } {
  const size = parameters.size as { x: number; y: number } | undefined;
  return { width: size?.x ?? 400, height: size?.y ?? 260 };
}

function FrameViewImpl({ data, selected }: NodeProps<KilnFlowNode>) {
  const { node } = data;
  const title = (node.parameters.title as string | null) ?? "";
  const text = (node.parameters.text as string | null) ?? "";
  const resized = useContext(FrameResized);
  return (
    <>
      <NodeResizer isVisible={selected} minWidth={40} minHeight={40} onResizeEnd={(_, box) => resized(node.guid, box)} />
      <div
        className={`kiln-frame ${selected ? "selected" : ""}`}
        data-guid={node.guid}
        data-title={node.title}
        style={{ width: "100%", height: "100%", background: css(node.parameters.color as Color) }}
      >
        <div className="frame-title">{title}</div>
        {text && <div className="frame-text">{text}</div>}
      </div>
    </>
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
