// The panel beside the canvas: the focused node's output large with its parameters, the 3D
// preview of the graph's Output nodes, and the timings of the last run.
import { useState } from "react";
import { Picture } from "./Picture";
import { preview, thumbnail, type GraphNode, type GraphState, type Info, type Json, type NodeKind, type Operation, type Timings } from "./api";
import { ExposeButton, ExposedPanel, InputFeedPanel, InstancePanel, kParametersType } from "./GraphTemplates";
import { ParameterPanel } from "./ParameterPanel";
import { View2D } from "./View2D";

const kMeshes = ["plane", "cube", "sphere", "cylinder", "torus"];

interface Props {
  graph: string;
  info: Info;
  state: GraphState | null;
  focused: GraphNode | null;
  focusedKind: NodeKind | undefined;
  timings: Timings | null;
  onParameter: (node: string, name: string, value: Json, isGesture: boolean) => void;
  show2D: boolean;
  onShow2D: (open: boolean) => void;
  edit: (operations: Operation[]) => Promise<boolean>;
  onOpenGraph: (graph: string) => void;
  /** Draws attention to the rows' "Expose" buttons (the node menu's "Expose a parameter…"). */
  exposeHint?: boolean;
  onFed: (error?: string) => void;
}

export function SidePanel({ graph, info, state, focused, focusedKind, timings, onParameter, show2D, onShow2D, edit, onOpenGraph, exposeHint, onFed }: Props) {
  // A frame (or a Graph Parameters node) has no output to show.
  const drawsOutput = (focused?.slots ?? focusedKind?.slots)?.some((s) => s.direction === "output") ?? true;
  return (
    <aside className={exposeHint ? "side-panel expose-hint" : "side-panel"}>
      {focused ? (
        <>
          {drawsOutput && (
            <div className="selected-output">
              {focused.picture > 0 ? (
                <Picture alt={`${focused.title} output`} call={thumbnail(graph, focused.guid, focused.picture, info.maxThumbnailSize)} />
              ) : (
                <div className="empty">Not drawn</div>
              )}
            </div>
          )}
          {drawsOutput && focused.picture > 0 && (
            <details className="view-2d-section" open={show2D} onToggle={(e) => onShow2D(e.currentTarget.open)}>
              <summary>2D view</summary>
              {show2D && <View2D graph={graph} node={focused.guid} picture={focused.picture} highPrecision={state?.useHighPrecision ?? true} />}
            </details>
          )}
          <ParameterPanel
            node={focused}
            kind={focusedKind}
            onChange={(name, value, g) => onParameter(focused.guid, name, value, g)}
            rowAction={
              focused.type === kParametersType || !state
                ? undefined
                : (name) => <ExposeButton node={focused.guid} field={name} state={state} edit={edit} />
            }
          />
          <InputFeedPanel graph={graph} node={focused} onFed={onFed} />
          <InstancePanel key={focused.guid} node={focused} edit={edit} onOpen={onOpenGraph} />
        </>
      ) : (
        <p className="muted hint">Select a node to see its output and parameters. Right-click the canvas or use Add node to create one.</p>
      )}
      {state && <ExposedPanel exposed={state.exposed ?? []} edit={edit} />}
      {info.preview && state && <Preview graph={graph} version={state.version} />}
      {timings && timings.nodes.length > 0 && <TimingsTable state={state} timings={timings} />}
    </aside>
  );
}

function Preview({ graph, version }: { graph: string; version: number }) {
  const [mesh, setMesh] = useState("plane");
  return (
    <div className="preview-3d">
      <h2>
        3D preview
        <select aria-label="Preview mesh" value={mesh} onChange={(e) => setMesh(e.target.value)}>
          {kMeshes.map((m) => (
            <option key={m}>{m}</option>
          ))}
        </select>
      </h2>
      <Picture alt="3D preview" call={preview(graph, mesh, version, 320)} />
    </div>
  );
}

function TimingsTable({ state, timings }: { state: GraphState | null; timings: Timings }) {
  return (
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
  );
}
