// What a user marks on nodes in a real browser: muting with M (and its undo), a node's own label,
// the kind's page of the node reference from the node menu, and the view each graph's tab keeps.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { dragBetween, imagePixels, node, step, withEditor } from "./support.mjs";

const thumbnail = (title) => `.react-flow__node:has([data-title="${title}"]) img.thumbnail`;
const pictureOf = (page, title) => page.locator(thumbnail(title)).getAttribute("data-picture");
const drawnAnew = (page, title, old) =>
  page.waitForFunction(([sel, old]) => document.querySelector(sel)?.dataset.picture !== old, [thumbnail(title), old]);

async function addAt(page, point, text) {
  await page.mouse.move(point.x, point.y);
  await page.keyboard.press("Tab");
  await page.getByPlaceholder("Search kinds").fill(text);
  await page.keyboard.press("Enter");
  await page.locator(node(text)).waitFor();
}

test("muting, labels and the node reference", () =>
  withEditor(async ({ folder, server, page }) => {
    await step(page, "a chain of three nodes", async () => {
      await page.goto(server.url);
      await page.getByRole("button", { name: "New Graph" }).click();
      await page.getByText("New Kiln.kiln").waitFor();
      await addAt(page, { x: 200, y: 250 }, "Gradient Linear");
      await addAt(page, { x: 480, y: 250 }, "Invert");
      await addAt(page, { x: 760, y: 250 }, "Output");
      await dragBetween(page, `${node("Gradient Linear")} >> .react-flow__handle.source`, `${node("Invert")} >> .react-flow__handle.target`);
      await dragBetween(page, `${node("Invert")} >> .react-flow__handle.source`, `${node("Output")} >> .react-flow__handle.target`);
      await page.waitForFunction(() => document.querySelectorAll(".react-flow__edge").length === 2);
      await page.locator(thumbnail("Output")).waitFor();
    });

    await step(page, "M mutes: the picture downstream is the input's, byte for byte; undo brings the node back", async () => {
      await page.keyboard.press("?");
      await page.getByRole("dialog", { name: "Keys" }).getByText(/^Mute or unmute the selection/).waitFor();
      await page.keyboard.press("Escape");
      const source = await imagePixels(page, thumbnail("Gradient Linear"));
      const inverted = await imagePixels(page, thumbnail("Output"));
      assert.notDeepEqual(inverted, source);

      await page.locator(node("Invert")).click();
      const before = await pictureOf(page, "Output");
      await page.keyboard.press("m");
      await page.locator(`${node("Invert")} >> .kiln-node.muted .bypass-line line`).waitFor({ state: "attached" });
      await drawnAnew(page, "Output", before);
      assert.deepEqual(await imagePixels(page, thumbnail("Output")), source);
      assert.deepEqual(await imagePixels(page, thumbnail("Invert")), source);

      // Nothing to hand on: the source cannot be muted, and says why.
      await page.locator(node("Gradient Linear")).click();
      await page.keyboard.press("m");
      await page.getByRole("alert").filter({ hasText: "A Gradient Linear node cannot be muted: it has no input to hand on." }).waitFor();
      await page.locator(".react-flow__pane").click({ position: { x: 20, y: 20 } });

      const muted = await pictureOf(page, "Output");
      await page.keyboard.press("Control+z");
      await page.locator(`${node("Invert")} >> .kiln-node:not(.muted)`).waitFor();
      await drawnAnew(page, "Output", muted);
      assert.deepEqual(await imagePixels(page, thumbnail("Output")), inverted);
    });

    await step(page, "a label from the node menu is the node's title, is stored and comes back after a reload", async () => {
      await page.locator(node("Invert")).click({ button: "right" });
      await page.getByRole("menuitem", { name: "Rename…" }).click();
      await page.getByRole("textbox", { name: "Node label" }).fill("Darken");
      await page.keyboard.press("Enter");
      await page.locator(`${node("Invert")} >> .node-name`, { hasText: /^Darken$/ }).waitFor();
      assert.equal(await page.locator(`${node("Invert")} >> .node-kind`).textContent(), "Invert");
      await page.keyboard.press("Control+s");
      await page.getByText("Saved", { exact: true }).waitFor();
      assert.match(readFileSync(join(folder, "New Kiln.kiln"), "utf8"), /\\+"label\\+":\\+"Darken\\+"/);
      await page.reload();
      await page.locator(`${node("Invert")} >> .node-name`, { hasText: /^Darken$/ }).waitFor();
      await page.keyboard.press("Control+z");
      await page.locator(`${node("Invert")} >> .node-name`, { hasText: /^Invert$/ }).waitFor();
    });

    await step(page, "the node menu opens the kind's page of the node reference", async () => {
      await page.locator(node("Invert")).click({ button: "right" });
      await page.getByRole("menuitem", { name: "Docs page" }).click();
      const docs = page.getByRole("dialog", { name: "Invert reference" });
      await docs.getByRole("heading", { name: "Invert", exact: true }).waitFor();
      await docs.locator("code", { hasText: /^KInvertNode$/ }).waitFor();
      await page.waitForFunction(() => {
        const img = document.querySelector('.docs-page img[alt="Invert"]');
        return img?.complete && img.naturalWidth === 128;
      });
      await page.keyboard.press("Escape");
      await docs.waitFor({ state: "detached" });
    });

    await step(page, "each graph's tab keeps where its canvas was looked at, across tabs and a reload", async () => {
      const view = () => page.locator(".react-flow__viewport").evaluate((v) => v.style.transform);
      const showsView = (wanted) =>
        page.waitForFunction((w) => document.querySelector(".react-flow__viewport")?.style.transform === w, wanted);
      const canvas = await page.locator(".canvas").boundingBox();
      const framed = await view();
      await page.mouse.move(canvas.x + 300, canvas.y + 650);
      await page.mouse.down();
      await page.mouse.move(canvas.x + 420, canvas.y + 720, { steps: 6 });
      await page.mouse.up();
      const first = await view();
      assert.notEqual(first, framed, "the drag pans the canvas");

      await page.getByRole("button", { name: "◂ Graphs" }).click();
      await page.getByRole("button", { name: "New Graph" }).click();
      await page.locator(".graph-name", { hasText: /^New Kiln \d+\.kiln$/ }).waitFor();
      const second = await page.locator(".graph-name").textContent();
      await page.mouse.move(canvas.x + 200, canvas.y + 200);
      for (let i = 0; i < 3; i++) await page.mouse.wheel(0, -200);
      await page.waitForFunction((old) => document.querySelector(".react-flow__viewport")?.style.transform !== old, first);
      await page.waitForTimeout(300);
      const zoomed = await view();

      const tabs = page.getByRole("tablist", { name: "Open graphs" });
      await tabs.getByRole("tab", { name: "New Kiln.kiln", exact: true }).click();
      await page.locator(node("Invert")).waitFor();
      await showsView(first);
      await page.reload();
      await page.locator(node("Invert")).waitFor();
      await showsView(first);
      await tabs.getByRole("tab", { name: second, exact: true }).click();
      await page.locator(".graph-name", { hasText: second }).waitFor();
      await showsView(zoomed);
    });
  }));
