// The gestures on links: a node dropped on a link is spliced into it, a drag from a linked input
// that ends on no slot takes the link away, and Ctrl + right-drag cuts the links it crosses.
import { useCallback, useRef, useState, type MutableRefObject, type PointerEvent } from "react";
import type { FinalConnectionState, OnConnectStartParams } from "@xyflow/react";
import { newGuid, type GraphState, type Operation } from "./api";
import { linkUnder, linksCrossing } from "./linkGeometry";
import type { KilnFlowNode } from "./NodeView";
import type { Point } from "./useGraphSession";

// A press on a slot that moves less than this is a click, which leaves the link alone.
const kDetachDistance = 12;

interface Session {
  latest: () => GraphState | null;
  edit: (operations: Operation[]) => Promise<boolean>;
}

/// The operations that put `node` into the link `guid`: the link's source into the node's first
/// input, the node's main output into the link's input; null for a node that is linked already.
function spliceOperations(state: GraphState, node: KilnFlowNode, guid: string): Operation[] | null {
  const link = state.edges.find((e) => e.guid === guid);
  const slots = node.data.node.slots ?? node.data.kind?.slots ?? [];
  const inputs = slots.filter((s) => s.direction === "input");
  const output = slots.find((s) => s.direction === "output");
  if (!link || !inputs.length || !output) return null;
  if (state.edges.some((e) => e.from.node === node.id || e.to.node === node.id)) return null;
  return [
    { op: "RemoveEdges", edges: [guid] },
    { op: "AddEdge", guid: newGuid(), from: link.from, to: { node: node.id, slot: inputs[0].id } },
    { op: "AddEdge", guid: newGuid(), from: { node: node.id, slot: output.id }, to: link.to },
  ];
}

export function useLinkGestures({ latest, edit }: Session, pointer: MutableRefObject<Point>) {
  const pressedAt = useRef<Point | null>(null);
  const [stroke, setStroke] = useState<Point[] | null>(null);

  /// After a single node was dragged: splices it into the link under it, when it has none yet.
  const spliceOnDrop = useCallback(
    (node: KilnFlowNode): Operation[] => {
      const state = latest();
      const element = document.querySelector(`.react-flow__node[data-id="${node.id}"]`);
      if (!state || !element || node.type === "frame") return [];
      const under = linkUnder(element.getBoundingClientRect());
      return (under && spliceOperations(state, node, under)) || [];
    },
    [latest],
  );

  const onConnectStart = useCallback(
    (_: unknown, params: OnConnectStartParams) => {
      pressedAt.current = params.handleType === "target" ? { ...pointer.current } : null;
    },
    [pointer],
  );

  const onConnectEnd = useCallback(
    (_: unknown, connection: FinalConnectionState) => {
      const from = pressedAt.current;
      pressedAt.current = null;
      if (!from || connection.isValid || !connection.fromHandle || !connection.fromNode) return;
      if (Math.hypot(pointer.current.x - from.x, pointer.current.y - from.y) < kDetachDistance) return;
      const slot = Number((connection.fromHandle.id ?? "").split("-")[1]);
      const occupied = latest()?.edges.filter((e) => e.to.node === connection.fromNode!.id && e.to.slot === slot) ?? [];
      if (occupied.length) edit([{ op: "RemoveEdges", edges: occupied.map((e) => e.guid) }]);
    },
    [latest, edit, pointer],
  );

  // The stroke lives in a ref, so that a release read before the last move has rendered still has it.
  const cutting = useRef<Point[] | null>(null);
  const cutHandlers = {
    onPointerDownCapture: (e: PointerEvent) => {
      if (e.button !== 2 || !(e.ctrlKey || e.metaKey)) return;
      e.preventDefault();
      e.stopPropagation();
      cutting.current = [{ x: e.clientX, y: e.clientY }];
      setStroke(cutting.current);
    },
    onPointerMoveCapture: (e: PointerEvent) => {
      if (!cutting.current) return;
      e.stopPropagation();
      cutting.current = [...cutting.current, { x: e.clientX, y: e.clientY }];
      setStroke(cutting.current);
    },
    onPointerUpCapture: (e: PointerEvent) => {
      if (!cutting.current) return;
      e.stopPropagation();
      const cut = linksCrossing([...cutting.current, { x: e.clientX, y: e.clientY }]);
      cutting.current = null;
      setStroke(null);
      if (cut.length) edit([{ op: "RemoveEdges", edges: cut }]);
    },
  };

  return { spliceOnDrop, onConnectStart, onConnectEnd, cutHandlers, stroke };
}
