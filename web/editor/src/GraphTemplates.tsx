// A graph used as a template: the knobs it exposes (the graph panel and "Expose" on a node's
// parameters), and other graphs of the folder used as nodes (the creation menu's "Graphs/", an
// instance's panel, opening the inner graph).
import { useEffect, useRef, useState } from "react";
import { api, newGuid, type ExposedParameter, type GraphNode, type GraphState, type Json, type Operation } from "./api";
import type { MenuExtra } from "./CreationMenu";
import { Control } from "./ParameterPanel";

export const kInstanceType = "Quorvel.Kiln.KGraphInstanceNode";
export const kInputType = "Quorvel.Kiln.KGraphInputNode";
export const kParametersType = "Quorvel.Kiln.KGraphParametersNode";

type Edit = (operations: Operation[]) => Promise<boolean>;

/// Sends the latest of a run of changes (a slider being dragged) once the edit before it is back.
function useLatestOnly(edit: Edit) {
  const busy = useRef(false);
  const waiting = useRef<Operation | null>(null);
  const send = (op: Operation) => {
    if (busy.current) {
      waiting.current = op;
      return;
    }
    busy.current = true;
    edit([op]).finally(() => {
      busy.current = false;
      const next = waiting.current;
      waiting.current = null;
      if (next) send(next);
    });
  };
  return send;
}

function ParameterRows({ parameters, label, onSet }: { parameters: ExposedParameter[]; label: string; onSet: (name: string, value: Json) => void }) {
  const shown = useDraft(parameters);
  return (
    <div className="parameter-panel" aria-label={label}>
      {parameters.map((p, i) => (
        <div key={p.name}>
          {p.group && p.group !== parameters[i - 1]?.group && <h3 className="parameter-group">{p.group}</h3>}
          <div className={`parameter parameter-${p.parameter.type.replace("[]", "-list")}`} data-exposed={p.name}>
            <div className="parameter-name" title={`${p.text ? `${p.text}\n` : ""}${p.name} (${p.parameter.type})`}>
              {p.label}
            </div>
            <Control
              p={{ ...p.parameter, name: p.name }}
              value={shown.value(p.name, p.value)}
              onChange={(value) => {
                shown.set(p.name, value);
                onSet(p.name, value);
              }}
            />
          </div>
        </div>
      ))}
    </div>
  );
}

/// The value a control shows: what it was just set to until the graph's answer brings it back.
function useDraft(parameters: ExposedParameter[]) {
  const [drafts, setDrafts] = useState<Record<string, Json>>({});
  useEffect(() => setDrafts({}), [parameters]);
  return {
    value: (name: string, stored: Json) => (name in drafts ? drafts[name] : stored),
    set: (name: string, value: Json) => setDrafts((d) => ({ ...d, [name]: value })),
  };
}

/// The parameters the graph exposes, each with the control of the field it binds.
export function ExposedPanel({ exposed, edit }: { exposed: ExposedParameter[]; edit: Edit }) {
  const send = useLatestOnly(edit);
  if (!exposed.length) return null;
  return (
    <details className="exposed-panel" open>
      <summary>Graph parameters</summary>
      <ParameterRows parameters={exposed} label="Graph parameters" onSet={(name, value) => send({ op: "SetExposed", name, value })} />
    </details>
  );
}

/// A Graph Instance's side of its panel: the inner graph's parameters with the instance's values.
export function InstancePanel({ node, edit, onOpen }: { node: GraphNode; edit: Edit; onOpen: (graph: string) => void }) {
  const send = useLatestOnly(edit);
  const instance = node.instance;
  if (!instance) return null;
  return (
    <div className="instance-panel">
      <h2>
        Inner graph
        {instance.graph && (
          <button className="small" onClick={() => onOpen(instance.graph!)}>
            Open {instance.graph}
          </button>
        )}
      </h2>
      {instance.problem && <p className="error">{instance.problem}</p>}
      {!instance.problem && !instance.parameters.length && <p className="muted">The inner graph exposes no parameters.</p>}
      <ParameterRows
        parameters={instance.parameters}
        label="Instance parameters"
        onSet={(name, value) => send({ op: "SetInstanceValue", node: node.guid, name, value })}
      />
    </div>
  );
}

