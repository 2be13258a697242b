// The editor's state on the server: the graph as the server last answered it, the edits, undo and
// redo, saving, the events of other tabs and programs, the last run's timings and the message
// shown. Everything that talks to kiln serve about one open graph is here.
import { useCallback, useEffect, useRef, useState } from "react";
import { ApiError, api, clientId, transport, type GraphState, type Json, type Operation, type Timings } from "./api";
import { downloadGraph } from "./files";
import { History, historyKey } from "./history";

const kMessageMs = 8000;

export type Point = { x: number; y: number };

export interface EditOptions {
  record: boolean;
  mergeKey?: string;
  /// Where a refusal's message is shown (the pointer), or in the corner.
  at?: Point;
}

export interface Message {
  text: string;
  at?: Point;
}

export interface GraphSession {
  /// The graph as shown: it may run ahead of the server while a slider moves.
  state: GraphState | null;
  /// What the server last said.
  latest: () => GraphState | null;
  timings: Timings | null;
  message: Message | null;
  showMessage: (text: string, at?: Point) => void;
  dismissMessage: () => void;
  /// Sends one edit after those before it; resolves to whether the server took it.
  edit: (operations: Operation[], options?: EditOptions) => Promise<boolean>;
  /// A parameter change; with `isGesture`, changes that follow quickly are sent as one.
  setParameter: (node: string, name: string, value: Json, isGesture: boolean) => void;
  undo: () => Promise<void>;
  redo: () => Promise<void>;
  save: () => Promise<void>;
  /// Moves the graph's file to another name; the editor then opens it under that name.
  rename: (to: string) => Promise<void>;
  /// Asks the server for the graph again (after a change made outside `edit`).
  reload: () => Promise<void>;
  canUndo: boolean;
  canRedo: boolean;
}

/// `onRenamed` hears of the graph's new name when it was renamed, here or in another tab.
export function useGraphSession(graph: string, onRenamed: (to: string) => void): GraphSession {
  // What the server last said; the shown state may run ahead of it while a slider moves.
  const server = useRef<GraphState | null>(null);
  const [state, setState] = useState<GraphState | null>(null);
  const [timings, setTimings] = useState<Timings | null>(null);
  const [message, setMessage] = useState<Message | null>(null);
  const [, setHistoryVersion] = useState(0);
  const history = useRef<History>(null!);
  // In the tab the graphs go with the page, so their undo lists must too: after a reload the same
  // name holds whatever file is opened next.
  history.current ??= new History(transport().files ? undefined : historyKey(graph));
  const queue = useRef<Promise<unknown>>(Promise.resolve());
  const gesture = useRef<{ key: string; op: Operation; started: boolean } | null>(null);

  const showMessage = useCallback((text: string, at?: Point) => setMessage({ text, at }), []);
  const dismissMessage = useCallback(() => setMessage(null), []);
  useEffect(() => {
    if (!message) return;
    const timer = setTimeout(() => setMessage(null), kMessageMs);
    return () => clearTimeout(timer);
  }, [message]);

  const latest = useCallback(() => server.current, []);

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
    const stopListening = transport().listen(graph, (event) => {
      if (event.type === "renamed" && event.to) onRenamed(event.to);
      else if (event.type !== "hello" && event.client !== clientId) reload();
    });
    // Coming back from another program, which may have changed the file: the server reads it
    // again when this graph has no unsaved edits.
    window.addEventListener("focus", reload);
    return () => {
      stopListening();
      window.removeEventListener("focus", reload);
    };
  }, [graph, accept, reload, showMessage]); // eslint-disable-line react-hooks/exhaustive-deps

  // The engine in the tab holds the only copy of unsaved edits: leaving the page asks first.
  const unsaved = state?.unsaved === true && transport().files !== undefined;
  useEffect(() => {
    if (!unsaved) return;
    const ask = (e: BeforeUnloadEvent) => e.preventDefault();
    window.addEventListener("beforeunload", ask);
    return () => window.removeEventListener("beforeunload", ask);
  }, [unsaved]);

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

  // Undo and redo send a recorded step's operations and move it to the other list once taken.
  const replay = useCallback(
    (direction: "undo" | "redo") =>
      enqueue(async () => {
        const h = history.current;
        const step = direction === "undo" ? h.peekUndo() : h.peekRedo();
        if (step && (await doEdit(direction === "undo" ? step.backward : step.forward, { record: false }))) {
          if (direction === "undo") h.undone();
          else h.redone();
        }
        setHistoryVersion((v) => v + 1);
      }),
    [enqueue, doEdit],
  );
  const undo = useCallback(() => replay("undo"), [replay]);
  const redo = useCallback(() => replay("redo"), [replay]);

  const rename = useCallback(
    (to: string) =>
      enqueue(() =>
        api.rename(graph, to).then(
          (s) => onRenamed(s.name),
          (e) => showMessage(e.message),
        ),
      ),
    [enqueue, graph, onRenamed, showMessage],
  );

  const save = useCallback(
    () =>
      enqueue(() =>
        api.save(graph).then(
          (s) => {
            accept(s);
            // In the tab the saved file is the page's own: hand it to the user.
            downloadGraph(graph);
          },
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

  return {
    state,
    latest,
    timings,
    message,
    showMessage,
    dismissMessage,
    edit,
    setParameter,
    undo,
    redo,
    save,
    rename,
    reload,
    canUndo: history.current.canUndo(),
    canRedo: history.current.canRedo(),
  };
}
