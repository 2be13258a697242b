// Where each graph's canvas was looked at (pan and zoom), kept in the tab's session storage as its
// undo history is, so that a reload or a return to the graph's tab shows it as it was left.
import type { Viewport } from "@xyflow/react";

const viewKey = (graph: string) => `kiln-view:${graph}`;

/// The view the graph was left at in this tab, or null when it has none (or one that does not read).
export function keptView(graph: string): Viewport | null {
  try {
    const v = JSON.parse(sessionStorage.getItem(viewKey(graph)) ?? "null");
    return v && [v.x, v.y, v.zoom].every(Number.isFinite) && v.zoom > 0 ? { x: v.x, y: v.y, zoom: v.zoom } : null;
  } catch {
    return null;
  }
}

export function keepView(graph: string, view: Viewport): void {
  try {
    sessionStorage.setItem(viewKey(graph), JSON.stringify(view));
  } catch {
    // Storage full: the view is not kept.
  }
}

/// Takes a graph's view along when it is renamed.
export function moveView(from: string, to: string): void {
  const view = keptView(from);
  sessionStorage.removeItem(viewKey(from));
  if (view) keepView(to, view);
}
