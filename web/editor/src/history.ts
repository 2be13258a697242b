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
        .map((n) => ({ op: "AddNode", type: n.type, guid: n.guid, position: n.position, parameters: n.parameters }));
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
    case "Expose": {
      // The bindings are the Graph Parameters node's stored list; a node the edit made stays.
      const holder = state.nodes.find((n) => n.type === "Quorvel.Kiln.KGraphParametersNode");
      return holder && "parameters" in holder.parameters
        ? [{ op: "SetParameter", node: holder.guid, name: "parameters", value: holder.parameters.parameters }]
        : [];
    }
  }
}

/// The operations that undo `forward` applied to `state`, in the order to send them.
export function inverse(forward: Operation[], state: GraphState): Operation[] {
  return forward
    .map((op) => inverseOf(op, state))
    .reverse()
    .flat();
}

export class History {
  private undo: Step[] = [];
  private redo: Step[] = [];

  record(forward: Operation[], state: GraphState, mergeKey?: string): void {
    const now = Date.now();
    const last = this.undo[this.undo.length - 1];
    this.redo = [];
    if (mergeKey && last?.mergeKey === mergeKey && now - last.at < kMergeWindowMs) {
      last.forward = forward;
      last.at = now;
      return;
    }
    this.undo.push({ forward, backward: inverse(forward, state), mergeKey, at: now });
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
  }
  peekRedo(): Step | undefined {
    return this.redo[this.redo.length - 1];
  }
  redone(): void {
    const step = this.redo.pop();
    if (step) this.undo.push(step);
  }
  clear(): void {
    this.undo = [];
    this.redo = [];
  }
}
