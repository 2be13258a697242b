// The node canvas: React Flow's nodes and edges made from the graph's state, and the gestures on
// it (dragging nodes, connecting slots, the canvas's own menu) turned into edits.
import { useCallback, useEffect, useRef, useState, type MutableRefObject, type RefObject } from "react";
import {
  Background,
  Controls,
  MiniMap,
  ReactFlow,
  applyEdgeChanges,
  useNodesInitialized,
  useReactFlow,
  applyNodeChanges,
  type Connection,
  type Edge,
  type EdgeChange,
  type NodeChange,
} from "@xyflow/react";
import { newGuid, type GraphState, type NodeKind, type Operation } from "./api";
import { kFrameType, kRerouteType, nodeBox } from "./layout";
import { FrameResized, FrameView, RerouteView, frameSize } from "./LayoutViews";
import { NodeView, type KilnFlowNode } from "./NodeView";
import { useLinkGestures } from "./useLinkGestures";
import { keepView, keptView } from "./viewMemory";
import type { GraphSession, Point } from "./useGraphSession";

const nodeTypes = { kiln: NodeView, frame: FrameView, reroute: RerouteView };
// A graph this big no longer fits the view readably, and the minimap shows where one is.
const kMiniMapNodes = 30;

const viewOf = (type: string): "kiln" | "frame" | "reroute" => (type === kFrameType ? "frame" : type === kRerouteType ? "reroute" : "kiln");

const slotOf = (handle: string | null | undefined) => Number((handle ?? "").split("-")[1]);

export interface CanvasElements {
  nodes: KilnFlowNode[];
  edges: Edge[];
  onNodesChange: (changes: NodeChange<KilnFlowNode>[]) => void;
  onEdgesChange: (changes: EdgeChange[]) => void;
  /// Nodes to select once the next state arrives (nodes just added or pasted).
  selectAfter: MutableRefObject<Set<string> | null>;
}

/// The canvas's elements, following the graph: unchanged nodes keep their objects so that they do
/// not redraw. Selecting a node focuses it; a focused node that goes away is no longer focused.
export function useCanvasElements(
  graph: string,
  state: GraphState | null,
  kindsByType: Map<string, NodeKind>,
  focus: string | null,
  setFocus: (guid: string | null) => void,
): CanvasElements {
  const [nodes, setNodes] = useState<KilnFlowNode[]>([]);
  const [edges, setEdges] = useState<Edge[]>([]);
  const selectAfter = useRef<Set<string> | null>(null);

  useEffect(() => {
    if (!state) return;
    setNodes((previous) => {
      const old = new Map(previous.map((n) => [n.id, n]));
      const selected = selectAfter.current;
      selectAfter.current = null;
      return state.nodes.map((n) => {
        const before = old.get(n.guid);
        const isSelected = selected ? selected.has(n.guid) : (before?.selected ?? false);
        if (before && JSON.stringify(before.data.node) === JSON.stringify(n) && before.selected === isSelected) return before;
        // The canvas's own fields (measured size, dragging) stay, or edges vanish until it measures again.
        const data = { node: n, kind: kindsByType.get(n.type), graph };
        // Frames lie behind every node and are as big as they are stored.
        const frame = n.type === kFrameType ? { zIndex: -1, ...frameSize(n.parameters) } : {};
        if (before) return { ...before, position: n.position, data, selected: isSelected, ...frame };
        return { id: n.guid, type: viewOf(n.type), position: n.position, data, selected: isSelected, ...frame };
      });
    });
    setEdges((previous) => {
      const selected = new Set(previous.filter((e) => e.selected).map((e) => e.id));
      // A reroute carries whatever feeds it, so its links take the colour of the link that enters it.
      const dataTypeOf = (from: { node: string; slot: number }, depth = 0): string => {
        const node = state.nodes.find((n) => n.guid === from.node);
        const type = node?.type ?? "";
        const entering = type === kRerouteType && depth < 64 ? state.edges.find((e) => e.to.node === from.node) : undefined;
        if (entering) return dataTypeOf(entering.from, depth + 1);
        return (node?.slots ?? kindsByType.get(type)?.slots)?.find((s) => s.id === from.slot && s.direction === "output")?.dataType ?? "RGBA";
      };
      return state.edges.map((e) => {
        const dataType = dataTypeOf(e.from);
        return {
          id: e.guid,
          source: e.from.node,
          sourceHandle: `out-${e.from.slot}`,
          target: e.to.node,
          targetHandle: `in-${e.to.slot}`,
          className: `edge-${dataType.toLowerCase()}`,
          selected: selected.has(e.guid),
        };
      });
    });
    if (selectAfter.current === null && focus && !state.nodes.some((n) => n.guid === focus)) setFocus(null);
  }, [state, kindsByType, graph]); // eslint-disable-line react-hooks/exhaustive-deps

  const onNodesChange = useCallback(
    (changes: NodeChange<KilnFlowNode>[]) => {
      setNodes((ns) => applyNodeChanges(changes.filter((c) => c.type !== "remove"), ns));
      for (const c of changes) if (c.type === "select" && c.selected) setFocus(c.id);
    },
    [setFocus],
  );
  const onEdgesChange = useCallback(
    (changes: EdgeChange[]) => setEdges((es) => applyEdgeChanges(changes.filter((c) => c.type !== "remove"), es)),
    [],
  );
  return { nodes, edges, onNodesChange, onEdgesChange, selectAfter };
}

