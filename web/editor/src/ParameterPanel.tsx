// Controls for a node's parameters, chosen by the types of the kind's description alone, so that a
// new node kind needs no change here.
import { useEffect, useState, type ReactNode } from "react";
import type { Json, NodeKind, ParameterDescription, GraphNode } from "./api";
import { ColorControl, type Color } from "./ColorControl";
import { CurveEditor } from "./CurveEditor";
import { GradientEditor } from "./GradientEditor";

type Change = (value: Json, gesture?: boolean) => void;

/// A number field that sends its value on Enter or when it loses focus, not at every key.
function NumberField({ value, onCommit, step, label }: { value: number; onCommit: (v: number) => void; step: number; label: string }) {
  const [text, setText] = useState(String(value));
  useEffect(() => setText(String(value)), [value]);
  const commit = () => {
    const v = Number(text);
    if (text.trim() !== "" && Number.isFinite(v) && v !== value) onCommit(v);
    else setText(String(value));
  };
  return (
    <input
      type="number"
      aria-label={label}
      step={step}
      value={text}
      onChange={(e) => setText(e.target.value)}
      onBlur={commit}
      onKeyDown={(e) => e.key === "Enter" && commit()}
    />
  );
}

function NumberControl({ p, value, onChange }: { p: ParameterDescription; value: number; onChange: Change }) {
  const integer = p.type === "int";
  const ranged = p.min !== undefined && p.max !== undefined;
  const step = integer ? 1 : ranged ? (p.max! - p.min!) / 1000 : 0.01;
  return (
    <div className="number-control">
      {ranged && (
        <input
          type="range"
          aria-label={`${p.name} slider`}
          min={p.min}
          max={p.max}
          step={step}
          value={value}
          onChange={(e) => onChange(Number(e.target.value), true)}
        />
      )}
      <NumberField label={p.name} value={value} step={step} onCommit={(v) => onChange(integer ? Math.round(v) : v)} />
    </div>
  );
}

function FieldsControl({ p, value, keys, onChange }: { p: ParameterDescription; value: Record<string, number>; keys: string[]; onChange: Change }) {
  return (
    <div className="fields-control">
      {keys.map((k) => (
        <label key={k}>
          {k}
          <NumberField label={`${p.name} ${k}`} value={value?.[k] ?? 0} step={0.01} onCommit={(v) => onChange({ ...value, [k]: v })} />
        </label>
      ))}
    </div>
  );
}

function JsonControl({ value, onChange, label }: { value: Json; onChange: Change; label: string }) {
  const [text, setText] = useState(JSON.stringify(value, null, 1));
  const [bad, setBad] = useState(false);
  useEffect(() => setText(JSON.stringify(value, null, 1)), [value]);
  return (
    <textarea
      aria-label={label}
      className={bad ? "bad" : ""}
      value={text}
      rows={4}
      onChange={(e) => setText(e.target.value)}
      onBlur={() => {
        try {
          onChange(JSON.parse(text));
          setBad(false);
        } catch {
          setBad(true);
        }
      }}
    />
  );
}

export function Control({ p, value, onChange }: { p: ParameterDescription; value: Json; onChange: Change }) {
  switch (p.type) {
    case "float":
    case "int":
      return <NumberControl p={p} value={typeof value === "number" ? value : 0} onChange={onChange} />;
    case "bool":
      return <input type="checkbox" aria-label={p.name} checked={value === true} onChange={(e) => onChange(e.target.checked)} />;
    case "enum":
      return (
        <select aria-label={p.name} value={String(value)} onChange={(e) => onChange(Number(e.target.value))}>
          {p.members?.map((m) => (
            <option key={m.value} value={m.value}>
              {m.name}
            </option>
          ))}
        </select>
      );
    case "string":
      return <TextControl label={p.name} value={typeof value === "string" ? value : ""} onChange={onChange} />;
    case "color":
      return <ColorControl label={p.name} value={value as unknown as Color} onChange={onChange} />;
    case "vector2":
      return <FieldsControl p={p} value={value as Record<string, number>} keys={["x", "y"]} onChange={onChange} />;
    case "rect":
      return <FieldsControl p={p} value={value as Record<string, number>} keys={["x", "y", "width", "height"]} onChange={onChange} />;
    case "curve":
      return <CurveEditor label={p.name} value={value} onChange={onChange} />;
    case "gradient":
      return <GradientEditor label={p.name} value={value} onChange={onChange} />;
    default:
      return <JsonControl label={p.name} value={value} onChange={onChange} />;
  }
}

function TextControl({ value, onChange, label }: { value: string; onChange: Change; label: string }) {
  const [text, setText] = useState(value);
  useEffect(() => setText(value), [value]);
  const commit = () => text !== value && onChange(text);
  return (
    <input
      type="text"
      aria-label={label}
      value={text}
      onChange={(e) => setText(e.target.value)}
      onBlur={commit}
      onKeyDown={(e) => e.key === "Enter" && commit()}
    />
  );
}

/// "colorBlendMode" as a person reads it: "Color blend mode".
export function displayName(stored: string): string {
  const words = stored.replace(/([a-z0-9])([A-Z])/g, "$1 $2").replace(/([A-Z]+)([A-Z][a-z])/g, "$1 $2").toLowerCase();
  return words.charAt(0).toUpperCase() + words.slice(1);
}

interface PanelProps {
  node: GraphNode;
  kind: NodeKind | undefined;
  onChange: (name: string, value: Json, gesture: boolean) => void;
  /** Shown beside each parameter's name (the graph's "Expose"). */
  rowAction?: (name: string) => ReactNode;
}

export function ParameterPanel({ node, kind, onChange, rowAction }: PanelProps) {
  const parameters = kind?.parameters ?? [];
  return (
    <div className="parameter-panel" aria-label="Parameters">
      <h2>
        {node.label || node.title}
        {node.label && <span className="kind-title"> {node.title}</span>}
      </h2>
      {parameters.length === 0 && <p className="muted">No parameters.</p>}
      {parameters.map((p) => (
        <div className={`parameter parameter-${p.type.replace("[]", "-list")}`} key={p.name} data-parameter={p.name}>
          <div
            className="parameter-name"
            title={`${p.text ? `${p.text}\n` : ""}${p.name}: ${p.type}${p.min !== undefined ? ` from ${p.min}` : ""}${p.max !== undefined ? ` to ${p.max}` : ""}`}
          >
            {displayName(p.name)}
          </div>
          {rowAction?.(p.name)}
          <Control p={p} value={node.parameters[p.name] ?? p.default} onChange={(v, gesture) => onChange(p.name, v, gesture ?? false)} />
        </div>
      ))}
    </div>
  );
}
