// The editor's comfort in a real browser: keys wherever focus is, nodes placed where asked with the
// view left alone, the node menu, frames that carry their nodes, and reroute dots.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { dragBetween, imagePixels, node, step, withEditor } from "./support.mjs";

const count = (page, selector) => page.locator(selector).count();
const viewport = (page) => page.locator(".react-flow__viewport").evaluate((v) => v.style.transform);
const nodes = ".react-flow__node";
const waitCount = (page, selector, n) =>
  page.waitForFunction(([s, n]) => document.querySelectorAll(s).length === n, [selector, n]);

// The middle of the link that leaves the node with that title, in page coordinates.
const linkMiddle = (page, title, n = 0) =>
  page.evaluate(
    ([title, n]) => {
      const from = document.querySelectorAll(`.react-flow__node:has([data-title="${title}"])`)[n].dataset.id;
      const path = document.querySelector(`.react-flow__edge[aria-label^="Edge from ${from}"] path.react-flow__edge-path`);
      const p = path.getPointAtLength(path.getTotalLength() / 2);
      const m = path.getScreenCTM();
      return { x: m.a * p.x + m.c * p.y + m.e, y: m.b * p.x + m.d * p.y + m.f };
    },
    [title, n],
  );

// Opens the node search with `key` at the point and picks the first kind the text finds.
async function addAt(page, point, text, key = "Tab") {
  await page.mouse.move(point.x, point.y);
  await page.keyboard.press(key);
  await page.getByPlaceholder("Search kinds").fill(text);
  await page.keyboard.press("Enter");
}

