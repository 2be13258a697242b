// Undo and redo as edits: each step keeps the operations it sent and the operations that take them
// back, worked out from the graph as it was before the step.
import type { GraphState, Operation } from "./api";

export interface Step {
  forward: Operation[];
  backward: Operation[];
  /// Steps of one gesture (dragging a slider) that share a key become one step.
  mergeKey?: string;
  at: number;
}

const kMergeWindowMs = 1500;

/// A node's mute and label as an "AddNode" carries them: only what is set.
export const marksOf = (n: { muted?: boolean; label?: string }) => ({
  ...(n.muted ? { muted: true } : {}),
  ...(n.label ? { label: n.label } : {}),
});

function inverseOf(op: Operation, state: GraphState): Operation[] {
  switch (op.op) {
    case "AddNode":
      return [{ op: "RemoveNodes", nodes: [op.guid] }];
    case "AddEdge":
      return [{ op: "RemoveEdges", edges: [op.guid] }];
    case "RemoveEdges":
      return state.edges
        .filter((e) => op.edges.includes(e.guid))
        .map((e) => ({ op: "AddEdge", guid: e.guid, from: e.from, to: e.to }) as Operation);
    case "RemoveNodes": {
      const removed = new Set(op.nodes);
      const nodes: Operation[] = state.nodes
        .filter((n) => removed.has(n.guid))
        .map((n) => ({ op: "AddNode", type: n.type, guid: n.guid, position: n.position, parameters: n.parameters, ...marksOf(n) }));
      const edges: Operation[] = state.edges
        .filter((e) => removed.has(e.from.node) || removed.has(e.to.node))
        .map((e) => ({ op: "AddEdge", guid: e.guid, from: e.from, to: e.to }));
      return [...nodes, ...edges];
    }
    case "MoveNodes":
      return [{ op: "MoveNodes", nodes: op.nodes, delta: { x: -op.delta.x, y: -op.delta.y } }];
    case "SetGraph":
      return [{ op: "SetGraph", baseResolution: state.baseResolution, useHighPrecision: state.useHighPrecision }];
    case "SetParameter": {
      const node = state.nodes.find((n) => n.guid === op.node);
      return node ? [{ op: "SetParameter", node: op.node, name: op.name, value: node.parameters[op.name] ?? null }] : [];
    }
    case "SetExposed": {
      const exposed = state.exposed.find((p) => p.name === op.name);
      return exposed ? [{ op: "SetExposed", name: op.name, value: exposed.value }] : [];
    }
    case "SetInstanceValue": {
      const shown = state.nodes.find((n) => n.guid === op.node)?.instance?.parameters.find((p) => p.name === op.name);
      return shown ? [{ op: "SetInstanceValue", node: op.node, name: op.name, value: shown.value }] : [];
    }
    case "SetMuted":
      return state.nodes
        .filter((n) => op.nodes.includes(n.guid))
        .map((n) => ({ op: "SetMuted", nodes: [n.guid], muted: n.muted }) as Operation);
    case "SetLabel": {
      const node = state.nodes.find((n) => n.guid === op.node);
      return node ? [{ op: "SetLabel", node: op.node, label: node.label }] : [];
    }
    case "Expose":
      return [{ ...op, op: "Unexpose" }];
    case "Unexpose":
      return [{ ...op, op: "Expose" }];
  }
}

/// The operations that undo `forward` applied to `state`, in the order to send them.
export function inverse(forward: Operation[], state: GraphState): Operation[] {
  return forward
    .map((op) => inverseOf(op, state))
    .reverse()
    .flat();
}

/// The session storage key of a graph's undo and redo lists.
export const historyKey = (graph: string) => `kiln-history:${graph}`;

/// Takes a graph's lists along when it is renamed.
export function moveHistory(from: string, to: string): void {
  const kept = sessionStorage.getItem(historyKey(from));
  sessionStorage.removeItem(historyKey(from));
  if (kept) sessionStorage.setItem(historyKey(to), kept);
}

// Steps kept in the browser's storage per graph; older ones are dropped.
const kKeptSteps = 200;

/// Undo and redo of one graph. Given a storage key, the lists live in the tab's session storage
/// under it, so that they survive a reload of the page (and stay with the tab, as its edits do).
export class History {
  private undo: Step[] = [];
  private redo: Step[] = [];

  constructor(private readonly storageKey?: string) {
    const kept = storageKey ? sessionStorage.getItem(storageKey) : null;
    if (!kept) return;
    try {
      const lists = JSON.parse(kept) as { undo: Step[]; redo: Step[] };
      if (Array.isArray(lists.undo) && Array.isArray(lists.redo)) ({ undo: this.undo, redo: this.redo } = lists);
    } catch {
      // A list that does not read is no history.
    }
  }

  private keep(): void {
    if (!this.storageKey) return;
    this.undo = this.undo.slice(-kKeptSteps);
    this.redo = this.redo.slice(-kKeptSteps);
    try {
      sessionStorage.setItem(this.storageKey, JSON.stringify({ undo: this.undo, redo: this.redo }));
    } catch {
      // Storage full: the history lives on in this page only.
    }
  }

  record(forward: Operation[], state: GraphState, mergeKey?: string): void {
    const now = Date.now();
    const last = this.undo[this.undo.length - 1];
    this.redo = [];
    if (mergeKey && last?.mergeKey === mergeKey && now - last.at < kMergeWindowMs) {
      last.forward = forward;
      last.at = now;
    } else {
      this.undo.push({ forward, backward: inverse(forward, state), mergeKey, at: now });
    }
    this.keep();
  }

  canUndo(): boolean {
    return this.undo.length > 0;
  }
  canRedo(): boolean {
    return this.redo.length > 0;
  }

  /// The step to take back; `undone` moves it to the redo list once it has been sent.
  peekUndo(): Step | undefined {
    return this.undo[this.undo.length - 1];
  }
  undone(): void {
    const step = this.undo.pop();
    if (step) this.redo.push({ ...step, mergeKey: undefined });
    this.keep();
  }
  peekRedo(): Step | undefined {
    return this.redo[this.redo.length - 1];
  }
  redone(): void {
    const step = this.redo.pop();
    if (step) this.undo.push(step);
    this.keep();
  }
  clear(): void {
    this.undo = [];
    this.redo = [];
    this.keep();
  }
}
