// docs/editor.md's picture: a graph with frames and reroute dots, its Blend shown tiled 2 x 2 in
// the 2D view.
//   KILN=build/apps/kiln/kiln node docs-screenshot.mjs OUT.png
import { apiCaller, freshFolder, node, removeFolder, startBrowser, startServer } from "./e2e/support.mjs";

const [out] = process.argv.slice(2);
const folder = freshFolder();
const server = await startServer(folder);
const browser = await startBrowser();
try {
  const call = apiCaller(server);
  const graph = (await call("/api/graphs", { name: "framed.kiln" })).name;
  const id = Object.fromEntries(["brick", "noise", "color", "r1", "r2", "blend", "output"].map((k) => [k, crypto.randomUUID()]));
  const add = (type, guid, x, y, parameters) => ({ op: "AddNode", type, guid, position: { x, y }, parameters });
  const link = (from, fromSlot, to, toSlot) => ({
    op: "AddEdge",
    guid: crypto.randomUUID(),
    from: { node: from, slot: fromSlot },
    to: { node: to, slot: toSlot },
  });
  const frame = (x, y, w, h, title, text, color) =>
    add("Frame", crypto.randomUUID(), x, y, { title, text, size: { x: w, y: h }, color });
  await call(`/api/graph/edit?graph=${graph}`, {
    operations: [
      { op: "SetGraph", baseResolution: { x: 256, y: 256 } },
      frame(10, -60, 240, 250, "Pattern", "Rows of bricks", { r: 0.8, g: 0.45, b: 0.2, a: 0.25 }),
      frame(10, 220, 240, 250, "Grain", "Noise that picks the colour", { r: 0.3, g: 0.5, b: 0.8, a: 0.25 }),
      add("Brick", id.brick, 30, 0),
      add("Perlin Noise", id.noise, 30, 280, { scale: 8 }),
      add("Solid Color", id.color, 30, 520, { color: { r: 0.85, g: 0.42, b: 0.18, a: 1 } }),
      add("Reroute", id.r1, 330, 70),
      add("Reroute", id.r2, 330, 350),
      add("Blend", id.blend, 420, 250),
      add("Output", id.output, 700, 250),
      link(id.brick, 0, id.r1, 0),
      link(id.r1, 1, id.blend, 0),
      link(id.color, 0, id.blend, 1),
      link(id.noise, 0, id.r2, 0),
      link(id.r2, 1, id.blend, 2),
      link(id.blend, 3, id.output, 0),
    ],
  });
  const page = browser.context.pages()[0] ?? (await browser.context.newPage());
  await page.setViewportSize({ width: 1500, height: 900 });
  await page.goto(`${server.url}&graph=${encodeURIComponent(graph)}`);
  await page.locator(node("Blend")).click({ button: "right" });
  await page.getByRole("menuitem", { name: "Show in the 2D view" }).click();
  await page.getByRole("combobox", { name: "Tiling" }).selectOption("2");
  await page.locator(".view-2d-controls", { hasText: "256 × 256" }).waitFor();
  await page.waitForFunction(() => [...document.images].every((img) => img.complete && img.naturalWidth > 0));
  const view = await page.locator('canvas[aria-label="2D view"]').boundingBox();
  await page.mouse.move(view.x + 100, view.y + 120);
  await page.waitForTimeout(300);
  await page.screenshot({ path: out });
} finally {
  await browser.close();
  await server.stop();
  removeFolder(folder);
}
