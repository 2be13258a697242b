// A parameter change to a refreshed 256 x 256 thumbnail on a 20-node graph, in one browser run:
// through kiln serve (native engine, llvmpipe) and through the engine in the tab (WebAssembly on
// WebGL2, SwiftShader), each step timed in the page: the edit (its run), the thumbnail's call
// (drawn, read back, PNG-encoded) and the browser decoding it to show it. The run's own timer and
// the same thumbnail asked for again split the calls further: in the tab the edit only queues the
// run's draws, which the thumbnail's read-back then waits for.
//   KILN=build/apps/kiln/kiln KILN_DEMO=build/web/demo node bench/refresh.mjs [ROUNDS]
import { copyFileSync, readFileSync, writeFileSync, cpSync, rmSync } from "node:fs";
import { join } from "node:path";
import { apiCaller, freshFolder, removeFolder, startBrowser, startServer } from "../e2e/support.mjs";
import { serveFolder } from "../../demo/e2e/staticServer.mjs";

const kRounds = Number(process.argv[2] ?? 15);
const kThumbnail = 256;
// Perlin Noise, 18 per-pixel and neighbourhood nodes in a chain, an Output: a change to the noise
// runs all 20.
const kChain = ["Levels", "Contrast Brightness", "HSL", "Invert", "Pow", "Clamp", "Blur", "Sharpen", "Mirror"];

const folder = freshFolder();
const server = await startServer(folder);
const token = new URL(server.url).searchParams.get("token");
const post = apiCaller(server);

// The graph is made through the API and saved, so that both engines open the same file.
const graph = "refresh.kiln";
await post("/api/graphs", { name: graph });
const noise = crypto.randomUUID();
const output = crypto.randomUUID();
const operations = [
  { op: "SetGraph", baseResolution: { x: 512, y: 512 }, useHighPrecision: false },
  { op: "AddNode", type: "Perlin Noise", guid: noise, position: { x: 0, y: 0 } },
];
let previous = { node: noise, slot: 0 };
for (let i = 0; i < 18; ++i) {
  const guid = crypto.randomUUID();
  operations.push({ op: "AddNode", type: kChain[i % kChain.length], guid, position: { x: 220 * (i + 1), y: 0 } });
  operations.push({ op: "AddEdge", guid: crypto.randomUUID(), from: previous, to: { node: guid, slot: 0 } });
  previous = { node: guid, slot: 1 };
}
operations.push({ op: "AddNode", type: "Output", guid: output, position: { x: 220 * 19, y: 0 } });
operations.push({ op: "AddEdge", guid: crypto.randomUUID(), from: previous, to: { node: output, slot: 0 } });
const made = await post(`/api/graph/edit?graph=${graph}`, { operations });
if (made.state.nodes.length !== 20 || made.state.error) throw new Error(`the bench graph is not 20 drawn nodes: ${made.state.error}`);
await post(`/api/graph/save?graph=${graph}`, {});

