import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "@xyflow/react/dist/style.css";
import "./styles.css";
import { App } from "./App";
import { connect } from "./api";
import { openBundledGraphs } from "./files";

// A static site opens the graphs it ships (web/demo) unless the address names one already.
async function start() {
  await connect();
  const bundled = await openBundledGraphs();
  const params = new URLSearchParams(location.search);
  if (bundled?.open && !params.has("graph")) {
    params.set("graph", bundled.open);
    if (bundled.node) params.set("node", bundled.node);
    history.replaceState(null, "", `?${params.toString()}`);
  }
}

const root = createRoot(document.getElementById("root")!);
start().then(
  () =>
    root.render(
      <StrictMode>
        <App />
      </StrictMode>,
    ),
  (e) => root.render(<p role="alert" className="error page-error">{e instanceof Error ? e.message : String(e)}</p>),
);
