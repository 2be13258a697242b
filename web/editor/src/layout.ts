// Where nodes go on the canvas: the boxes nodes take, a free place near a wanted point, and the
// editor's furniture kinds (frames and reroute dots), which are nodes of the graph like any other.
import type { Node } from "@xyflow/react";

export const kFrameType = "Quorvel.Kiln.KFrameNode";
export const kRerouteType = "Quorvel.Kiln.KRerouteNode";

/// A node's box before the canvas has measured it.
export const kNodeSize = { width: 210, height: 190 };
const kGap = 10;
const kStep = 20;

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export function nodeBox(n: Pick<Node, "position" | "measured">): Box {
  return {
    x: n.position.x,
    y: n.position.y,
    width: n.measured?.width ?? kNodeSize.width,
    height: n.measured?.height ?? kNodeSize.height,
  };
}

const overlaps = (a: Box, b: Box) =>
  a.x < b.x + b.width + kGap && b.x < a.x + a.width + kGap && a.y < b.y + b.height + kGap && b.y < a.y + a.height + kGap;

/// The free place nearest to `wanted` for a new node's box, in steps of 20 units: the wanted point
/// itself when nothing is there.
export function placeNear(wanted: { x: number; y: number }, others: Box[], size = kNodeSize): { x: number; y: number } {
  const at = (dx: number, dy: number): Box => ({ x: wanted.x + dx, y: wanted.y + dy, ...size });
  for (let ring = 0; ring < 60; ring++) {
    const candidates: Box[] = [];
    for (let i = -ring; i <= ring; i++)
      for (let j = -ring; j <= ring; j++)
        if (Math.max(Math.abs(i), Math.abs(j)) === ring) candidates.push(at(i * kStep, j * kStep));
    candidates.sort((a, b) => Math.hypot(a.x - wanted.x, a.y - wanted.y) - Math.hypot(b.x - wanted.x, b.y - wanted.y));
    const free = candidates.find((c) => !others.some((o) => overlaps(c, o)));
    if (free) return { x: Math.round(free.x), y: Math.round(free.y) };
  }
  return { x: Math.round(wanted.x), y: Math.round(wanted.y) };
}
