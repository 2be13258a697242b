import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import {
  Background,
  Controls,
  ReactFlow,
  applyEdgeChanges,
  applyNodeChanges,
  useReactFlow,
  type Connection,
  type Edge,
  type EdgeChange,
  type NodeChange,
} from "@xyflow/react";
import {
  ApiError,
  api,
  clientId,
  eventsUrl,
  newGuid,
  previewUrl,
  thumbnailUrl,
  type GraphEdge,
  type GraphNode,
  type GraphState,
  type Info,
  type Json,
  type NodeKind,
  type Operation,
  type Timings,
} from "./api";
import { CreationMenu } from "./CreationMenu";
import { History } from "./history";
import { NodeView, type KilnFlowNode } from "./NodeView";
import { ParameterPanel } from "./ParameterPanel";

const nodeTypes = { kiln: NodeView };
const kPasteOffset = 40;
const kMessageMs = 8000;
const kNodeSpacing = { x: 220, y: 160 };

interface Props {
  graph: string;
  info: Info;
  kinds: NodeKind[];
  onClose: () => void;
}

interface Clipboard {
  nodes: Pick<GraphNode, "guid" | "type" | "position" | "parameters">[];
  edges: Pick<GraphEdge, "from" | "to">[];
}

interface EditOptions {
  record: boolean;
  mergeKey?: string;
  at?: { x: number; y: number };
}

const slotOf = (handle: string | null | undefined) => Number((handle ?? "").split("-")[1]);
const typing = (target: EventTarget | null) =>
  target instanceof HTMLElement && (target.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName));