test("keys, placement, the node menu, frames and reroutes", () =>
  withEditor(async ({ folder, server, page }) => {
    await step(page, "open a new graph and list the keys", async () => {
      await page.goto(server.url);
      await page.getByRole("button", { name: "New Graph" }).click();
      await page.getByText("New Kiln.kiln").waitFor();
      await page.keyboard.press("?");
      await page.getByRole("dialog", { name: "Keys" }).getByText("Put the selection in a new frame").waitFor();
      await page.keyboard.press("Escape");
      await page.getByRole("dialog", { name: "Keys" }).waitFor({ state: "detached" });
    });

    const wanted = { x: 400, y: 300 };
    await step(page, "a node lands at the pointer, the next one beside it, and the view stays", async () => {
      const view = await viewport(page);
      await addAt(page, wanted, "Perlin");
      await page.locator(node("Perlin Noise")).waitFor();
      const first = await page.locator(node("Perlin Noise")).boundingBox();
      assert.ok(Math.abs(first.x - wanted.x) < 10 && Math.abs(first.y - wanted.y) < 10, JSON.stringify(first));
      await addAt(page, wanted, "Invert", " ");
      await page.locator(node("Invert")).waitFor();
      const second = await page.locator(node("Invert")).boundingBox();
      const apart = second.x >= first.x + first.width || second.y >= first.y + first.height ||
        second.x + second.width <= first.x || second.y + second.height <= first.y;
      assert.ok(apart, "the second node covers the first");
      assert.ok(Math.hypot(second.x - wanted.x, second.y - wanted.y) < 1.5 * Math.max(first.width, first.height));
      await addAt(page, { x: 750, y: 300 }, "Output", "Shift+A");
      await page.locator(node("Output")).waitFor();
      assert.equal(await viewport(page), view);
      assert.match(page.url(), /graph=/, "the keys stay in the editor");
    });

    await step(page, "Ctrl+Z and Ctrl+S work from a parameter field", async () => {
      await dragBetween(page, `${node("Perlin Noise")} >> .react-flow__handle.source`, `${node("Invert")} >> .react-flow__handle.target`);
      await waitCount(page, ".react-flow__edge", 1);
      await page.locator(node("Perlin Noise")).click();
      const scale = page.getByRole("spinbutton", { name: "scale" });
      const before = await scale.inputValue();
      await scale.fill("12");
      await scale.press("Enter");
      await page.getByText("Unsaved changes").waitFor();
      await scale.press("Control+z");
      await page.waitForFunction((v) => document.querySelector('input[aria-label="scale"]')?.value === v, before);
      await scale.focus();
      await scale.press("Control+s");
      await page.getByText("Saved", { exact: true }).waitFor();
    });

    await step(page, "Ctrl+A selects all, Ctrl+D duplicates with inner links, Ctrl+Shift+D keeps inputs, Delete removes", async () => {
      await page.locator(".react-flow__pane").click({ position: { x: 20, y: 20 } });
      await page.keyboard.press("Control+a");
      await waitCount(page, `${nodes}.selected`, 3);
      await page.keyboard.press("Control+d");
      await waitCount(page, nodes, 6);
      await waitCount(page, ".react-flow__edge", 2);
      await page.keyboard.press("Delete");
      await waitCount(page, nodes, 3);
      await page.locator(node("Invert")).click();
      await page.keyboard.press("Control+Shift+d");
      await waitCount(page, nodes, 4);
      await waitCount(page, ".react-flow__edge", 2);
      await page.keyboard.press("Delete");
      await waitCount(page, nodes, 3);
    });

    await step(page, "F frames the selection and Home frames all", async () => {
      await page.locator(node("Output")).click();
      await page.keyboard.press("f");
      // The selection in the middle of the canvas, then every node in view.
      await page.waitForFunction(() => {
        const canvas = document.querySelector(".canvas").getBoundingClientRect();
        const n = document.querySelector('.react-flow__node:has([data-title="Output"])').getBoundingClientRect();
        return Math.abs(n.x + n.width / 2 - (canvas.x + canvas.width / 2)) < 30;
      });
      await page.keyboard.press("Home");
      await page.waitForFunction(() => {
        const canvas = document.querySelector(".canvas").getBoundingClientRect();
        return [...document.querySelectorAll(".react-flow__node")].every((n) => {
          const b = n.getBoundingClientRect();
          return b.x >= canvas.x && b.x + b.width <= canvas.x + canvas.width;
        });
      });
    });

    await step(page, "the node menu duplicates and deletes", async () => {
      await page.locator(node("Invert")).click({ button: "right" });
      await page.getByRole("menu", { name: "Invert menu" }).getByRole("menuitem", { name: "Duplicate", exact: true }).click();
      await waitCount(page, nodes, 4);
      await page.locator(node("Invert", 1)).click({ button: "right" });
      await page.getByRole("menuitem", { name: "Delete" }).click();
      await waitCount(page, nodes, 3);
    });

    await step(page, "the picture through a reroute is the direct link's", async () => {
      await dragBetween(page, `${node("Invert")} >> .react-flow__handle.source`, `${node("Output")} >> .react-flow__handle.target`);
      await waitCount(page, ".react-flow__edge", 2);
      const outputPicture = `${node("Output")} >> img.thumbnail`;
      await page.locator(outputPicture).waitFor();
      const direct = await imagePixels(page, '.react-flow__node:has([data-title="Output"]) img.thumbnail');
      await addAt(page, { x: 640, y: 600 }, "Reroute");
      await page.locator(node("Reroute")).waitFor();
      await dragBetween(page, `${node("Invert")} >> .react-flow__handle.source`, `${node("Reroute")} >> .react-flow__handle.target`);
      await waitCount(page, ".react-flow__edge", 3);
      const picture = await page.locator(outputPicture).getAttribute("data-picture");
      await dragBetween(page, `${node("Reroute")} >> .react-flow__handle.source`, `${node("Output")} >> .react-flow__handle.target`);
      await page.waitForFunction(
        (old) => document.querySelector('.react-flow__node:has([data-title="Output"]) img.thumbnail')?.dataset.picture !== old,
        picture,
      );
      assert.equal(await count(page, ".react-flow__edge"), 3);
      assert.deepEqual(await imagePixels(page, '.react-flow__node:has([data-title="Output"]) img.thumbnail'), direct);
    });

    await step(page, "Ctrl+G frames the selection, the frame carries its nodes and is stored", async () => {
      await page.locator(node("Perlin Noise")).click();
      await page.locator(node("Invert")).click({ modifiers: ["Shift"] });
      await page.keyboard.press("Control+g");
      const frame = page.locator(".kiln-frame");
      await frame.waitFor();
      const before = await page.locator(node("Invert")).boundingBox();
      const frameBefore = await frame.boundingBox();
      const title = await page.locator(".frame-title").boundingBox();
      await page.mouse.move(title.x + 10, title.y + 5);
      await page.mouse.down();
      await page.mouse.move(title.x + 70, title.y + 45, { steps: 8 });
      await page.mouse.up();
      await page.getByText("Unsaved changes").waitFor();
      const after = await page.locator(node("Invert")).boundingBox();
      const frameAfter = await frame.boundingBox();
      const moved = { x: frameAfter.x - frameBefore.x, y: frameAfter.y - frameBefore.y };
      assert.ok(moved.x > 30 && moved.y > 20, JSON.stringify(moved));
      assert.ok(Math.abs(after.x - before.x - moved.x) < 1 && Math.abs(after.y - before.y - moved.y) < 1, JSON.stringify({ before, after, moved }));
      // Its corner handle resizes it, and the size is a stored parameter.
      await page.locator(".frame-title").click();
      const corner = await page.locator(".react-flow__resize-control.handle.bottom.right").boundingBox();
      await page.mouse.move(corner.x + corner.width / 2, corner.y + corner.height / 2);
      await page.mouse.down();
      await page.mouse.move(corner.x + 50, corner.y + 30, { steps: 6 });
      await page.mouse.up();
      await page.waitForFunction(
        (w) => Math.abs(document.querySelector(".kiln-frame").getBoundingClientRect().width - w - 50) < 4,
        frameAfter.width,
      );
      await page.waitForFunction(
        (w) => Math.abs(Number(document.querySelector('input[aria-label="size x"]')?.value) - w - 50) < 4,
        frameAfter.width,
      );
      await page.keyboard.press("Control+s");
      await page.getByText("Saved", { exact: true }).waitFor();
      const stored = readFileSync(join(folder, "New Kiln.kiln"), "utf8");
      assert.match(stored, /KFrameNode/);
      assert.match(stored, /KRerouteNode/);
      await page.reload();
      await page.locator(".kiln-frame").waitFor();
      const reloaded = await page.locator(node("Invert")).boundingBox();
      const frameBox = await page.locator(".kiln-frame").boundingBox();
      assert.ok(reloaded.x > frameBox.x && reloaded.y > frameBox.y, "the frame holds its nodes after a reload");
    });

    await step(page, "a node dropped on a link is spliced in, a drag off its input detaches it, Ctrl+right-drag cuts", async () => {
      await page.getByRole("button", { name: "◂ Graphs" }).click();
      await page.getByRole("button", { name: "New Graph" }).click();
      await page.locator(".graph-name", { hasText: /^New Kiln \d+\.kiln$/ }).waitFor();
      await addAt(page, { x: 100, y: 250 }, "Solid Color");
      await addAt(page, { x: 800, y: 250 }, "Output");
      await dragBetween(page, `${node("Solid Color")} >> .react-flow__handle.source`, `${node("Output")} >> .react-flow__handle.target`);
      await waitCount(page, ".react-flow__edge", 1);
      await addAt(page, { x: 420, y: 600 }, "Invert");
      await page.locator(node("Invert")).waitFor();
      const on = await linkMiddle(page, "Solid Color");
      const title = await page.locator(`${node("Invert")} >> .node-title`).boundingBox();
      await page.mouse.move(title.x + title.width / 2, title.y + title.height / 2);
      await page.mouse.down();
      await page.mouse.move(on.x, on.y - 60, { steps: 10 });
      await page.mouse.up();
      await waitCount(page, ".react-flow__edge", 2);
      const spliced = await page.locator(node("Invert")).getAttribute("data-id");
      assert.equal(await count(page, `.react-flow__edge[aria-label^="Edge from ${spliced}"]`), 1);

      const input = await page.locator(`${node("Invert")} >> .react-flow__handle.target`).boundingBox();
      await page.mouse.move(input.x + input.width / 2, input.y + input.height / 2);
      await page.mouse.down();
      await page.mouse.move(input.x - 60, input.y + 200, { steps: 8 });
      await page.mouse.up();
      await waitCount(page, ".react-flow__edge", 1);

      const cut = await linkMiddle(page, "Invert");
      await page.keyboard.down("Control");
      await page.mouse.move(cut.x - 5, cut.y - 40);
      await page.mouse.down({ button: "right" });
      await page.mouse.move(cut.x + 5, cut.y + 40, { steps: 6 });
      await page.mouse.up({ button: "right" });
      await page.keyboard.up("Control");
      await waitCount(page, ".react-flow__edge", 0);
      assert.equal(await count(page, ".creation-menu"), 0, "a cut opens no menu");
    });

    await step(page, "rename, a change on disk shown while idle, and a named new graph", async () => {
      await page.keyboard.press("Control+s");
      await page.getByText("Saved", { exact: true }).waitFor();
      const old = await page.locator(".graph-name").textContent();
      await page.locator(".graph-name").click();
      await page.getByRole("textbox", { name: "New name of the graph" }).fill("Bricks");
      await page.keyboard.press("Enter");
      await page.locator(".graph-name", { hasText: "Bricks.kiln" }).waitFor();
      assert.match(page.url(), /graph=Bricks\.kiln/);
      assert.ok(existsSync(join(folder, "Bricks.kiln")) && !existsSync(join(folder, old)));

      // The page under its new name, its pictures in: from here on it sends nothing.
      await page.locator(`${node("Solid Color")} >> img.thumbnail`).waitFor();
      await page.waitForFunction(() => [...document.querySelectorAll("img.thumbnail")].every((i) => i.complete));
      await page.waitForTimeout(300);
      writeFileSync(join(folder, "Bricks.kiln"), readFileSync(join(folder, "New Kiln.kiln")));
      await page.locator(node("Perlin Noise")).waitFor({ timeout: 5000 });

      await page.getByRole("button", { name: "◂ Graphs" }).click();
      await page.getByRole("textbox", { name: "Name of the new graph" }).fill("Walls");
      await page.getByRole("button", { name: "New Graph" }).click();
      await page.locator(".graph-name", { hasText: "Walls.kiln" }).waitFor();
      assert.ok(existsSync(join(folder, "Walls.kiln")));
    });

    await step(page, "resolution and precision are set from the page; the 2D view zooms, tiles, shows channels and values", async () => {
      await page.getByRole("combobox", { name: "Resolution" }).selectOption("64x64");
      await page.getByRole("combobox", { name: "Precision" }).selectOption("float");
      await addAt(page, { x: 300, y: 300 }, "Gradient Linear");
      await page.locator(`${node("Gradient Linear")} >> img.thumbnail`).waitFor();
      await page.locator(node("Gradient Linear")).click({ button: "right" });
      await page.getByRole("menuitem", { name: "Show in the 2D view" }).click();
      await page.locator(".view-2d-controls", { hasText: "64 × 64" }).waitFor();
      const row = (y) =>
        page.evaluate((y) => {
          const c = document.querySelector('canvas[aria-label="2D view"]');
          return Array.from(c.getContext("2d").getImageData(0, y, c.width, 1).data);
        }, y);
      const red = (pixels, x) => pixels[x * 4];
      // 64 pixels shown 320 wide: 5 canvas pixels each, the ramp rising to the right.
      let line = await row(160);
      assert.ok(red(line, 300) > red(line, 20) + 150, `a ramp: ${red(line, 20)} .. ${red(line, 300)}`);

      await page.getByRole("combobox", { name: "Channel" }).selectOption("a");
      await page.waitForFunction(() => {
        const c = document.querySelector('canvas[aria-label="2D view"]');
        const d = c.getContext("2d").getImageData(20, 160, 1, 1).data;
        return d[0] === 255;
      });
      await page.getByRole("combobox", { name: "Channel" }).selectOption("r");
      await page.getByRole("combobox", { name: "Tiling" }).selectOption("2");
      await page.waitForFunction(() => {
        const c = document.querySelector('canvas[aria-label="2D view"]');
        const d = c.getContext("2d").getImageData(0, 160, c.width, 1).data;
        return d[155 * 4] > d[165 * 4] + 150;
      });
      line = await row(160);
      for (const x of [10, 60, 120, 150]) assert.equal(red(line, x), red(line, x + 160), `tile column ${x}`);

      await page.getByRole("combobox", { name: "Tiling" }).selectOption("1");
      const box = await page.locator('canvas[aria-label="2D view"]').boundingBox();
      await page.mouse.move(box.x + 160, box.y + 160);
      for (let i = 0; i < 10; i++) await page.mouse.wheel(0, -100);
      await page.waitForTimeout(100);
      line = await row(160);
      const distinct = new Set(line.filter((_, i) => i % 4 === 0).slice(140, 180));
      assert.ok(distinct.size <= 2, `zoomed past 1:1 pixels are squares, not blends: ${[...distinct]}`);
      await page.mouse.move(box.x + 161, box.y + 161);
      await page.getByLabel("Pixel value").filter({ hasText: /R 0\.\d{4} G 0\.\d{4} B 0\.\d{4} A 1\.0000/ }).waitFor();

      const histogram = await page.evaluate(() => {
        const c = document.querySelector('canvas[aria-label="Histogram"]');
        return Array.from(c.getContext("2d").getImageData(0, 0, c.width, c.height).data).filter((v, i) => i % 4 === 3 && v > 0).length;
      });
      assert.ok(histogram > 100, `the histogram has bars (${histogram} pixels)`);
    });

    await step(page, "graphs open in tabs, each with its own undo history kept across a reload", async () => {
      const tabs = page.getByRole("tablist", { name: "Open graphs" });
      await tabs.getByRole("tab", { name: "Bricks.kiln" }).click();
      await page.locator(".graph-name", { hasText: "Bricks.kiln" }).waitFor();
      await page.locator(node("Perlin Noise")).waitFor();
      await tabs.getByRole("tab", { name: "Walls.kiln" }).click();
      await page.locator(node("Gradient Linear")).waitFor();
      await page.reload();
      await page.locator(node("Gradient Linear")).waitFor();
      assert.equal(await tabs.getByRole("tab").count(), 3);
      await page.locator(".react-flow__pane").click({ position: { x: 20, y: 20 } });
      await page.keyboard.press("Control+z");
      await page.locator(node("Gradient Linear")).waitFor({ state: "detached" });
      await page.keyboard.press("Control+z");
      await page.waitForFunction(() => document.querySelector('select[aria-label="Resolution"]')?.value === "512x512");
      await page.getByRole("button", { name: "Close Walls.kiln" }).click();
      await page.locator(".graph-name", { hasText: "Bricks.kiln" }).waitFor();
      assert.equal(await tabs.getByRole("tab").count(), 2);
    });

    await step(page, "parameter labels, box select without selecting page text, and a minimap for a big graph", async () => {
      await page.locator(node("Perlin Noise")).click();
      const scale = page.locator(".parameter-name", { hasText: /^Scale$/ });
      assert.match(await scale.getAttribute("title"), /^Noise cells .*\nscale: int/s);
      const canvas = await page.locator(".canvas").boundingBox();
      await page.keyboard.down("Shift");
      // From the canvas's far corner over every node and on into the toolbar's text.
      await page.mouse.move(canvas.x + canvas.width - 5, canvas.y + canvas.height - 5);
      await page.mouse.down();
      await page.mouse.move(canvas.x + 5, canvas.y + 5, { steps: 8 });
      await page.mouse.move(canvas.x + 5, canvas.y - 30, { steps: 4 });
      await page.mouse.up();
      await page.keyboard.up("Shift");
      assert.equal(await page.evaluate(() => window.getSelection()?.toString() ?? ""), "");
      assert.ok((await count(page, `${nodes}.selected`)) > 0);

      assert.equal(await count(page, ".react-flow__minimap"), 0);
      for (let i = 0; i < 3; i++) {
        const before = await count(page, nodes);
        await page.keyboard.press("Control+a");
        await page.keyboard.press("Control+d");
        await waitCount(page, nodes, before * 2);
      }
      await page.locator(".react-flow__minimap").waitFor();
    });
  }));