// The page's side of one round: change the noise's scale, then fetch and decode the thumbnail.
// `call(method, path, query, body)` answers { status, body: Uint8Array }.
async function rounds(page, mode, count) {
  return page.evaluate(
    async ({ mode, count, graph, noise, output, size, token }) => {
      let call;
      if (mode === "server") {
        call = async (method, path, query, body) => {
          const response = await fetch(`${path}?${new URLSearchParams(query)}`, {
            method,
            headers: { "X-Kiln-Token": token, "Content-Type": "application/json" },
            body,
          });
          return { status: response.status, body: new Uint8Array(await response.arrayBuffer()) };
        };
      } else {
        const factory = (await import(new URL("kiln-editor.js", location.href).href)).default;
        const module = await factory({ locateFile: (f) => new URL(f, location.href).href, canvas: document.createElement("canvas") });
        const file = await (await fetch(new URL("graphs/refresh.kiln", location.href))).arrayBuffer();
        module.FS.mkdirTree("/graphs");
        module.FS.writeFile(`/graphs/${graph}`, new Uint8Array(file));
        call = async (method, path, query, body) => module.editorCall(method, path, JSON.stringify(query), body ?? "", "bench");
      }
      const opened = await call("GET", "/api/graph", { graph });
      if (opened.status !== 200) throw new Error(new TextDecoder().decode(opened.body));
      const times = { edit: [], thumbnail: [], again: [], decode: [], total: [], run: [] };
      for (let i = 0; i <= count; ++i) {
        const t0 = performance.now();
        const operations = [{ op: "SetParameter", node: noise, name: "scale", value: 4 + (i % 7) }];
        const edited = await call("POST", "/api/graph/edit", { graph }, JSON.stringify({ operations }));
        if (edited.status !== 200) throw new Error(new TextDecoder().decode(edited.body));
        const t1 = performance.now();
        const png = await call("GET", "/api/graph/thumbnail", { graph, node: output, size: String(size), v: String(i) });
        if (png.status !== 200) throw new Error(new TextDecoder().decode(png.body));
        const t2 = performance.now();
        const bitmap = await createImageBitmap(new Blob([png.body], { type: "image/png" }));
        bitmap.close();
        const t3 = performance.now();
        // The same thumbnail again, with no draws of the run left waiting: its own cost.
        await call("GET", "/api/graph/thumbnail", { graph, node: output, size: String(size), v: `${i}-again` });
        const t4 = performance.now();
        const timings = JSON.parse(new TextDecoder().decode((await call("GET", "/api/graph/timings", { graph })).body));
        // The first round compiles the programs; it is left out.
        if (i === 0) continue;
        times.edit.push(t1 - t0);
        times.thumbnail.push(t2 - t1);
        times.decode.push(t3 - t2);
        times.again.push(t4 - t3);
        times.total.push(t3 - t0);
        times.run.push(timings.totalMs);
      }
      return times;
    },
    { mode, count, graph, noise, output, size: kThumbnail, token },
  );
}

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const browser = await startBrowser({ webgl: true });
const site = freshFolder();
let statics;
try {
  const demo = process.env.KILN_DEMO;
  if (!demo) throw new Error("KILN_DEMO names the demo folder (scripts/build-web makes build/web/demo).");
  cpSync(demo, site, { recursive: true });
  copyFileSync(join(folder, graph), join(site, "graphs", graph));
  statics = await serveFolder(site);
  const page = browser.context.pages()[0] ?? (await browser.context.newPage());
  const results = {};
  // Taking turns, so that the machine's load weighs on both alike.
  for (const mode of ["server", "tab", "server", "tab"]) {
    await page.goto(mode === "server" ? server.url : `${statics.url}bench`);
    const times = await rounds(page, mode, Math.ceil(kRounds / 2));
    results[mode] ??= { edit: [], thumbnail: [], again: [], decode: [], total: [], run: [] };
    for (const key of Object.keys(times)) results[mode][key].push(...times[key]);
  }
  const renderer = await page.evaluate(() => {
    const gl = document.createElement("canvas").getContext("webgl2");
    const info = gl?.getExtension("WEBGL_debug_renderer_info");
    return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : "no WebGL2";
  });
  console.log(`20-node chain at 512 x 512 RGBA8, ${kThumbnail} x ${kThumbnail} thumbnail of its Output, medians of ${results.tab.total.length} rounds (ms)`);
  console.log(`tab renderer: ${renderer}`);
  console.log("mode     total   edit call   (run's timer)   thumbnail call   decode   (thumbnail again)");
  for (const mode of ["server", "tab"]) {
    const r = results[mode];
    const f = (v) => v.toFixed(1).padStart(8);
    console.log(
      `${mode.padEnd(6)} ${f(median(r.total))} ${f(median(r.edit))}    ${f(median(r.run))}        ${f(median(r.thumbnail))}      ${f(median(r.decode))}   ${f(median(r.again))}`,
    );
  }
} finally {
  await browser.close();
  await server.stop();
  await statics?.stop();
  removeFolder(folder);
  rmSync(site, { recursive: true, force: true });
}
