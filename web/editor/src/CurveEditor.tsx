// An animation curve: its keys as points to drag, a double click on the empty field adds a key and
// a double click on a key removes it. The curve is drawn as the engine evaluates it between keys
// (cubic Hermite through the keys' tangents; an infinite tangent holds the value).
import { useRef, useState, useEffect } from "react";
import type { Json } from "./api";

interface Key {
  time: number;
  value: number;
  inTangent: number | string;
  outTangent: number | string;
  [extra: string]: Json;
}

const W = 240;
const H = 140;
const PAD = 10;

const tangent = (t: number | string) => (typeof t === "number" ? t : t === "-Infinity" ? -Infinity : Infinity);

function evaluate(keys: Key[], t: number): number {
  if (keys.length === 0) return 0;
  if (t <= keys[0].time) return keys[0].value;
  const last = keys[keys.length - 1];
  if (t >= last.time) return last.value;
  let i = 0;
  while (t > keys[i + 1].time) i++;
  const a = keys[i];
  const b = keys[i + 1];
  const dt = b.time - a.time;
  const m0 = tangent(a.outTangent);
  const m1 = tangent(b.inTangent);
  if (!Number.isFinite(m0) || !Number.isFinite(m1) || dt <= 0) return a.value;
  const s = (t - a.time) / dt;
  const s2 = s * s;
  const s3 = s2 * s;
  return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * m0 * dt + (-2 * s3 + 3 * s2) * b.value + (s3 - s2) * m1 * dt;
}

export function CurveEditor({ value, onChange, label }: { value: Json; onChange: (v: Json, gesture?: boolean) => void; label: string }) {
  const stored = (value as { keys?: Key[] } | null)?.keys ?? null;
  const [keys, setKeys] = useState<Key[] | null>(stored);
  const drag = useRef<number | null>(null);
  useEffect(() => {
    if (drag.current === null) setKeys(stored);
  }, [JSON.stringify(stored)]); // eslint-disable-line react-hooks/exhaustive-deps
  const svg = useRef<SVGSVGElement>(null);

  if (!keys) {
    return (
      <button
        onClick={() =>
          onChange({ keys: [{ time: 0, value: 0, inTangent: 1, outTangent: 1 }, { time: 1, value: 1, inTangent: 1, outTangent: 1 }] })
        }
      >
        Add a curve
      </button>
    );
  }
  const t0 = Math.min(0, ...keys.map((k) => k.time));
  const t1 = Math.max(1, ...keys.map((k) => k.time));
  const v0 = Math.min(0, ...keys.map((k) => k.value));
  const v1 = Math.max(1, ...keys.map((k) => k.value));
  const x = (t: number) => PAD + ((t - t0) / (t1 - t0)) * (W - 2 * PAD);
  const y = (v: number) => H - PAD - ((v - v0) / (v1 - v0)) * (H - 2 * PAD);
  const toCurve = (e: React.PointerEvent | React.MouseEvent) => {
    const r = svg.current!.getBoundingClientRect();
    const px = ((e.clientX - r.left) / r.width) * W;
    const py = ((e.clientY - r.top) / r.height) * H;
    return { time: t0 + ((px - PAD) / (W - 2 * PAD)) * (t1 - t0), value: v0 + ((H - PAD - py) / (H - 2 * PAD)) * (v1 - v0) };
  };
  const send = (next: Key[], gesture: boolean) => onChange({ ...(value as object), keys: next } as Json, gesture);
  const sorted = (list: Key[]) => [...list].sort((a, b) => a.time - b.time);
  const path = Array.from({ length: 97 }, (_, i) => {
    const t = t0 + ((t1 - t0) * i) / 96;
    return `${i ? "L" : "M"}${x(t).toFixed(1)},${y(evaluate(keys, t)).toFixed(1)}`;
  }).join("");

  return (
    <svg
      ref={svg}
      className="curve-editor"
      role="img"
      aria-label={`${label} curve`}
      viewBox={`0 0 ${W} ${H}`}
      onDoubleClick={(e) => {
        if (e.target !== svg.current) return;
        const at = toCurve(e);
        const next = sorted([...keys, { time: at.time, value: at.value, inTangent: 0, outTangent: 0 }]);
        setKeys(next);
        send(next, false);
      }}
      onPointerMove={(e) => {
        if (drag.current === null) return;
        const at = toCurve(e);
        const next = keys.map((k, i) => (i === drag.current ? { ...k, time: at.time, value: at.value } : k));
        setKeys(next);
        send(sorted(next), true);
      }}
      onPointerUp={() => {
        if (drag.current === null) return;
        drag.current = null;
        const next = sorted(keys);
        setKeys(next);
        send(next, true);
      }}
    >
      <rect x={PAD} y={PAD} width={W - 2 * PAD} height={H - 2 * PAD} className="curve-field" pointerEvents="none" />
      <path d={path} className="curve-line" pointerEvents="none" />
      {keys.map((k, i) => (
        <circle
          key={i}
          cx={x(k.time)}
          cy={y(k.value)}
          r={5}
          className="curve-key"
          onPointerDown={(e) => {
            (e.target as Element).setPointerCapture?.(e.pointerId);
            drag.current = i;
          }}
          onDoubleClick={(e) => {
            e.stopPropagation();
            if (keys.length <= 1) return;
            const next = keys.filter((_, j) => j !== i);
            setKeys(next);
            send(next, false);
          }}
        />
      ))}
    </svg>
  );
}
