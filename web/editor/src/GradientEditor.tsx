// A colour gradient: colour keys below the bar, alpha keys above it. A click on the bar adds a
// colour key there; keys are dragged along the bar, chosen to edit, and removed with the button.
import { useEffect, useRef, useState } from "react";
import type { Json } from "./api";
import { ColorControl, colorToHex, type Color } from "./ColorControl";

interface ColorKey {
  color: Color;
  time: number;
}
interface AlphaKey {
  alpha: number;
  time: number;
}
interface Gradient {
  colorKeys: ColorKey[];
  alphaKeys: AlphaKey[];
  mode: number;
}

const kMaxKeys = 8;
const white: Gradient = {
  colorKeys: [
    { color: { r: 0, g: 0, b: 0, a: 1 }, time: 0 },
    { color: { r: 1, g: 1, b: 1, a: 1 }, time: 1 },
  ],
  alphaKeys: [
    { alpha: 1, time: 0 },
    { alpha: 1, time: 1 },
  ],
  mode: 0,
};

function colorAt(keys: ColorKey[], t: number, fixed: boolean): Color {
  const sorted = [...keys].sort((a, b) => a.time - b.time);
  if (t <= sorted[0].time) return sorted[0].color;
  for (let i = 0; i + 1 < sorted.length; i++) {
    const a = sorted[i];
    const b = sorted[i + 1];
    if (t <= b.time) {
      if (fixed) return b.color;
      const s = (t - a.time) / Math.max(1e-6, b.time - a.time);
      const mix = (p: number, q: number) => p + (q - p) * s;
      return { r: mix(a.color.r, b.color.r), g: mix(a.color.g, b.color.g), b: mix(a.color.b, b.color.b), a: 1 };
    }
  }
  return sorted[sorted.length - 1].color;
}

export function GradientEditor({ value, onChange, label }: { value: Json; onChange: (v: Json, gesture?: boolean) => void; label: string }) {
  const stored = value as unknown as Gradient | null;
  const [g, setG] = useState<Gradient | null>(stored);
  const [chosen, setChosen] = useState<{ list: "colorKeys" | "alphaKeys"; index: number }>({ list: "colorKeys", index: 0 });
  const dragging = useRef(false);
  const bar = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!dragging.current) setG(stored);
  }, [JSON.stringify(stored)]); // eslint-disable-line react-hooks/exhaustive-deps

  if (!g) return <button onClick={() => onChange(white as unknown as Json)}>Add a gradient</button>;
  const fixed = g.mode === 1;
  const send = (next: Gradient, gesture: boolean) => {
    setG(next);
    onChange(next as unknown as Json, gesture);
  };
  const timeAt = (clientX: number) => {
    const r = bar.current!.getBoundingClientRect();
    return Math.min(1, Math.max(0, (clientX - r.left) / r.width));
  };
  const stops = [...g.colorKeys]
    .sort((a, b) => a.time - b.time)
    .map((k) => `${colorToHex(k.color)} ${(k.time * 100).toFixed(1)}%`)
    .join(", ");
  const marker = (list: "colorKeys" | "alphaKeys", index: number, time: number, fill: string) => (
    <button
      key={`${list}-${index}`}
      className={`gradient-key ${list} ${chosen.list === list && chosen.index === index ? "chosen" : ""}`}
      aria-label={`${label} ${list === "colorKeys" ? "colour" : "alpha"} key ${index + 1}`}
      style={{ left: `${time * 100}%`, background: fill }}
      onPointerDown={(e) => {
        (e.target as Element).setPointerCapture?.(e.pointerId);
        dragging.current = true;
        setChosen({ list, index });
      }}
      onPointerMove={(e) => {
        if (!dragging.current) return;
        const keys = [...g[list]] as (ColorKey | AlphaKey)[];
        keys[index] = { ...keys[index], time: timeAt(e.clientX) };
        send({ ...g, [list]: keys }, true);
      }}
      onPointerUp={() => {
        dragging.current = false;
      }}
    />
  );
  const key = g[chosen.list][chosen.index];
  return (
    <div className="gradient-editor" aria-label={`${label} gradient`}>
      <div className="gradient-markers alpha">
        {g.alphaKeys.map((k, i) => marker("alphaKeys", i, k.time, `rgba(255,255,255,${k.alpha})`))}
      </div>
      <div
        ref={bar}
        className="gradient-bar"
        style={{ background: fixed ? undefined : `linear-gradient(to right, ${stops})` }}
        onClick={(e) => {
          if (g.colorKeys.length >= kMaxKeys) return;
          const time = timeAt(e.clientX);
          const colorKeys = [...g.colorKeys, { color: colorAt(g.colorKeys, time, fixed), time }];
          setChosen({ list: "colorKeys", index: colorKeys.length - 1 });
          send({ ...g, colorKeys }, false);
        }}
      >
        {fixed &&
          Array.from({ length: 64 }, (_, i) => (
            <span key={i} style={{ background: colorToHex(colorAt(g.colorKeys, (i + 0.5) / 64, true)) }} />
          ))}
      </div>
      <div className="gradient-markers color">{g.colorKeys.map((k, i) => marker("colorKeys", i, k.time, colorToHex(k.color)))}</div>
      <div className="gradient-tools">
        {key && chosen.list === "colorKeys" && (
          <ColorControl
            label={`${label} key colour`}
            value={(key as ColorKey).color}
            onChange={(c, gesture) => {
              const colorKeys = [...g.colorKeys];
              colorKeys[chosen.index] = { ...colorKeys[chosen.index], color: c as unknown as Color };
              send({ ...g, colorKeys }, gesture ?? false);
            }}
          />
        )}
        {key && chosen.list === "alphaKeys" && (
          <input
            type="range"
            aria-label={`${label} key alpha`}
            min={0}
            max={1}
            step={0.001}
            value={(key as AlphaKey).alpha}
            onChange={(e) => {
              const alphaKeys = [...g.alphaKeys];
              alphaKeys[chosen.index] = { ...alphaKeys[chosen.index], alpha: Number(e.target.value) };
              send({ ...g, alphaKeys }, true);
            }}
          />
        )}
        <button
          disabled={g[chosen.list].length <= 1}
          onClick={() => {
            const list = g[chosen.list].filter((_, i) => i !== chosen.index);
            setChosen({ list: chosen.list, index: 0 });
            send({ ...g, [chosen.list]: list }, false);
          }}
        >
          Remove key
        </button>
        <button
          disabled={g.alphaKeys.length >= kMaxKeys}
          onClick={() => {
            const alphaKeys = [...g.alphaKeys, { alpha: 1, time: 0.5 }];
            setChosen({ list: "alphaKeys", index: alphaKeys.length - 1 });
            send({ ...g, alphaKeys }, false);
          }}
        >
          Add alpha key
        </button>
        <select aria-label={`${label} mode`} value={g.mode} onChange={(e) => send({ ...g, mode: Number(e.target.value) }, false)}>
          <option value={0}>Blend</option>
          <option value={1}>Fixed</option>
        </select>
      </div>
    </div>
  );
}
