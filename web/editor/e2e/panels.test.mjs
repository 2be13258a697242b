// The side panel in a real browser: the focused node's gradient edited through its colour
// control, a slider's gesture undone as one step, the 3D preview's mesh, and the run's timings.
import { test } from "node:test";
import assert from "node:assert/strict";
import { addFromMenu, node, step, withEditor } from "./support.mjs";

test("the side panel edits, undoes and shows the focused node and the graph", () =>
  withEditor(async ({ server, page }) => {
    await step(page, "open a new graph with a Gradient Map", async () => {
      await page.goto(server.url);
      await page.getByRole("button", { name: "New Graph" }).click();
      await page.getByText("New Kiln.kiln").waitFor();
      await addFromMenu(page, "Basic", "Gradient Map");
      await page.locator(node("Gradient Map")).waitFor();
      await page.getByRole("heading", { name: "Gradient Map" }).waitFor();
    });

    await step(page, "a gradient key's colour goes through the colour control", async () => {
      await page.getByRole("button", { name: "gradient colour key 1" }).click();
      await page.getByLabel("gradient key colour", { exact: true }).fill("#ff0000");
      await page.getByText("Unsaved changes").waitFor();
      const stops = await page.locator(".gradient-bar").evaluate((bar) => bar.style.background);
      assert.match(stops, /rgb\(255, 0, 0\)/);
    });

    await step(page, "a slider's gesture is one step of undo", async () => {
      await addFromMenu(page, "Basic", "Solid Color");
      await page.locator(node("Solid Color")).waitFor();
      const alpha = page.getByRole("slider", { name: "color alpha" });
      const before = await alpha.inputValue();
      for (const value of ["0.8", "0.6", "0.4"]) await alpha.fill(value);
      await page.waitForFunction(() => document.querySelector('input[aria-label="color alpha"]')?.value === "0.4");
      await page.waitForTimeout(300);
      await page.locator(".react-flow__pane").click({ position: { x: 20, y: 20 } });
      await page.locator(node("Solid Color")).click();
      await page.getByRole("button", { name: "Undo" }).click();
      await page.waitForFunction((v) => document.querySelector('input[aria-label="color alpha"]')?.value === v, before);
      assert.equal(await page.locator(node("Solid Color")).count(), 1);
    });

    await step(page, "the preview follows its mesh and the timings name the nodes that ran", async () => {
      const preview = page.getByRole("img", { name: "3D preview" });
      const plane = await preview.getAttribute("src");
      assert.match(plane, /mesh=plane/);
      await page.getByLabel("Preview mesh").selectOption("torus");
      await page.waitForFunction(() => document.querySelector('img[alt="3D preview"]')?.getAttribute("src")?.includes("mesh=torus"));
      await page.getByText("Timings of the last run").click();
      await page.locator(".timings td", { hasText: "Solid Color" }).waitFor();
      assert.match(await page.locator(".run-state").innerText(), /^Last run: 1 node in [0-9.]+ ms$/);
    });
  }));