export function Editor({ graph, info, kinds, onClose }: Props) {
  const flow = useReactFlow();
  const kindsByType = useMemo(() => new Map(kinds.map((k) => [k.typeName, k])), [kinds]);
  // What the server last said; the shown state may run ahead of it while a slider moves.
  const server = useRef<GraphState | null>(null);
  const [state, setState] = useState<GraphState | null>(null);
  const [nodes, setNodes] = useState<KilnFlowNode[]>([]);
  const [edges, setEdges] = useState<Edge[]>([]);
  const [focus, setFocus] = useState<string | null>(null);
  const [menu, setMenu] = useState<{ screen: { x: number; y: number }; flow: { x: number; y: number } } | null>(null);
  const [message, setMessage] = useState<{ text: string; at?: { x: number; y: number } } | null>(null);
  const [timings, setTimings] = useState<Timings | null>(null);
  const [mesh, setMesh] = useState("plane");
  const [, setHistoryVersion] = useState(0);
  const history = useRef(new History());
  const queue = useRef<Promise<unknown>>(Promise.resolve());
  const selectAfter = useRef<Set<string> | null>(null);
  const pointer = useRef({ x: 0, y: 0 });
  const canvas = useRef<HTMLDivElement>(null);
  const pasteCount = useRef(0);
  const gesture = useRef<{ key: string; op: Operation; started: boolean } | null>(null);

  const showMessage = useCallback((text: string, at?: { x: number; y: number }) => setMessage({ text, at }), []);
  useEffect(() => {
    if (!message) return;
    const timer = setTimeout(() => setMessage(null), kMessageMs);
    return () => clearTimeout(timer);
  }, [message]);

  const accept = useCallback(
    (next: GraphState) => {
      server.current = next;
      setState(next);
      api.timings(graph).then(setTimings, () => {});
    },
    [graph],
  );

  // Edits, reloads, undo and redo go to the server one after another, in the order made.
  const enqueue = useCallback(<T,>(work: () => Promise<T>): Promise<T> => {
    const run = queue.current.then(work, work);
    queue.current = run.catch(() => {});
    return run;
  }, []);

  const reload = useCallback(() => enqueue(() => api.load(graph).then(accept)), [enqueue, graph, accept]);

  const doEdit = useCallback(
    async (operations: Operation[], options: EditOptions): Promise<boolean> => {
      const before = server.current;
      try {
        const result = await api.edit(graph, operations);
        if (options.record && before) history.current.record(operations, before, options.mergeKey);
        accept(result.state);
        setHistoryVersion((v) => v + 1);
        return true;
      } catch (e) {
        showMessage(e instanceof Error ? e.message : String(e), options.at);
        // The server left the graph as it was; show that again.
        if (e instanceof ApiError) await api.load(graph).then(accept, () => {});
        return false;
      }
    },
    [graph, accept, showMessage],
  );

  const edit = useCallback(
    (operations: Operation[], options: EditOptions = { record: true }) => enqueue(() => doEdit(operations, options)),
    [enqueue, doEdit],
  );

  useEffect(() => {
    api.load(graph).then(accept, (e) => showMessage(e.message));
    const events = new EventSource(eventsUrl(graph));
    events.onmessage = (e) => {
      const event = JSON.parse(e.data) as { type: string; client?: string };
      if (event.type !== "hello" && event.client !== clientId) reload();
    };
    // Coming back from another program, which may have changed the file: the server reads it
    // again when this graph has no unsaved edits.
    window.addEventListener("focus", reload);
    return () => {
      events.close();
      window.removeEventListener("focus", reload);
    };
  }, [graph, accept, reload, showMessage]);

  // The canvas follows the graph: unchanged nodes keep their objects so that they do not redraw.
  useEffect(() => {
    if (!state) return;
    setNodes((previous) => {
      const old = new Map(previous.map((n) => [n.id, n]));
      const selected = selectAfter.current;
      selectAfter.current = null;
      return state.nodes.map((n) => {
        const before = old.get(n.guid);
        const isSelected = selected ? selected.has(n.guid) : (before?.selected ?? false);
        if (before && JSON.stringify(before.data.node) === JSON.stringify(n) && before.selected === isSelected) return before;
        // The canvas's own fields (measured size, dragging) stay, or edges vanish until it measures again.
        const data = { node: n, kind: kindsByType.get(n.type), graph };
        if (before) return { ...before, position: n.position, data, selected: isSelected };
        return { id: n.guid, type: "kiln", position: n.position, data, selected: isSelected };
      });
    });
    setEdges((previous) => {
      const selected = new Set(previous.filter((e) => e.selected).map((e) => e.id));
      return state.edges.map((e) => {
        const kind = kindsByType.get(state.nodes.find((n) => n.guid === e.from.node)?.type ?? "");
        const dataType = kind?.slots.find((s) => s.id === e.from.slot && s.direction === "output")?.dataType ?? "RGBA";
        return {
          id: e.guid,
          source: e.from.node,
          sourceHandle: `out-${e.from.slot}`,
          target: e.to.node,
          targetHandle: `in-${e.to.slot}`,
          className: `edge-${dataType.toLowerCase()}`,
          selected: selected.has(e.guid),
        };
      });
    });
    if (selectAfter.current === null && focus && !state.nodes.some((n) => n.guid === focus)) setFocus(null);
  }, [state, kindsByType, graph]); // eslint-disable-line react-hooks/exhaustive-deps

  const onNodesChange = useCallback((changes: NodeChange<KilnFlowNode>[]) => {
    setNodes((ns) => applyNodeChanges(changes.filter((c) => c.type !== "remove"), ns));
    for (const c of changes) if (c.type === "select" && c.selected) setFocus(c.id);
  }, []);
  const onEdgesChange = useCallback(
    (changes: EdgeChange[]) => setEdges((es) => applyEdgeChanges(changes.filter((c) => c.type !== "remove"), es)),
    [],
  );

  const onNodeDragStop = useCallback(
    (_: unknown, node: KilnFlowNode, dragged: KilnFlowNode[]) => {
      const was = server.current?.nodes.find((n) => n.guid === node.id)?.position;
      if (!was) return;
      const delta = { x: node.position.x - was.x, y: node.position.y - was.y };
      if (delta.x === 0 && delta.y === 0) return;
      edit([{ op: "MoveNodes", nodes: (dragged.length ? dragged : [node]).map((n) => n.id), delta }]);
    },
    [edit],
  );

  const onConnect = useCallback(
    (c: Connection) => {
      const to = { node: c.target, slot: slotOf(c.targetHandle) };
      const from = { node: c.source, slot: slotOf(c.sourceHandle) };
      const occupied = server.current?.edges.filter((e) => e.to.node === to.node && e.to.slot === to.slot) ?? [];
      const operations: Operation[] = [];
      if (occupied.length) operations.push({ op: "RemoveEdges", edges: occupied.map((e) => e.guid) });
      operations.push({ op: "AddEdge", guid: newGuid(), from, to });
      edit(operations, { record: true, at: { ...pointer.current } });
    },
    [edit],
  );

  const addNode = useCallback(
    (kind: NodeKind, wanted: { x: number; y: number }) => {
      const guid = newGuid();
      // A new node does not cover one that is already there.
      const at = { ...wanted };
      const taken = (p: { x: number; y: number }) =>
        server.current?.nodes.some((n) => Math.abs(n.position.x - p.x) < kNodeSpacing.x && Math.abs(n.position.y - p.y) < kNodeSpacing.y);
      for (let i = 0; i < 50 && taken(at); i++) at.x += kNodeSpacing.x;
      // The view follows a node placed outside it.
      const view = canvas.current!.getBoundingClientRect();
      const corner = flow.flowToScreenPosition(at);
      if (corner.x < view.left || corner.y < view.top || corner.x + 200 > view.right || corner.y + 150 > view.bottom)
        flow.setCenter(at.x + 90, at.y + 70, { zoom: flow.getZoom() });
      selectAfter.current = new Set([guid]);
      setFocus(guid);
      edit([{ op: "AddNode", type: kind.typeName, guid, position: { x: Math.round(at.x), y: Math.round(at.y) } }]);
    },
    [edit, flow],
  );

  const setParameter = useCallback(
    (node: string, name: string, value: Json, isGesture: boolean) => {
      const key = `${node}/${name}`;
      const op: Operation = { op: "SetParameter", node, name, value };
      setState((s) =>
        s && { ...s, nodes: s.nodes.map((n) => (n.guid === node ? { ...n, parameters: { ...n.parameters, [name]: value } } : n)) },
      );
      // While a slider moves only its latest value waits to be sent.
      if (isGesture && gesture.current?.key === key && !gesture.current.started) {
        gesture.current.op = op;
        return;
      }
      const entry = { key, op, started: false };
      if (isGesture) gesture.current = entry;
      enqueue(() => {
        entry.started = true;
        if (gesture.current === entry) gesture.current = null;
        return doEdit([entry.op], { record: true, mergeKey: key });
      });
    },
    [enqueue, doEdit],
  );

  const undo = useCallback(
    () =>
      enqueue(async () => {
        const step = history.current.peekUndo();
        if (step && (await doEdit(step.backward, { record: false }))) history.current.undone();
        setHistoryVersion((v) => v + 1);
      }),
    [enqueue, doEdit],
  );
  const redo = useCallback(
    () =>
      enqueue(async () => {
        const step = history.current.peekRedo();
        if (step && (await doEdit(step.forward, { record: false }))) history.current.redone();
        setHistoryVersion((v) => v + 1);
      }),
    [enqueue, doEdit],
  );

  const save = useCallback(
    () =>
      enqueue(() =>
        api.save(graph).then(
          (s) => accept(s),
          (e) => {
            // Another program changed the file: overwrite it only when asked to.
            if (e instanceof ApiError && e.status === 409 && window.confirm(`${e.message}\n\nOverwrite the file?`))
              return api.save(graph, true).then(accept, (again) => showMessage(again.message));
            showMessage(e.message);
          },
        ),
      ),
    [enqueue, graph, accept, showMessage],
  );

  const selectedNodes = () => nodes.filter((n) => n.selected).map((n) => n.id);

  const removeSelection = () => {
    const removed = new Set(selectedNodes());
    const edgeGuids = edges
      .filter((e) => e.selected && !removed.has(e.source) && !removed.has(e.target))
      .map((e) => e.id);
    const operations: Operation[] = [];
    if (edgeGuids.length) operations.push({ op: "RemoveEdges", edges: edgeGuids });
    if (removed.size) operations.push({ op: "RemoveNodes", nodes: [...removed] });
    if (operations.length) edit(operations);
  };

  const copy = () => {
    const chosen = new Set(selectedNodes());
    const s = server.current;
    if (!s || chosen.size === 0) return;
    const clip: Clipboard = {
      nodes: s.nodes.filter((n) => chosen.has(n.guid)).map(({ guid, type, position, parameters }) => ({ guid, type, position, parameters })),
      edges: s.edges.filter((e) => chosen.has(e.from.node) && chosen.has(e.to.node)).map(({ from, to }) => ({ from, to })),
    };
    localStorage.setItem("kiln-clipboard", JSON.stringify(clip));
    pasteCount.current = 0;
  };

  const paste = () => {
    const text = localStorage.getItem("kiln-clipboard");
    if (!text) return;
    const clip = JSON.parse(text) as Clipboard;
    const offset = kPasteOffset * ++pasteCount.current;
    const guids = new Map(clip.nodes.map((n) => [n.guid, newGuid()]));
    const operations: Operation[] = [
      ...clip.nodes.map(
        (n): Operation => ({
          op: "AddNode",
          type: n.type,
          guid: guids.get(n.guid)!,
          position: { x: n.position.x + offset, y: n.position.y + offset },
          parameters: n.parameters,
        }),
      ),
      ...clip.edges.map(
        (e): Operation => ({
          op: "AddEdge",
          guid: newGuid(),
          from: { node: guids.get(e.from.node)!, slot: e.from.slot },
          to: { node: guids.get(e.to.node)!, slot: e.to.slot },
        }),
      ),
    ];
    if (!operations.length) return;
    selectAfter.current = new Set(guids.values());
    edit(operations);
  };

  const keys = useRef<(e: KeyboardEvent) => void>(() => {});
  keys.current = (e: KeyboardEvent) => {
    if (typing(e.target)) return;
    const mod = e.ctrlKey || e.metaKey;
    const k = e.key.toLowerCase();
    if (mod && k === "z" && !e.shiftKey) undo();
    else if (mod && (k === "y" || (k === "z" && e.shiftKey))) redo();
    else if (mod && k === "c") copy();
    else if (mod && k === "v") paste();
    else if (mod && k === "s") save();
    else if (!mod && (e.key === "Delete" || e.key === "Backspace")) removeSelection();
    else if (e.key === "Escape") setMenu(null);
    else return;
    e.preventDefault();
  };
  useEffect(() => {
    const listener = (e: KeyboardEvent) => keys.current(e);
    window.addEventListener("keydown", listener);
    return () => window.removeEventListener("keydown", listener);
  }, []);

  const openMenu = (screen: { x: number; y: number }, at?: { x: number; y: number }) =>
    setMenu({ screen, flow: flow.screenToFlowPosition(at ?? screen) });

  const focused = state?.nodes.find((n) => n.guid === focus) ?? null;
  const focusedKind = focused ? kindsByType.get(focused.type) : undefined;

  return (
    <div className="editor" onPointerMove={(e) => (pointer.current = { x: e.clientX, y: e.clientY })}>
      <header className="toolbar">
        <button onClick={onClose} title="All graphs">
          ◂ Graphs
        </button>
        <span className="graph-name">{graph}</span>
        <button
          className="primary"
          onClick={(e) => {
            const r = (e.target as HTMLElement).getBoundingClientRect();
            const c = canvas.current!.getBoundingClientRect();
            openMenu({ x: r.left, y: r.bottom + 4 }, { x: c.left + c.width / 3, y: c.top + c.height / 3 });
          }}
        >
          Add node
        </button>
        <button onClick={undo} disabled={!history.current.canUndo()} title="Undo (Ctrl+Z)">
          Undo
        </button>
        <button onClick={redo} disabled={!history.current.canRedo()} title="Redo (Ctrl+Shift+Z)">
          Redo
        </button>
        <button onClick={save} title="Save (Ctrl+S)">
          Save
        </button>
        <span className={`save-state ${state?.unsaved ? "unsaved" : "saved"}`}>
          {state ? (state.unsaved ? "Unsaved changes" : "Saved") : ""}
        </span>
        <span className="run-state">
          {timings && `Last run: ${timings.nodes.length} node${timings.nodes.length === 1 ? "" : "s"} in ${timings.totalMs.toFixed(1)} ms`}
        </span>
        {state && (
          <span className="muted">
            {state.baseResolution.x} × {state.baseResolution.y} {state.useHighPrecision ? "float" : "8-bit"}
          </span>
        )}
      </header>
      <div className="workspace">
        <div className="canvas" ref={canvas}>
          <ReactFlow
            nodes={nodes}
            edges={edges}
            nodeTypes={nodeTypes}
            onNodesChange={onNodesChange}
            onEdgesChange={onEdgesChange}
            onNodeDragStop={onNodeDragStop}
            onConnect={onConnect}
            onPaneContextMenu={(e) => {
              e.preventDefault();
              openMenu({ x: e.clientX, y: e.clientY });
            }}
            onPaneClick={() => setMenu(null)}
            deleteKeyCode={null}
            multiSelectionKeyCode="Shift"
            minZoom={0.1}
            fitView
            fitViewOptions={{ maxZoom: 1 }}
            proOptions={{ hideAttribution: true }}
          >
            <Background gap={24} />
            <Controls showInteractive={false} />
          </ReactFlow>
          {state?.error && <div className="graph-error">{state.error}</div>}
        </div>
        <aside className="side-panel">
          {focused ? (
            <>
              <div className="selected-output">
                {focused.picture > 0 ? (
                  <img alt={`${focused.title} output`} src={thumbnailUrl(graph, focused.guid, focused.picture, info.maxThumbnailSize)} />
                ) : (
                  <div className="empty">Not drawn</div>
                )}
              </div>
              <ParameterPanel node={focused} kind={focusedKind} onChange={(name, value, g) => setParameter(focused.guid, name, value, g)} />
            </>
          ) : (
            <p className="muted hint">Select a node to see its output and parameters. Right-click the canvas or use Add node to create one.</p>
          )}
          {info.preview && state && (
            <div className="preview-3d">
              <h2>
                3D preview
                <select aria-label="Preview mesh" value={mesh} onChange={(e) => setMesh(e.target.value)}>
                  {["plane", "cube", "sphere", "cylinder", "torus"].map((m) => (
                    <option key={m}>{m}</option>
                  ))}
                </select>
              </h2>
              <img alt="3D preview" src={previewUrl(graph, mesh, state.version, 320)} />
            </div>
          )}
          {timings && timings.nodes.length > 0 && (
            <details className="timings">
              <summary>Timings of the last run</summary>
              <table>
                <tbody>
                  {timings.nodes.map((t) => (
                    <tr key={t.guid}>
                      <td>{state?.nodes.find((n) => n.guid === t.guid)?.title ?? t.guid.slice(0, 8)}</td>
                      <td>{t.ms} ms</td>
                      <td>
                        {t.resolution.x}×{t.resolution.y}
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </details>
          )}
        </aside>
      </div>
      {menu && (
        <CreationMenu
          kinds={kinds}
          at={menu.screen}
          onPick={(k) => {
            addNode(k, menu.flow);
            setMenu(null);
          }}
          onClose={() => setMenu(null)}
        />
      )}
      {message && (
        <div
          role="alert"
          className="message"
          style={message.at ? { left: message.at.x + 12, top: message.at.y + 12 } : undefined}
          onClick={() => setMessage(null)}
        >
          {message.text}
        </div>
      )}
    </div>
  );
}
