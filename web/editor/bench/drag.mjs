// How the editor keeps up with a big graph (500 nodes, or KILN_BENCH_NODES): how soon the page
// shows its canvas, then one node dragged across the canvas in 120 mouse moves while the page
// records the time between its animation frames.
//   KILN=build/apps/kiln/kiln node bench/drag.mjs
import { apiCaller, freshFolder, removeFolder, startBrowser, startServer } from "../e2e/support.mjs";

const kNodes = Number(process.env.KILN_BENCH_NODES ?? 500);
const kColumns = 25;
const kMoves = 120;

const folder = freshFolder();
const server = await startServer(folder);
const browser = await startBrowser();
try {
  const call = apiCaller(server);
  const graph = (await call("/api/graphs", { name: "drag.kiln" })).name;
  // Pairs of a noise feeding an Invert, in a grid.
  const operations = [];
  for (let i = 0; i < kNodes; i += 2) {
    const noise = crypto.randomUUID();
    const invert = crypto.randomUUID();
    const at = (n) => ({ x: (n % kColumns) * 220, y: Math.floor(n / kColumns) * 190 });
    operations.push({ op: "AddNode", type: "Perlin Noise", guid: noise, position: at(i), parameters: { seed: i + 1 } });
    operations.push({ op: "AddNode", type: "Invert", guid: invert, position: at(i + 1) });
    operations.push({ op: "AddEdge", guid: crypto.randomUUID(), from: { node: noise, slot: 0 }, to: { node: invert, slot: 0 } });
  }
  await call(`/api/graph/edit?graph=${encodeURIComponent(graph)}`, { operations });

  const page = browser.context.pages()[0] ?? (await browser.context.newPage());
  const opening = Date.now();
  await page.goto(`${server.url}&graph=${encodeURIComponent(graph)}`);
  await page.waitForFunction((n) => document.querySelectorAll(".react-flow__node").length === n, kNodes, { polling: "raf" });
  const shownMs = Date.now() - opening;
  await page.waitForFunction(() => [...document.querySelectorAll("img.thumbnail")].every((img) => img.complete));
  const picturesMs = Date.now() - opening;
  // Opened again, as a reload does: the browser has the page's files, the server the graph.
  const reopening = Date.now();
  await page.reload();
  await page.waitForFunction((n) => document.querySelectorAll(".react-flow__node").length === n, kNodes, { polling: "raf" });
  const reshownMs = Date.now() - reopening;
  await page.waitForFunction(() => [...document.querySelectorAll("img.thumbnail")].every((img) => img.complete));

  const target = page.locator(".react-flow__node").nth(kNodes / 2);
  const box = await target.boundingBox();
  await page.evaluate(() => {
    window.frames_ = [];
    const tick = (t) => {
      window.frames_.push(t);
      window.frameRequest_ = requestAnimationFrame(tick);
    };
    window.frameRequest_ = requestAnimationFrame(tick);
  });
  const start = Date.now();
  await page.mouse.move(box.x + box.width / 2, box.y + 10);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2 + 600, box.y + 310, { steps: kMoves });
  await page.mouse.up();
  const dragMs = Date.now() - start;
  const frames = await page.evaluate(() => {
    cancelAnimationFrame(window.frameRequest_);
    return window.frames_;
  });
  const gaps = frames.slice(1).map((t, i) => t - frames[i]).sort((a, b) => a - b);
  const at = (q) => gaps[Math.min(gaps.length - 1, Math.floor(q * gaps.length))];
  const mean = gaps.reduce((a, b) => a + b, 0) / gaps.length;
  console.log(
    `open: canvas with every node in ${shownMs} ms (a fresh browser), ${reshownMs} ms again; every thumbnail in ${picturesMs} ms`,
  );
  console.log(`nodes: ${kNodes}, mouse moves: ${kMoves}, drag took ${dragMs} ms (${(dragMs / kMoves).toFixed(1)} ms a move)`);
  console.log(
    `frames: ${gaps.length}, gap mean ${mean.toFixed(1)} ms, median ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms, max ${gaps[gaps.length - 1].toFixed(1)} ms`,
  );
} finally {
  await browser.close();
  await server.stop();
  removeFolder(folder);
}
