import { useEffect, useState } from "react";
import { ReactFlowProvider } from "@xyflow/react";
import { api, graphFileName, type Info, type NodeKind } from "./api";
import { Editor } from "./Editor";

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
  return (
    <div className="graph-list">
      <h1>{info.product}</h1>
      <p>
        Graphs in <b>{info.folder}</b>
      </p>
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
        {graphs?.length === 0 && <li className="muted">No .kiln files yet.</li>}
      </ul>
    </div>
  );
}

export function App() {
  const [graph, setGraph] = useState(graphInAddress());
  const [info, setInfo] = useState<Info | null>(null);
  const [kinds, setKinds] = useState<NodeKind[] | null>(null);
  const [error, setError] = useState<string | null>(null);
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
  return (
    <ReactFlowProvider>
      <Editor key={graph} graph={graph} info={info} kinds={kinds} onClose={() => openGraph(null)} onRenamed={openGraph} />
    </ReactFlowProvider>
  );
}
