// The editor's toolbar: back to the list, the creation menu, undo, redo, save, and what the graph
// and its last run are.
import { useState } from "react";
import type { GraphState, Timings } from "./api";

interface Props {
  graph: string;
  state: GraphState | null;
  timings: Timings | null;
  canUndo: boolean;
  canRedo: boolean;
  onClose: () => void;
  /// The Add node button was pressed; its box places the menu.
  onAddNode: (button: DOMRect) => void;
  onUndo: () => void;
  onRedo: () => void;
  onSave: () => void;
  onRename: (typed: string) => void;
  onTargets: (targets: { baseResolution?: { x: number; y: number }; useHighPrecision?: boolean }) => void;
}

const kResolutions = [32, 64, 128, 256, 512, 1024, 2048, 4096];

/// The graph's name; a click turns it into a field that renames the graph on Enter.
function GraphName({ graph, onRename }: { graph: string; onRename: (typed: string) => void }) {
  const [typed, setTyped] = useState<string | null>(null);
  if (typed === null)
    return (
      <button className="graph-name" title="Rename the graph" onClick={() => setTyped(graph.replace(/\.kiln$/, ""))}>
        {graph}
      </button>
    );
  return (
    <input
      autoFocus
      className="graph-name"
      aria-label="New name of the graph"
      value={typed}
      onChange={(e) => setTyped(e.target.value)}
      onBlur={() => setTyped(null)}
      onKeyDown={(e) => {
        if (e.key === "Escape") setTyped(null);
        if (e.key === "Enter" && typed.trim()) {
          onRename(typed);
          setTyped(null);
        }
      }}
    />
  );
}

export function Toolbar({ graph, state, timings, canUndo, canRedo, onClose, onAddNode, onUndo, onRedo, onSave, onRename, onTargets }: Props) {
  return (
    <header className="toolbar">
      <button onClick={onClose} title="All graphs">
        ◂ Graphs
      </button>
      <GraphName graph={graph} onRename={onRename} />
      <button className="primary" onClick={(e) => onAddNode((e.target as HTMLElement).getBoundingClientRect())}>
        Add node
      </button>
      <button onClick={onUndo} disabled={!canUndo} title="Undo (Ctrl+Z)">
        Undo
      </button>
      <button onClick={onRedo} disabled={!canRedo} title="Redo (Ctrl+Shift+Z)">
        Redo
      </button>
      <button onClick={onSave} title="Save (Ctrl+S)">
        Save
      </button>
      <span className={`save-state ${state?.unsaved ? "unsaved" : "saved"}`}>
        {state ? (state.unsaved ? "Unsaved changes" : "Saved") : ""}
      </span>
      <span className="run-state">
        {timings && `Last run: ${timings.nodes.length} node${timings.nodes.length === 1 ? "" : "s"} in ${timings.totalMs.toFixed(1)} ms`}
      </span>
      {state && (
        <>
          <select
            aria-label="Resolution"
            title="The size of every texture of the graph"
            value={`${state.baseResolution.x}x${state.baseResolution.y}`}
            onChange={(e) => {
              const [x, y] = e.target.value.split("x").map(Number);
              if (x !== state.baseResolution.x || y !== state.baseResolution.y) onTargets({ baseResolution: { x, y } });
            }}
          >
            {[...new Set([`${state.baseResolution.x}x${state.baseResolution.y}`, ...kResolutions.map((r) => `${r}x${r}`)])].map((r) => (
              <option key={r} value={r}>
                {r.replace("x", " × ")}
              </option>
            ))}
          </select>
          <select
            aria-label="Precision"
            title="8 bits per channel, or 32-bit float"
            value={state.useHighPrecision ? "float" : "8-bit"}
            onChange={(e) => {
              const high = e.target.value === "float";
              if (high !== state.useHighPrecision) onTargets({ useHighPrecision: high });
            }}
          >
            <option value="8-bit">8-bit</option>
            <option value="float">float</option>
          </select>
        </>
      )}
    </header>
  );
}
