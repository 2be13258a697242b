import { useEffect, useState } from "react";
import { ReactFlowProvider } from "@xyflow/react";
import { api, graphFileName, type Info, type NodeKind } from "./api";
import { Editor } from "./Editor";
import { filesInTab, openFiles } from "./files";
import { GraphTabs, useOpenGraphs } from "./GraphTabs";
import { moveHistory } from "./history";
import { moveView } from "./viewMemory";

function graphInAddress(): string | null {
  return new URLSearchParams(location.search).get("graph");
}

export function openGraph(name: string | null): void {
  const params = new URLSearchParams(location.search);
  if (name) params.set("graph", name);
  else params.delete("graph");
  history.pushState(null, "", `?${params.toString()}`);
  window.dispatchEvent(new PopStateEvent("popstate"));
}

function GraphList({ info }: { info: Info }) {
  const [graphs, setGraphs] = useState<string[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    api.graphs().then((r) => setGraphs(r.graphs), (e) => setError(e.message));
  }, []);
  const [name, setName] = useState("");
  const create = () =>
    api.create(name.trim() ? graphFileName(name) : undefined).then((state) => openGraph(state.name), (e) => setError(e.message));
  const open = (files: FileList | null) =>
    files &&
    openFiles(files).then(
      (opened) => (opened.length === 1 ? openGraph(opened[0]) : api.graphs().then((r) => setGraphs(r.graphs))),
      (e) => setError(e.message),
    );
  return (
    <div className="graph-list">
      <h1>{info.product}</h1>
      {filesInTab() ? (
        <p>
          Running in this tab, without a server. Open <b>.kiln</b> graphs (and the images they read) from your disk; Save
          downloads the graph.{" "}
          <label className="button">
            Open files…
            <input type="file" aria-label="Open files" multiple accept=".kiln,.png,.jpg,.jpeg,.tga" hidden onChange={(e) => open(e.target.files)} />
          </label>{" "}
          <label className="button">
            Open folder…
            <input
              type="file"
              aria-label="Open folder"
              {...{ webkitdirectory: "" }}
              hidden
              onChange={(e) => open(e.target.files)}
            />
          </label>
        </p>
      ) : (
        <p>
          Graphs in <b>{info.folder}</b>
        </p>
      )}
      <div className="new-graph">
        <input
          aria-label="Name of the new graph"
          placeholder="New Kiln"
          value={name}
          onChange={(e) => setName(e.target.value)}
          onKeyDown={(e) => e.key === "Enter" && create()}
        />
        <button className="primary" onClick={create}>
          New Graph
        </button>
      </div>
      {error && <p role="alert" className="error">{error}</p>}
      <ul>
        {graphs?.map((g) => (
          <li key={g}>
            <a
              href={`?graph=${encodeURIComponent(g)}`}
              onClick={(e) => {
                e.preventDefault();
                openGraph(g);
              }}
            >
              {g}
            </a>
          </li>
        ))}
        {graphs?.length === 0 && <li className="muted">{filesInTab() ? "No graphs opened yet." : "No .kiln files yet."}</li>}
      </ul>
    </div>
  );
}

export function App() {
  const [graph, setGraph] = useState(graphInAddress());
  const [info, setInfo] = useState<Info | null>(null);
  const [kinds, setKinds] = useState<NodeKind[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const tabs = useOpenGraphs(graph);
  useEffect(() => {
    const onPop = () => setGraph(graphInAddress());
    window.addEventListener("popstate", onPop);
    Promise.all([api.info(), api.kinds()]).then(
      ([i, k]) => {
        setInfo(i);
        setKinds(k);
      },
      (e) => setError(e.message),
    );
    return () => window.removeEventListener("popstate", onPop);
  }, []);
  if (error) return <p role="alert" className="error page-error">{error}</p>;
  if (!info || !kinds) return <p className="muted page-error">Loading…</p>;
  if (!graph) return <GraphList info={info} />;
  const closeTab = (g: string) => {
    tabs.close(g);
    // The tab beside a closed one comes forward, as in a browser.
    const at = tabs.open.indexOf(g);
    if (g === graph) openGraph(tabs.open[at - 1] ?? tabs.open[at + 1] ?? null);
  };
  return (
    <div className="app">
      {tabs.open.length > 1 && <GraphTabs open={tabs.open} current={graph} onPick={openGraph} onClose={closeTab} />}
      {/* A graph of its own view: the canvas's store (viewport, measured nodes) is not carried over. */}
      <ReactFlowProvider key={graph}>
        <Editor
          key={graph}
          graph={graph}
          info={info}
          kinds={kinds}
          onClose={() => openGraph(null)}
          onRenamed={(to) => {
            moveHistory(graph, to);
            moveView(graph, to);
            tabs.rename(graph, to);
            openGraph(to);
          }}
        />
      </ReactFlowProvider>
    </div>
  );
}
