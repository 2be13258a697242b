// The graphs open in this page, as tabs above the editor. The list lives in the tab's session
// storage, so a reload keeps it; the graphs themselves, unsaved edits included, stay on the server.
import { useEffect, useState } from "react";

const kOpenKey = "kiln-open-graphs";

function readOpen(): string[] {
  try {
    const open = JSON.parse(sessionStorage.getItem(kOpenKey) ?? "[]");
    return Array.isArray(open) ? open.filter((g): g is string => typeof g === "string") : [];
  } catch {
    return [];
  }
}

/// The open graphs, with `current` among them; `rename` puts a new name in an old one's place.
export function useOpenGraphs(current: string | null) {
  const [open, setOpen] = useState<string[]>(readOpen);
  useEffect(() => {
    if (current && !open.includes(current)) setOpen((o) => [...o, current]);
  }, [current, open]);
  useEffect(() => sessionStorage.setItem(kOpenKey, JSON.stringify(open)), [open]);
  const close = (graph: string) => setOpen((o) => o.filter((g) => g !== graph));
  const rename = (from: string, to: string) => setOpen((o) => o.map((g) => (g === from ? to : g)));
  return { open, close, rename };
}

interface Props {
  open: string[];
  current: string;
  onPick: (graph: string) => void;
  onClose: (graph: string) => void;
}

export function GraphTabs({ open, current, onPick, onClose }: Props) {
  return (
    <nav className="graph-tabs" role="tablist" aria-label="Open graphs">
      {open.map((g) => (
        <span key={g} className={`graph-tab ${g === current ? "current" : ""}`}>
          <button role="tab" aria-selected={g === current} onClick={() => onPick(g)}>
            {g}
          </button>
          <button className="graph-tab-close" aria-label={`Close ${g}`} title="Close the tab" onClick={() => onClose(g)}>
            ×
          </button>
        </span>
      ))}
    </nav>
  );
}
