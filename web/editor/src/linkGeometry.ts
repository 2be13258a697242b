// Where links lie on screen, read from the paths the canvas drew: which link a dropped node sits
// on, and which links a cut stroke crosses.
import type { Point } from "./useGraphSession";

const kSamples = 32;

/// Points along the drawn path of each link, in page coordinates, by link GUID.
export function linkPoints(): Map<string, Point[]> {
  const links = new Map<string, Point[]>();
  for (const edge of document.querySelectorAll<SVGGElement>(".react-flow__edge")) {
    const id = edge.dataset.id ?? edge.getAttribute("data-id");
    const path = edge.querySelector<SVGPathElement>("path.react-flow__edge-path");
    const toScreen = path?.getScreenCTM();
    if (!id || !path || !toScreen) continue;
    const length = path.getTotalLength();
    const points: Point[] = [];
    for (let i = 0; i <= kSamples; i++) {
      const p = path.getPointAtLength((length * i) / kSamples);
      points.push({ x: toScreen.a * p.x + toScreen.c * p.y + toScreen.e, y: toScreen.b * p.x + toScreen.d * p.y + toScreen.f });
    }
    links.set(id, points);
  }
  return links;
}

const inside = (p: Point, box: DOMRect) => p.x >= box.left && p.x <= box.right && p.y >= box.top && p.y <= box.bottom;

/// The link whose middle part runs under the box, or null; a link's ends sit on the nodes it joins.
export function linkUnder(box: DOMRect): string | null {
  for (const [id, points] of linkPoints())
    if (points.slice(3, -3).some((p) => inside(p, box))) return id;
  return null;
}

// Touching counts: a stroke through one of the points sampled on a link cuts it.
function crosses(a: Point, b: Point, c: Point, d: Point): boolean {
  const side = (p: Point, q: Point, r: Point) => (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
  return side(a, b, c) * side(a, b, d) <= 0 && side(c, d, a) * side(c, d, b) <= 0;
}

/// The links a stroke drawn over the canvas crosses.
export function linksCrossing(stroke: Point[]): string[] {
  const crossed: string[] = [];
  for (const [id, points] of linkPoints()) {
    let hit = false;
    for (let i = 1; i < stroke.length && !hit; i++)
      for (let j = 1; j < points.length && !hit; j++) hit = crosses(stroke[i - 1], stroke[i], points[j - 1], points[j]);
    if (hit) crossed.push(id);
  }
  return crossed;
}
