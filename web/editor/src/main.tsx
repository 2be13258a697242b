import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "@xyflow/react/dist/style.css";
import "./styles.css";
import { App } from "./App";
import { connect } from "./api";

const root = createRoot(document.getElementById("root")!);
connect().then(
  () =>
    root.render(
      <StrictMode>
        <App />
      </StrictMode>,
    ),
  (e) => root.render(<p role="alert" className="error page-error">{e instanceof Error ? e.message : String(e)}</p>),
);
