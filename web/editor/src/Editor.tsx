// One graph open in the editor: the canvas and the panels over the graph's state on the server,
// and the commands that work on the selection (adding, copying, pasting, removing nodes) with
// their keys.
import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useReactFlow } from "@xyflow/react";
import { graphFileName, newGuid, type Info, type Json, type NodeKind } from "./api";
import { copyNodes, duplicateOperations, pasteOperations, removalOperations } from "./clipboard";
import { openGraph } from "./App";
import { CreationMenu } from "./CreationMenu";
import { innerGraphName, kInstanceType, kParametersType, useGraphEntries } from "./GraphTemplates";
import { GraphCanvas, useCanvasElements } from "./GraphCanvas";
import { commandOf, type Command } from "./keys";
import { KeyOverlay } from "./KeyOverlay";
import { kFrameType, kRerouteType, nodeBox, placeNear } from "./layout";
import { NodeMenu, type NodeMenuEntry } from "./NodeMenu";
import { LabelEditing } from "./NodeView";
import { SidePanel } from "./SidePanel";
import { Toolbar } from "./Toolbar";
import { useGraphSession, type Point } from "./useGraphSession";

// The reference is read now and then; its code waits until it is.
const DocsPage = lazy(() => import("./DocsPage"));

const kPasteOffset = 40;
const kFramePadding = { x: 30, top: 60, bottom: 30 };

// The engine names a node of a loop by its class; a user knows it by its title.
const withKindTitle = (text: string, kinds: NodeKind[]) => {
  const named = kinds.find((k) => text.includes(` at ${k.class}.`));
  return named ? `${text} (${named.title})` : text;
};

interface Props {
  graph: string;
  info: Info;
  kinds: NodeKind[];
  onClose: () => void;
  onRenamed: (to: string) => void;
}

