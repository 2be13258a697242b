import type { Point } from "./useGraphSession";

/// One entry of a node's context menu; other panels add theirs to the list the editor builds.
export interface NodeMenuEntry {
  label: string;
  run: () => void;
}

interface Props {
  at: Point;
  title: string;
  entries: NodeMenuEntry[];
  onClose: () => void;
}

/// The menu a right click on a node opens.
export function NodeMenu({ at, title, entries, onClose }: Props) {
  return (
    <div className="creation-menu node-menu" role="menu" aria-label={`${title} menu`} style={{ left: at.x, top: at.y }}
      onMouseDown={(e) => e.stopPropagation()}>
      <div className="menu-title">{title}</div>
      {entries.map((entry) => (
        <button key={entry.label} role="menuitem" className="menu-item" onClick={() => { entry.run(); onClose(); }}>
          {entry.label}
        </button>
      ))}
    </div>
  );
}
