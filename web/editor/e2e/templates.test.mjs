// Graphs used as templates, in a real browser: the castle built from the brick wall. Two
// instances of the wall from the creation menu's Graphs/, each with its own values, blended; the
// blend's opacity exposed on the castle and set from the graph panel; the wall opened from an
// instance, its Graph Input fed a picture of the folder, and the wall changed there shown in the castle.
import { test } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync } from "node:fs";
import { join } from "node:path";
import { addFromMenu, dragBetween, locatorPixels, node, step, withEditor } from "./support.mjs";

const examples = new URL("../../../examples/", import.meta.url).pathname;

// The node's thumbnail once it shows a picture other than `before` (its address carries the
// picture's version), as RGBA samples.
async function nextPicture(page, title, n, before) {
  const img = page.locator(`${node(title, n)} >> .node-body img`);
  await page.waitForFunction(([el, src]) => el.getAttribute("src") !== src, [await img.elementHandle(), before]);
  return locatorPixels(img);
}
const pictureSrc = (page, title, n) => page.locator(`${node(title, n)} >> .node-body img`).getAttribute("src");

// Sets a number field of a panel as a user does: types it and presses Enter.
async function typeNumber(panel, name, value) {
  const field = panel.getByLabel(name, { exact: true });
  await field.fill(String(value));
  await field.press("Enter");
}