/// Frames the graph once, as it opens, unless this tab kept a view of it; a graph opened empty is
/// never framed, so the first nodes added land where they were asked for with the view left alone.
function useFitOnOpen(storedNodes: number | null, kept: boolean) {
  const flow = useReactFlow();
  const measured = useNodesInitialized();
  const done = useRef(kept);
  useEffect(() => {
    if (done.current || storedNodes === null) return;
    if (storedNodes === 0) done.current = true;
    else if (measured) {
      done.current = true;
      flow.fitView({ maxZoom: 1, duration: 0 });
    }
  }, [flow, storedNodes, measured]);
}

interface Props {
  graph: string;
  elements: CanvasElements;
  session: Pick<GraphSession, "state" | "latest" | "edit">;
  /// Where the pointer is, for the message of a refused connection.
  pointer: MutableRefObject<Point>;
  box: RefObject<HTMLDivElement | null>;
  onMenu: (screen: Point) => void;
  onNodeMenu: (screen: Point, guid: string) => void;
  onPaneClick: () => void;
  onNodeOpen: (guid: string) => void;
}

export function GraphCanvas({ graph, elements, session, pointer, box, onMenu, onNodeMenu, onPaneClick, onNodeOpen }: Props) {
  const { latest, edit } = session;
  const [openedAt] = useState(() => keptView(graph));
  useFitOnOpen(session.state?.nodes.length ?? null, openedAt !== null);
  const links = useLinkGestures(session, pointer);
  // The minimap redraws every node at every step of a drag; it is put away meanwhile.
  const [dragging, setDragging] = useState(false);
  // The nodes a dragged frame carries with it, and where they were when the drag began.
  const carried = useRef<Map<string, Point>>(new Map());

  const onNodeDragStart = useCallback(
    (_: unknown, _node: KilnFlowNode, dragged: KilnFlowNode[]) => {
      setDragging(true);
      carried.current = new Map();
      const moving = new Set(dragged.map((n) => n.id));
      for (const frame of dragged.filter((n) => n.type === "frame")) {
        const f = nodeBox(frame);
        for (const n of elements.nodes) {
          const b = nodeBox(n);
          if (moving.has(n.id) || b.x < f.x || b.y < f.y || b.x + b.width > f.x + f.width || b.y + b.height > f.y + f.height)
            continue;
          carried.current.set(n.id, { ...n.position });
        }
      }
    },
    [elements.nodes],
  );

  const onNodeDrag = useCallback(
    (_: unknown, node: KilnFlowNode) => {
      const was = latest()?.nodes.find((n) => n.guid === node.id)?.position;
      if (!was || !carried.current.size) return;
      const dx = node.position.x - was.x;
      const dy = node.position.y - was.y;
      elements.onNodesChange(
        [...carried.current].map(([id, p]) => ({ type: "position", id, position: { x: p.x + dx, y: p.y + dy } })),
      );
    },
    [latest, elements],
  );

  const onNodeDragStop = useCallback(
    (_: unknown, node: KilnFlowNode, dragged: KilnFlowNode[]) => {
      const was = latest()?.nodes.find((n) => n.guid === node.id)?.position;
      const riders = [...carried.current.keys()];
      carried.current = new Map();
      setDragging(false);
      if (!was) return;
      const delta = { x: node.position.x - was.x, y: node.position.y - was.y };
      if (delta.x === 0 && delta.y === 0) return;
      const moved = dragged.length ? dragged : [node];
      const splice = moved.length === 1 ? links.spliceOnDrop(node) : [];
      edit([{ op: "MoveNodes", nodes: [...moved.map((n) => n.id), ...riders], delta }, ...splice]);
    },
    [latest, edit, links],
  );

  const onFrameResized = useCallback(
    (guid: string, box: { x: number; y: number; width: number; height: number }) => {
      const was = latest()?.nodes.find((n) => n.guid === guid)?.position;
      if (!was) return;
      const operations: Operation[] = [];
      const delta = { x: Math.round(box.x - was.x), y: Math.round(box.y - was.y) };
      if (delta.x || delta.y) operations.push({ op: "MoveNodes", nodes: [guid], delta });
      operations.push({ op: "SetParameter", node: guid, name: "size", value: { x: Math.round(box.width), y: Math.round(box.height) } });
      edit(operations);
    },
    [latest, edit],
  );

  const onConnect = useCallback(
    (c: Connection) => {
      const to = { node: c.target, slot: slotOf(c.targetHandle) };
      const from = { node: c.source, slot: slotOf(c.sourceHandle) };
      const occupied = latest()?.edges.filter((e) => e.to.node === to.node && e.to.slot === to.slot) ?? [];
      const operations: Operation[] = [];
      if (occupied.length) operations.push({ op: "RemoveEdges", edges: occupied.map((e) => e.guid) });
      operations.push({ op: "AddEdge", guid: newGuid(), from, to });
      edit(operations, { record: true, at: { ...pointer.current } });
    },
    [latest, edit, pointer],
  );

  return (
    <div className="canvas" ref={box} {...links.cutHandlers}>
      <FrameResized.Provider value={onFrameResized}>
        <ReactFlow
          nodes={elements.nodes}
          edges={elements.edges}
          nodeTypes={nodeTypes}
          onNodesChange={elements.onNodesChange}
          onEdgesChange={elements.onEdgesChange}
          onNodeDragStart={onNodeDragStart}
          onNodeDrag={onNodeDrag}
          onNodeDragStop={onNodeDragStop}
          onNodeContextMenu={(e, n) => {
            e.preventDefault();
            if (!e.ctrlKey) onNodeMenu({ x: e.clientX, y: e.clientY }, n.id);
          }}
          onNodeDoubleClick={(_, n) => onNodeOpen(n.id)}
          onConnect={onConnect}
          onConnectStart={links.onConnectStart}
          onConnectEnd={links.onConnectEnd}
          onPaneContextMenu={(e) => {
            e.preventDefault();
            if (!e.ctrlKey) onMenu({ x: e.clientX, y: e.clientY });
          }}
          onPaneClick={onPaneClick}
          deleteKeyCode={null}
          multiSelectionKeyCode="Shift"
          // A selected frame would rise over the nodes it holds.
          elevateNodesOnSelect={false}
          minZoom={0.1}
          defaultViewport={openedAt ?? undefined}
          onMoveEnd={(_, view) => keepView(graph, view)}
          proOptions={{ hideAttribution: true }}
        >
          <Background gap={24} />
          <Controls showInteractive={false} />
          {elements.nodes.length >= kMiniMapNodes && !dragging && (
            <MiniMap pannable zoomable ariaLabel="Minimap" nodeColor={(n) => (n.type === "frame" ? "#3a4a60" : "#8d939c")} />
          )}
        </ReactFlow>
      </FrameResized.Provider>
      {links.stroke && (
        <svg className="cut-stroke">
          <polyline
            points={links.stroke.map((p) => `${p.x - (box.current?.getBoundingClientRect().left ?? 0)},${p.y - (box.current?.getBoundingClientRect().top ?? 0)}`).join(" ")}
          />
        </svg>
      )}
      {session.state?.error && <div className="graph-error">{session.state.error}</div>}
    </div>
  );
}
