// One graph open in the editor: the canvas and the panels over the graph's state on the server,
// and the commands that work on the selection (adding, copying, pasting, removing nodes) with
// their keys.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useReactFlow } from "@xyflow/react";
import { newGuid, type Info, type NodeKind } from "./api";
import { copyNodes, pasteOperations, removalOperations } from "./clipboard";
import { CreationMenu } from "./CreationMenu";
import { GraphCanvas, useCanvasElements } from "./GraphCanvas";
import { SidePanel } from "./SidePanel";
import { Toolbar } from "./Toolbar";
import { useGraphSession, type Point } from "./useGraphSession";

const kPasteOffset = 40;
const kNodeSpacing = { x: 220, y: 160 };

interface Props {
  graph: string;
  info: Info;
  kinds: NodeKind[];
  onClose: () => void;
}

const typing = (target: EventTarget | null) =>
  target instanceof HTMLElement && (target.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName));

export function Editor({ graph, info, kinds, onClose }: Props) {
  const flow = useReactFlow();
  const kindsByType = useMemo(() => new Map(kinds.map((k) => [k.typeName, k])), [kinds]);
  const session = useGraphSession(graph);
  const { state, latest, edit, undo, redo, save, message } = session;
  const [focus, setFocus] = useState<string | null>(null);
  const elements = useCanvasElements(graph, state, kindsByType, focus, setFocus);
  const [menu, setMenu] = useState<{ screen: Point; flow: Point } | null>(null);
  const pointer = useRef<Point>({ x: 0, y: 0 });
  const canvas = useRef<HTMLDivElement>(null);
  const pasteCount = useRef(0);

  const addNode = useCallback(
    (kind: NodeKind, wanted: Point) => {
      const guid = newGuid();
      // A new node does not cover one that is already there.
      const at = { ...wanted };
      const taken = (p: Point) =>
        latest()?.nodes.some((n) => Math.abs(n.position.x - p.x) < kNodeSpacing.x && Math.abs(n.position.y - p.y) < kNodeSpacing.y);
      for (let i = 0; i < 50 && taken(at); i++) at.x += kNodeSpacing.x;
      // The view follows a node placed outside it.
      const view = canvas.current!.getBoundingClientRect();
      const corner = flow.flowToScreenPosition(at);
      if (corner.x < view.left || corner.y < view.top || corner.x + 200 > view.right || corner.y + 150 > view.bottom)
        flow.setCenter(at.x + 90, at.y + 70, { zoom: flow.getZoom() });
      elements.selectAfter.current = new Set([guid]);
      setFocus(guid);
      edit([{ op: "AddNode", type: kind.typeName, guid, position: { x: Math.round(at.x), y: Math.round(at.y) } }]);
    },
    [edit, flow, latest, elements.selectAfter],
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

  const openMenu = (screen: Point, at?: Point) => setMenu({ screen, flow: flow.screenToFlowPosition(at ?? screen) });

  const focused = state?.nodes.find((n) => n.guid === focus) ?? null;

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
      />
      <div className="workspace">
        <GraphCanvas elements={elements} session={session} pointer={pointer} box={canvas} onMenu={openMenu} onPaneClick={() => setMenu(null)} />
        <SidePanel
          graph={graph}
          info={info}
          state={state}
          focused={focused}
          focusedKind={focused ? kindsByType.get(focused.type) : undefined}
          timings={session.timings}
          onParameter={session.setParameter}
        />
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
          onClick={session.dismissMessage}
        >
          {message.text}
        </div>
      )}
    </div>
  );
}