test("the castle is built from two brick walls in the editor", () =>
  withEditor(async ({ folder, server, page }) => {
    let wallBefore, wallPixels;
    copyFileSync(join(examples, "brick-wall.kiln"), join(folder, "brick-wall.kiln"));
    copyFileSync(join(examples, "Resources/Textures/Corners.png"), join(folder, "Corners.png"));

    await step(page, "two walls come from the creation menu's Graphs/ with the wall's slots", async () => {
      await page.goto(server.url);
      await page.getByLabel("Name of the new graph").fill("castle");
      await page.getByRole("button", { name: "New Graph" }).click();
      await page.getByText("castle.kiln").waitFor();
      for (let i = 0; i < 2; ++i) {
        await addFromMenu(page, "Graphs", "brick-wall");
        await page.locator(`${node("Graph Instance", i)} >> .node-body img`).waitFor();
      }
      assert.deepEqual(await page.locator(`${node("Graph Instance")} >> .slot-name`).allInnerTexts(), ["wear", "albedo"]);
    });

    await step(page, "each wall takes its own values from its panel, and its thumbnail follows", async () => {
      await page.locator(`${node("Graph Instance", 1)} >> .node-title`).click();
      const panel = page.getByLabel("Instance parameters");
      const defaultBricks = await panel.getByLabel("bricks", { exact: true }).inputValue();
      const first = await nextPicture(page, "Graph Instance", 1, "");
      const before = await pictureSrc(page, "Graph Instance", 1);
      await typeNumber(panel, "bricks", 3);
      assert.notDeepEqual(await nextPicture(page, "Graph Instance", 1, before), first);
      await page.locator(`${node("Graph Instance", 0)} >> .node-title`).click();
      assert.equal(await page.getByLabel("Instance parameters").getByLabel("bricks", { exact: true }).inputValue(), defaultBricks);
      await page.locator(`${node("Graph Instance", 1)} >> .node-title`).click();
      assert.equal(await page.getByLabel("Instance parameters").getByLabel("bricks", { exact: true }).inputValue(), "3");
    });

    await step(page, "the walls are blended and the blend's opacity is exposed", async () => {
      await addFromMenu(page, "Basic", "Blend");
      await page.locator(node("Blend")).waitFor();
      const inputs = `${node("Blend")} >> .react-flow__handle.target`;
      await dragBetween(page, `${node("Graph Instance", 0)} >> .react-flow__handle.source`, `${inputs} >> nth=0`);
      await dragBetween(page, `${node("Graph Instance", 1)} >> .react-flow__handle.source`, `${inputs} >> nth=1`);
      await page.locator(".react-flow__edge").nth(1).waitFor();
      await page.locator(`${node("Blend")} >> .node-title`).click();
      await page.locator('[data-parameter="opacity"]').getByRole("button", { name: "Expose" }).click();
      await page.getByLabel("Expose opacity as").fill("towerShare");
      await page.getByRole("button", { name: "Add", exact: true }).click();
      const graphPanel = page.getByLabel("Graph parameters");
      await graphPanel.locator('[data-exposed="towerShare"]').waitFor();
      // Exposing leaves the field as it was.
      assert.equal(await graphPanel.getByLabel("towerShare", { exact: true }).inputValue(), "1");
      // Undo takes the exposure back with the Graph Parameters node it brought; redo brings both.
      await page.getByRole("button", { name: "Undo" }).click();
      await graphPanel.waitFor({ state: "detached" });
      assert.equal(await page.locator(node("Graph Parameters")).count(), 0);
      await page.getByRole("button", { name: "Redo" }).click();
      await graphPanel.locator('[data-exposed="towerShare"]').waitFor();
      await page.locator(node("Graph Parameters")).waitFor();
    });

    await step(page, "the graph panel's control sets the blend", async () => {
      const before = await pictureSrc(page, "Blend", 0);
      const full = await nextPicture(page, "Blend", 0, "");
      await typeNumber(page.getByLabel("Graph parameters"), "towerShare", 0.25);
      assert.notDeepEqual(await nextPicture(page, "Blend", 0, before), full);
      await page.locator(`${node("Blend")} >> .node-title`).click();
      await page.waitForFunction(() => document.querySelector('[data-parameter="opacity"] input[aria-label="opacity"]')?.value === "0.25");
    });

    await step(page, "saving stores the castle, and double clicking a wall opens the wall", async () => {
      await page.keyboard.press("Control+s");
      await page.getByText("Unsaved changes").waitFor({ state: "detached" });
      wallBefore = await pictureSrc(page, "Graph Instance", 0);
      wallPixels = await nextPicture(page, "Graph Instance", 0, "");
      await page.locator(`${node("Graph Instance", 0)} >> .node-title`).dblclick();
      await page.waitForFunction(() => new URLSearchParams(location.search).get("graph") === "brick-wall.kiln");
      await page.getByLabel("Graph parameters").locator('[data-exposed="bricks"]').waitFor();
    });
  
    await step(page, "the wall's Graph Input shows a picture of the folder for a preview", async () => {
      await page.locator(`${node("Graph Input")} >> .node-title`).click();
      const black = await nextPicture(page, "Graph Input", 0, "");
      const before = await pictureSrc(page, "Graph Input", 0);
      await page.getByLabel("Preview picture").selectOption("Corners.png");
      assert.notDeepEqual(await nextPicture(page, "Graph Input", 0, before), black);
      // A preview is no edit of the graph.
      await page.getByText("Saved", { exact: true }).waitFor();
    });
  
    await step(page, "the wall changed and saved shows in the castle's instances", async () => {
      await page.locator(`${node("Blend", 0)} >> .node-title`).click();
      await page.getByLabel("colorBlendMode").selectOption({ label: "Multiply" });
      await page.keyboard.press("Control+s");
      await page.getByText("Saved", { exact: true }).waitFor();
      await page.goBack();
      await page.waitForFunction(() => new URLSearchParams(location.search).get("graph") === "castle.kiln");
      assert.notDeepEqual(await nextPicture(page, "Graph Instance", 0, wallBefore), wallPixels);
    });

    await step(page, "an instance's node menu opens its inner graph, and a node's brings its Expose buttons forward", async () => {
      await page.locator(node("Blend")).click({ button: "right" });
      await page.getByRole("menuitem", { name: "Expose a parameter…" }).click();
      await page.locator(".side-panel.expose-hint").waitFor();
      await page.locator('[data-parameter="opacity"]').getByRole("button", { name: "Expose" }).waitFor();
      await page.locator(node("Graph Instance", 0)).click({ button: "right" });
      await page.getByRole("menuitem", { name: "Open inner graph" }).click();
      await page.waitForFunction(() => new URLSearchParams(location.search).get("graph") === "brick-wall.kiln");
    });
  }));
