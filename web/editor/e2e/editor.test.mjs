// The editor in a real browser: a graph made from the menus, wired, changed, saved, reloaded,
// undone, refused a loop, and followed by a second tab.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { addFromMenu, dragBetween, imagePixels, node, step, withEditor } from "./support.mjs";

const kLoop = "The graph has connection loop at KInvertNode. Abort execution!";

const thumbnail = (title, n = 0) => `.react-flow__node:has([data-title="${title}"]) >> nth=${n} >> img.thumbnail`;
const pictureOf = (page, title, n = 0) => page.locator(thumbnail(title, n)).getAttribute("data-picture");
const edges = (page) => page.locator(".react-flow__edge");

test("a graph is built, saved, reloaded and undone in the editor", () =>
  withEditor(async ({ folder, server, browser, page }) => {
    await step(page, "open a new graph", async () => {
      await page.goto(server.url);
      await page.getByRole("button", { name: "New Graph" }).click();
      await page.getByText("New Kiln.kiln").waitFor();
    });

    await step(page, "add a noise and an output from the menu", async () => {
      await addFromMenu(page, "Noise", "Perlin Noise");
      await page.locator(thumbnail("Perlin Noise")).waitFor();
      await addFromMenu(page, "Output", "Output");
      await page.locator(node("Output")).waitFor();
    });

    await step(page, "connect them", async () => {
      await dragBetween(page, `${node("Perlin Noise")} >> .react-flow__handle.source`, `${node("Output")} >> .react-flow__handle.target`);
      await assert.doesNotReject(edges(page).first().waitFor());
      await page.locator(thumbnail("Output")).waitFor();
      assert.equal(await edges(page).count(), 1);
    });

    await step(page, "a parameter change redraws the thumbnail", async () => {
      const before = await imagePixels(page, `.react-flow__node:has([data-title="Output"]) img.thumbnail`);
      const picture = await pictureOf(page, "Output");
      await page.locator(node("Perlin Noise")).click();
      const scale = page.getByRole("spinbutton", { name: "scale" });
      await scale.fill("12");
      await scale.press("Enter");
      await page.waitForFunction(
        (old) => document.querySelector(`.react-flow__node:has([data-title="Output"]) img.thumbnail`)?.dataset.picture !== old,
        picture,
      );
      const after = await imagePixels(page, `.react-flow__node:has([data-title="Output"]) img.thumbnail`);
      assert.equal(after.length, before.length);
      let differing = 0;
      for (let i = 0; i < after.length; i += 4) if (Math.abs(after[i] - before[i]) > 8) differing++;
      assert.ok(differing > after.length / 4 / 5, `only ${differing} pixels changed`);
    });

    await step(page, "save", async () => {
      await page.getByRole("button", { name: "Save" }).click();
      await page.getByText("Saved", { exact: true }).waitFor();
      const file = join(folder, "New Kiln.kiln");
      assert.ok(existsSync(file));
      const text = readFileSync(file, "utf8");
      assert.match(text, /KPerlinNoiseNode/);
      assert.match(text, /KOutputNode/);
      assert.match(text, /KEdge/);
    });

    await step(page, "reload and find the graph as left", async () => {
      await page.reload();
      await page.locator(thumbnail("Output")).waitFor();
      assert.equal(await page.locator(".react-flow__node").count(), 2);
      assert.equal(await edges(page).count(), 1);
      await page.locator(node("Perlin Noise")).click();
      assert.equal(await page.getByRole("spinbutton", { name: "scale" }).inputValue(), "12");
    });

    await step(page, "a change on disk is read again, and saving over one asks first", async () => {
      const file = join(folder, "New Kiln.kiln");
      const scaleIn = (text, value) => text.replace(/(scale\\*"\s*:\s*\{\s*\\*"value\\*"\s*:\s*)[0-9.]+/, `$1${value}`);
      const scale = page.getByRole("spinbutton", { name: "scale" });
      writeFileSync(file, scaleIn(readFileSync(file, "utf8"), 7));
      await page.evaluate(() => window.dispatchEvent(new Event("focus")));
      await page.waitForFunction(() => document.querySelector('input[aria-label="scale"]')?.value === "7");

      await scale.fill("9");
      await scale.press("Enter");
      await page.getByText("Unsaved changes").waitFor();
      const theirs = scaleIn(readFileSync(file, "utf8"), 5);
      writeFileSync(file, theirs);
      const asked = new Promise((resolve) =>
        page.once("dialog", async (dialog) => {
          resolve(dialog.message());
          await dialog.accept();
        }),
      );
      await page.getByRole("button", { name: "Save" }).click();
      assert.match(await asked, /changed on disk/);
      await page.getByText("Saved", { exact: true }).waitFor();
      assert.notEqual(readFileSync(file, "utf8"), theirs);
      assert.equal(await scale.inputValue(), "9");
    });

    await step(page, "undo and redo", async () => {
      await addFromMenu(page, "Filter", "Invert");
      await page.locator(node("Invert")).waitFor();
      assert.equal(await page.locator(".react-flow__node").count(), 3);
      await page.locator(".react-flow__pane").click({ position: { x: 20, y: 20 } });
      await page.keyboard.press("Control+z");
      await page.locator(node("Invert")).waitFor({ state: "detached" });
      assert.equal(await page.locator(".react-flow__node").count(), 2);
      await page.getByRole("button", { name: "Redo" }).click();
      await page.locator(node("Invert")).waitFor();
    });

    await step(page, "a loop is refused with the engine's message", async () => {
      await addFromMenu(page, "Filter", "Invert");
      await page.locator(node("Invert", 1)).waitFor();
      await dragBetween(page, `${node("Invert", 0)} >> .react-flow__handle.source`, `${node("Invert", 1)} >> .react-flow__handle.target`);
      await page.waitForFunction(() => document.querySelectorAll(".react-flow__edge").length === 2);
      await dragBetween(page, `${node("Invert", 1)} >> .react-flow__handle.source`, `${node("Invert", 0)} >> .react-flow__handle.target`);
      await page.getByRole("alert").filter({ hasText: kLoop }).waitFor();
      await page.getByRole("alert").filter({ hasText: "(Invert)" }).waitFor();
      assert.equal(await edges(page).count(), 2);
    });

    await step(page, "copy and paste make new nodes, Delete removes them", async () => {
      await page.locator(".react-flow__controls-fitview").click();
      await page.locator(node("Perlin Noise")).click();
      await page.keyboard.press("Control+c");
      await page.keyboard.press("Control+v");
      await page.locator(node("Perlin Noise", 1)).waitFor();
      const ids = await page.locator(`.react-flow__node:has([data-title="Perlin Noise"])`).evaluateAll((ns) => ns.map((n) => n.dataset.id));
      assert.equal(new Set(ids).size, 2);
      await page.keyboard.press("Delete");
      await page.locator(node("Perlin Noise", 1)).waitFor({ state: "detached" });
    });

    await step(page, "a second tab sees the first tab's edits", async () => {
      const other = await browser.context.newPage();
      await other.goto(page.url());
      await other.locator(thumbnail("Output")).waitFor();
      const count = await other.locator(".react-flow__node").count();
      await addFromMenu(page, "Basic", "Solid Color");
      await other.waitForFunction((n) => document.querySelectorAll(".react-flow__node").length === n + 1, count);
      await other.close();
    });
  }));