export function Editor({ graph, info, kinds, onClose, onRenamed }: Props) {
  const flow = useReactFlow();
  const kindsByType = useMemo(() => new Map(kinds.map((k) => [k.typeName, k])), [kinds]);
  const session = useGraphSession(graph, onRenamed);
  const { state, latest, edit, undo, redo, save, message } = session;
  // A link may name the node to show first (?node=GUID), as the demo does.
  const [focus, setFocus] = useState<string | null>(() => new URLSearchParams(location.search).get("node"));
  const [exposeHint, setExposeHint] = useState(false);
  useEffect(() => {
    if (!exposeHint) return;
    const done = setTimeout(() => setExposeHint(false), 2000);
    return () => clearTimeout(done);
  }, [exposeHint]);
  const elements = useCanvasElements(graph, state, kindsByType, focus, setFocus);
  const [menu, setMenu] = useState<{ screen: Point; flow: Point } | null>(null);
  const [nodeMenu, setNodeMenu] = useState<{ screen: Point; guid: string } | null>(null);
  const [help, setHelp] = useState(false);
  const [show2D, setShow2D] = useState(false);
  const [renaming, setRenaming] = useState<string | null>(null);
  const [docs, setDocs] = useState<NodeKind | null>(null);
  const pointer = useRef<Point>({ x: 0, y: 0 });
  const canvas = useRef<HTMLDivElement>(null);
  const pasteCount = useRef(0);

  const addNode = useCallback(
    (kind: NodeKind, wanted: Point, parameters?: Record<string, Json>) => {
      const guid = newGuid();
      const others = kind.typeName === kFrameType ? [] : elements.nodes.filter((n) => n.type !== "frame").map(nodeBox);
      const at = placeNear(wanted, others);
      elements.selectAfter.current = new Set([guid]);
      setFocus(guid);
      edit([{ op: "AddNode", type: kind.typeName, guid, position: at, parameters }]);
    },
    [edit, elements],
  );

  const selectedNodes = () => elements.nodes.filter((n) => n.selected).map((n) => n.id);

  const removeSelection = () => {
    const operations = removalOperations(selectedNodes(), elements.edges.filter((e) => e.selected));
    if (operations.length) edit(operations);
  };

  const copy = () => {
    if (copyNodes(latest(), new Set(selectedNodes()))) pasteCount.current = 0;
  };

  const paste = () => {
    const pasted = pasteOperations(kPasteOffset * (pasteCount.current + 1));
    if (!pasted) return;
    ++pasteCount.current;
    elements.selectAfter.current = pasted.nodes;
    edit(pasted.operations);
  };

  const duplicate = (guids: string[], keepInputs: boolean) => {
    const copies = duplicateOperations(latest(), new Set(guids), kPasteOffset, keepInputs);
    if (!copies) return;
    elements.selectAfter.current = copies.nodes;
    edit(copies.operations);
  };

  const frameKind = kindsByType.get(kFrameType);
  const frameSelection = () => {
    const chosen = elements.nodes.filter((n) => n.selected && n.type !== "frame").map(nodeBox);
    if (!frameKind || !chosen.length) return;
    const left = Math.min(...chosen.map((b) => b.x)) - kFramePadding.x;
    const top = Math.min(...chosen.map((b) => b.y)) - kFramePadding.top;
    const right = Math.max(...chosen.map((b) => b.x + b.width)) + kFramePadding.x;
    const bottom = Math.max(...chosen.map((b) => b.y + b.height)) + kFramePadding.bottom;
    addNode(frameKind, { x: left, y: top }, { size: { x: Math.round(right - left), y: Math.round(bottom - top) } });
  };

  // Mutes what can be muted among the nodes, or unmutes them all when all are muted already.
  const toggleMute = (guids: string[]) => {
    const nodes = latest()?.nodes.filter((n) => guids.includes(n.guid)) ?? [];
    if (!nodes.length) return;
    const unmute = nodes.every((n) => n.muted);
    const chosen = unmute ? nodes : nodes.filter((n) => !n.muted && !n.muteRefusal);
    if (!chosen.length) return session.showMessage(nodes.find((n) => n.muteRefusal)?.muteRefusal ?? "");
    edit([{ op: "SetMuted", nodes: chosen.map((n) => n.guid), muted: !unmute }]);
  };

  const labelling = useMemo(
    () => ({
      guid: renaming,
      done: (guid: string, label: string | null) => {
        setRenaming(null);
        const node = latest()?.nodes.find((n) => n.guid === guid);
        // Typing the kind's own title back takes the label away.
        const wanted = label === node?.title ? "" : label;
        if (node && wanted !== null && wanted !== node.label) edit([{ op: "SetLabel", node: guid, label: wanted }]);
      },
    }),
    [renaming, latest, edit],
  );

  const fit = (guids?: string[]) =>
    flow.fitView({ nodes: guids?.map((id) => ({ id })), padding: 0.2, maxZoom: 1, duration: 0 });

  const openSearch = () => openMenu(pointer.current);

  const run: Record<Command, () => void> = {
    search: openSearch,
    frameSelection: () => {
      const chosen = selectedNodes();
      if (chosen.length) fit(chosen);
    },
    frameAll: () => fit(),
    selectAll: () => elements.onNodesChange(elements.nodes.map((n) => ({ type: "select", id: n.id, selected: true }))),
    duplicate: () => duplicate(selectedNodes(), false),
    duplicateWithInputs: () => duplicate(selectedNodes(), true),
    undo,
    redo,
    save,
    copy,
    paste,
    delete: removeSelection,
    newFrame: frameSelection,
    mute: () => toggleMute(selectedNodes()),
    help: () => setHelp((h) => !h),
    close: () => {
      setMenu(null);
      setNodeMenu(null);
      setHelp(false);
      setDocs(null);
    },
  };

  const keys = useRef<(e: KeyboardEvent) => void>(() => {});
  keys.current = (e: KeyboardEvent) => {
    // The creation menu's search field takes its own keys.
    if (menu && e.key !== "Escape") return;
    const command = commandOf(e);
    if (!command) return;
    e.preventDefault();
    // A field's typed value is sent before the graph is saved or stepped back.
    if (document.activeElement instanceof HTMLElement && ["save", "undo", "redo"].includes(command))
      document.activeElement.blur();
    run[command]();
  };
  useEffect(() => {
    const listener = (e: KeyboardEvent) => keys.current(e);
    window.addEventListener("keydown", listener);
    return () => window.removeEventListener("keydown", listener);
  }, []);

  const openMenu = (screen: Point, at?: Point) => {
    setNodeMenu(null);
    setMenu({ screen, flow: flow.screenToFlowPosition(at ?? screen) });
  };

  const nodeMenuEntries = (guid: string): NodeMenuEntry[] => {
    const chosen = selectedNodes().includes(guid) ? selectedNodes() : [guid];
    const node = state?.nodes.find((n) => n.guid === guid);
    const kind = node ? kindsByType.get(node.type) : undefined;
    return [
      { label: "Duplicate", run: () => duplicate(chosen, false) },
      { label: "Duplicate with inputs", run: () => duplicate(chosen, true) },
      { label: "Delete", run: () => edit(removalOperations(chosen, [])) },
      { label: node?.muted ? "Unmute" : "Mute", run: () => toggleMute(chosen) },
      // Frames have a title of their own, and a reroute dot shows no title.
      ...(node && node.type !== kFrameType && node.type !== kRerouteType ? [{ label: "Rename…", run: () => setRenaming(guid) }] : []),
      {
        label: "Show in the 2D view",
        run: () => {
          elements.onNodesChange(elements.nodes.map((n) => ({ type: "select", id: n.id, selected: n.id === guid })));
          setFocus(guid);
          setShow2D(true);
        },
      },
      ...(node?.instance?.graph ? [{ label: "Open inner graph", run: () => openInner(node.instance!.graph!) }] : []),
      // The side panel's rows each carry "Expose": the entry brings them forward.
      ...(node && Object.keys(node.parameters).length > 0 && node.type !== kParametersType
        ? [{ label: "Expose a parameter…", run: () => { setFocus(guid); setExposeHint(true); } }]
        : []),
      ...(kind?.documentation ? [{ label: "Docs page", run: () => setDocs(kind) }] : []),
    ];
  };

  const focused = state?.nodes.find((n) => n.guid === focus) ?? null;

  const instanceKind = kindsByType.get(kInstanceType);
  const graphEntries = useGraphEntries(graph, (graphPath) => {
    if (instanceKind && menu) addNode(instanceKind, menu.flow, { graphPath });
    setMenu(null);
  }, menu !== null);
  const openInner = (inner: string) => openGraph(innerGraphName(graph, inner));

  return (
    <div className="editor" onPointerMove={(e) => (pointer.current = { x: e.clientX, y: e.clientY })}>
      <Toolbar
        graph={graph}
        state={state}
        timings={session.timings}
        canUndo={session.canUndo}
        canRedo={session.canRedo}
        onClose={onClose}
        onAddNode={(button) => {
          const c = canvas.current!.getBoundingClientRect();
          openMenu({ x: button.left, y: button.bottom + 4 }, { x: c.left + c.width / 3, y: c.top + c.height / 3 });
        }}
        onUndo={undo}
        onRedo={redo}
        onSave={save}
        onRename={(typed) => session.rename(graphFileName(typed))}
        onTargets={(targets) => edit([{ op: "SetGraph", ...targets }])}
      />
      <div className="workspace">
        <LabelEditing.Provider value={labelling}>
          <GraphCanvas
            graph={graph}
            elements={elements}
            session={session}
            pointer={pointer}
            box={canvas}
            onMenu={openMenu}
            onNodeMenu={(screen, guid) => {
              setMenu(null);
              setNodeMenu({ screen, guid });
            }}
            onPaneClick={() => {
              setMenu(null);
              setNodeMenu(null);
            }}
            onNodeOpen={(guid) => {
              const inner = state?.nodes.find((n) => n.guid === guid)?.instance?.graph;
              if (inner) openInner(inner);
            }}
          />
        </LabelEditing.Provider>
        <SidePanel
          graph={graph}
          info={info}
          state={state}
          focused={focused}
          focusedKind={focused ? kindsByType.get(focused.type) : undefined}
          timings={session.timings}
          onParameter={session.setParameter}
          show2D={show2D}
          onShow2D={setShow2D}
          edit={(operations) => edit(operations)}
          onOpenGraph={openInner}
          exposeHint={exposeHint}
          onFed={(error) => (error ? session.showMessage(error) : session.reload())}
        />
      </div>
      {menu && (
        <CreationMenu
          kinds={kinds}
          extras={graphEntries}
          at={menu.screen}
          onPick={(k) => {
            addNode(k, menu.flow);
            setMenu(null);
          }}
          onClose={() => setMenu(null)}
        />
      )}
      {nodeMenu && (
        <NodeMenu
          at={nodeMenu.screen}
          title={state?.nodes.find((n) => n.guid === nodeMenu.guid)?.title ?? ""}
          entries={nodeMenuEntries(nodeMenu.guid)}
          onClose={() => setNodeMenu(null)}
        />
      )}
      {help && <KeyOverlay onClose={() => setHelp(false)} />}
      {docs && (
        <Suspense fallback={null}>
          <DocsPage kind={docs} onClose={() => setDocs(null)} />
        </Suspense>
      )}
      {message && (
        <div
          role="alert"
          className="message"
          style={message.at ? { left: message.at.x + 12, top: message.at.y + 12 } : undefined}
          onClick={session.dismissMessage}
        >
          {withKindTitle(message.text, kinds)}
        </div>
      )}
    </div>
  );
}
