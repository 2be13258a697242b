// Copy, paste and removal of the canvas's selection, as edit operations. The clipboard is the
// browser's local storage, so that nodes copied in one tab paste into another graph.
import { newGuid, type GraphEdge, type GraphNode, type GraphState, type Operation } from "./api";
import { marksOf } from "./history";

const kClipboardKey = "kiln-clipboard";

interface Clipboard {
  nodes: (Pick<GraphNode, "guid" | "type" | "position" | "parameters"> & Partial<Pick<GraphNode, "muted" | "label">>)[];
  edges: Pick<GraphEdge, "from" | "to">[];
}

function clipOf(state: GraphState, chosen: Set<string>, keepInputs = false): Clipboard {
  return {
    nodes: state.nodes.filter((n) => chosen.has(n.guid)).map(({ guid, type, position, parameters, muted, label }) => ({ guid, type, position, parameters, muted, label })),
    edges: state.edges
      .filter((e) => chosen.has(e.to.node) && (chosen.has(e.from.node) || keepInputs))
      .map(({ from, to }) => ({ from, to })),
  };
}

/// Keeps the chosen nodes and the edges between them; false when there is nothing to copy.
export function copyNodes(state: GraphState | null, chosen: Set<string>): boolean {
  if (!state || chosen.size === 0) return false;
  localStorage.setItem(kClipboardKey, JSON.stringify(clipOf(state, chosen)));
  return true;
}

type Copies = { operations: Operation[]; nodes: Set<string> };

// An edge from a node outside the copies keeps its source.
function copiesOf(clip: Clipboard, offset: number): Copies | null {
  const guids = new Map(clip.nodes.map((n) => [n.guid, newGuid()]));
  const operations: Operation[] = [
    ...clip.nodes.map(
      (n): Operation => ({
        op: "AddNode",
        type: n.type,
        guid: guids.get(n.guid)!,
        position: { x: n.position.x + offset, y: n.position.y + offset },
        parameters: n.parameters,
        ...marksOf(n),
      }),
    ),
    ...clip.edges.map(
      (e): Operation => ({
        op: "AddEdge",
        guid: newGuid(),
        from: { node: guids.get(e.from.node) ?? e.from.node, slot: e.from.slot },
        to: { node: guids.get(e.to.node)!, slot: e.to.slot },
      }),
    ),
  ];
  return operations.length ? { operations, nodes: new Set(guids.values()) } : null;
}

/// The operations that add the copied nodes again with new GUIDs, `offset` further right and down,
/// and the GUIDs of the new nodes; null when nothing was copied.
export function pasteOperations(offset: number): Copies | null {
  const text = localStorage.getItem(kClipboardKey);
  return text ? copiesOf(JSON.parse(text) as Clipboard, offset) : null;
}

/// Copies of the chosen nodes with the links between them, and with `keepInputs` also the links
/// that feed them from other nodes; the clipboard is left alone.
export function duplicateOperations(state: GraphState | null, chosen: Set<string>, offset: number, keepInputs: boolean): Copies | null {
  return state && chosen.size ? copiesOf(clipOf(state, chosen, keepInputs), offset) : null;
}

/// The operations that remove the selected nodes (their edges go with them) and the selected
/// edges between nodes that stay.
export function removalOperations(nodes: string[], edges: { id: string; source: string; target: string }[]): Operation[] {
  const removed = new Set(nodes);
  const edgeGuids = edges.filter((e) => !removed.has(e.source) && !removed.has(e.target)).map((e) => e.id);
  const operations: Operation[] = [];
  if (edgeGuids.length) operations.push({ op: "RemoveEdges", edges: edgeGuids });
  if (removed.size) operations.push({ op: "RemoveNodes", nodes: [...removed] });
  return operations;
}
