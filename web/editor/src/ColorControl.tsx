// A colour with its alpha, as the kinds' colour parameters and the gradient editor's keys hold it,
// and the control that edits one.
import type { Json } from "./api";

export interface Color {
  r: number;
  g: number;
  b: number;
  a: number;
}

const clamp01 = (v: number) => Math.min(1, Math.max(0, v));

export function colorToHex(c: Color): string {
  const hex = (v: number) =>
    Math.round(clamp01(v) * 255)
      .toString(16)
      .padStart(2, "0");
  return `#${hex(c.r)}${hex(c.g)}${hex(c.b)}`;
}

function hexToColor(hex: string, a: number): Color {
  const n = parseInt(hex.slice(1), 16);
  return { r: ((n >> 16) & 255) / 255, g: ((n >> 8) & 255) / 255, b: (n & 255) / 255, a };
}

export function ColorControl({ value, onChange, label }: { value: Color; onChange: (value: Json, gesture?: boolean) => void; label: string }) {
  return (
    <div className="color-control">
      <input type="color" aria-label={label} value={colorToHex(value)} onChange={(e) => onChange({ ...hexToColor(e.target.value, value.a) }, true)} />
      <label>
        alpha
        <input
          type="range"
          aria-label={`${label} alpha`}
          min={0}
          max={1}
          step={0.001}
          value={value.a}
          onChange={(e) => onChange({ ...value, a: Number(e.target.value) }, true)}
        />
      </label>
    </div>
  );
}