/// The operations that bind `field` of `node` to `name`. A graph without a Graph Parameters node is
/// given one first, left of its nodes, so that undoing the step removes it again.
function exposeOperations(state: GraphState, node: string, field: string, name: string): Operation[] {
  const expose: Operation = { op: "Expose", node, field, name };
  if (state.nodes.some((n) => n.type === kParametersType)) return [expose];
  const left = Math.min(...state.nodes.map((n) => n.position.x));
  const top = Math.min(...state.nodes.map((n) => n.position.y));
  return [{ op: "AddNode", type: kParametersType, guid: newGuid(), position: { x: left - 220, y: top } }, expose];
}

/// "Expose" beside a node's parameter: binds it to a new exposed name or to one the graph has.
export function ExposeButton({ node, field, state, edit }: { node: string; field: string; state: GraphState; edit: Edit }) {
  const exposed = state.exposed;
  const [open, setOpen] = useState(false);
  const [name, setName] = useState(field);
  const bound = exposed.find((p) => p.name === name);
  const submit = () => {
    if (!name.trim()) return;
    edit(exposeOperations(state, node, field, name.trim())).then((done) => done && setOpen(false));
  };
  if (!open)
    return (
      <button className="expose" title={`Expose ${field} as a graph parameter`} onClick={() => setOpen(true)}>
        Expose
      </button>
    );
  return (
    <span className="expose-form">
      <input
        autoFocus
        aria-label={`Expose ${field} as`}
        list={`exposed-${node}-${field}`}
        value={name}
        onChange={(e) => setName(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") submit();
          if (e.key === "Escape") setOpen(false);
          e.stopPropagation();
        }}
      />
      <datalist id={`exposed-${node}-${field}`}>
        {exposed.map((p) => (
          <option key={p.name} value={p.name} />
        ))}
      </datalist>
      <button onClick={submit}>{bound ? "Bind" : "Add"}</button>
    </span>
  );
}

const folderOf = (name: string) => (name.includes("/") ? name.slice(0, name.lastIndexOf("/") + 1) : "");

/// The folder's graphs an instance in `graph` can name (those beside it or below it, but not it),
/// as creation-menu entries under "Graphs/"; each adds a Graph Instance of it.
export function useGraphEntries(graph: string, add: (graphPath: string) => void, refresh: unknown): MenuExtra[] {
  const [graphs, setGraphs] = useState<string[]>([]);
  useEffect(() => {
    api.graphs().then(
      (r) => setGraphs(r.graphs),
      () => setGraphs([]),
    );
  }, [refresh]);
  const folder = folderOf(graph);
  return graphs
    .filter((g) => g !== graph && g.startsWith(folder))
    .map((g) => {
      const path = g.slice(folder.length);
      return { path: `Graphs/${path.replace(/\.kiln$/, "").replaceAll("/", " ")}`, pick: () => add(path) };
    });
}

/// The name in the folder of an instance's inner graph, given as relative to `graph`'s folder.
export const innerGraphName = (graph: string, inner: string) => folderOf(graph) + inner;

/// A Graph Input's preview picture: an image of the folder it is fed while the graph is edited.
/// The picture is not stored; rendering feeds the input with --input.
export function InputFeedPanel({ graph, node, onFed }: { graph: string; node: GraphNode; onFed: (error?: string) => void }) {
  const [images, setImages] = useState<string[] | null>(null);
  useEffect(() => {
    api.images().then(
      (r) => setImages(r.images),
      () => setImages([]),
    );
  }, []);
  if (node.type !== kInputType) return null;
  return (
    <div className="input-feed">
      <label>
        Preview picture
        <select
          aria-label="Preview picture"
          value={node.feed ?? ""}
          onChange={(e) =>
            api.feed(graph, node.guid, e.target.value || null).then(
              () => onFed(),
              (error) => onFed(error.message),
            )
          }
        >
          <option value="">None (its colour)</option>
          {images?.map((i) => (
            <option key={i}>{i}</option>
          ))}
        </select>
      </label>
      {images?.length === 0 && <p className="muted">The folder holds no images.</p>}
    </div>
  );
}
