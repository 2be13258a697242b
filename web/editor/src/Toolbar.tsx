// The editor's toolbar: back to the list, the creation menu, undo, redo, save, and what the graph
// and its last run are.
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
}

export function Toolbar({ graph, state, timings, canUndo, canRedo, onClose, onAddNode, onUndo, onRedo, onSave }: Props) {
  return (
    <header className="toolbar">
      <button onClick={onClose} title="All graphs">
        ◂ Graphs
      </button>
      <span className="graph-name">{graph}</span>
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
        <span className="muted">
          {state.baseResolution.x} × {state.baseResolution.y} {state.useHighPrecision ? "float" : "8-bit"}
        </span>
      )}
    </header>
  );
}
