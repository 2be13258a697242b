// The editor without kiln serve: the demo folder from a plain static server, the engine running in
// the tab on WebGL2 (SwiftShader). KILN_DEMO names the folder scripts/build-web made.
import { test } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { freshFolder, imagePixels, node, removeFolder, startBrowser, startServer, step } from "../../editor/e2e/support.mjs";
import { serveFolder } from "./staticServer.mjs";

const demo = process.env.KILN_DEMO;
// import.meta.dirname is newer than the Node.js 18 of Debian 12.
const examples = fileURLToPath(new URL("../../../examples", import.meta.url));
const thumbnail = (title, n = 0) => `.react-flow__node:has([data-title="${title}"]) >> nth=${n} >> img.thumbnail`;

async function withDemo(body) {
  if (!demo) throw new Error("KILN_DEMO names the demo folder to test (scripts/build-web makes build/web/demo).");
  const server = await serveFolder(demo);
  const browser = await startBrowser({ webgl: true });
  const page = browser.context.pages()[0] ?? (await browser.context.newPage());
  const problems = [];
  page.on("pageerror", (e) => problems.push(e.message));
  try {
    await body({ server, page });
    assert.deepEqual(problems, []);
  } finally {
    await browser.close();
    await server.stop();
  }
}

/// The <img> of `selector` once it shows a picture other than `old` (a blob drawn in the tab).
async function shownPicture(page, selector, old = null) {
  await page.waitForFunction(
    ([sel, before]) => {
      const img = document.querySelector(sel);
      return img?.src && img.src !== before && img.complete && img.naturalWidth > 0;
    },
    [selector, old],
  );
  return page.evaluate((sel) => document.querySelector(sel).src, selector);
}

function differingPixels(a, b) {
  let count = 0;
  for (let i = 0; i < a.length; i += 4) if (Math.abs(a[i] - b[i]) + Math.abs(a[i + 1] - b[i + 1]) + Math.abs(a[i + 2] - b[i + 2]) > 12) count++;
  return count;
}

test("the demo opens the showcase in the tab, and an edit redraws the thumbnails", () =>
  withDemo(async ({ server, page }) => {
    const brick = `.react-flow__node:has([data-title="Brick"]) img.thumbnail`;
    const albedo = `.react-flow__node:has([data-title="Output"]) img.thumbnail`;
    await step(page, "the showcase opens with every node drawn and the Brick's parameters shown", async () => {
      await page.goto(server.url);
      await page.getByText("showcase.kiln").first().waitFor({ timeout: 60000 });
      await page.locator(thumbnail("Output", 2)).waitFor({ timeout: 60000 });
      assert.equal(await page.locator(".react-flow__node").count(), 13);
      await page.getByRole("spinbutton", { name: "tiling" }).waitFor();
      await shownPicture(page, albedo);
      const pixels = await imagePixels(page, albedo);
      const lightest = Math.max(...pixels.filter((_, i) => i % 4 === 0));
      const darkest = Math.min(...pixels.filter((_, i) => i % 4 === 0));
      assert.ok(lightest - darkest > 40, `the albedo is nearly flat (${darkest}..${lightest})`);
    });

    await step(page, "a parameter change redraws the Brick's thumbnail", async () => {
      const src = await shownPicture(page, brick);
      const before = await imagePixels(page, brick);
      const tiling = page.getByRole("spinbutton", { name: "tiling" });
      await tiling.fill("7");
      await tiling.press("Enter");
      await shownPicture(page, brick, src);
      const after = await imagePixels(page, brick);
      assert.equal(after.length, before.length);
      assert.ok(differingPixels(before, after) > after.length / 4 / 10, "the thumbnail hardly changed");
    });

    await step(page, "the node menu's docs page comes from the reference the site ships", async () => {
      await page.locator(node("Brick")).click({ button: "right" });
      await page.getByRole("menuitem", { name: "Docs page" }).click();
      const docs = page.getByRole("dialog", { name: "Brick reference" });
      await docs.getByRole("heading", { name: "Brick", exact: true }).waitFor();
      await page.waitForFunction(() => {
        const img = document.querySelector('.docs-page img[alt="Brick"]');
        return img?.complete && img.naturalWidth > 0;
      });
      await page.keyboard.press("Escape");
      await docs.waitFor({ state: "detached" });
    });
  }));

test("graphs open from the file picker and save as a download", () =>
  withDemo(async ({ server, page }) => {
    await step(page, "open a graph file", async () => {
      await page.goto(`${server.url}?graph=`);
      await page.getByText("Open files…").waitFor({ timeout: 60000 });
      await page.getByLabel("Open files").setInputFiles(join(examples, "worked-example.kiln"));
      await page.locator(thumbnail("Output")).waitFor({ timeout: 60000 });
      assert.equal(await page.locator(".react-flow__node").count(), 3);
    });

    await step(page, "an edit saved comes back as the downloaded file", async () => {
      await page.locator(node("Invert")).click();
      await page.getByRole("button", { name: "Save" }).waitFor();
      await page.locator(node("Solid Color")).click();
      const x = await page.locator(node("Solid Color")).boundingBox();
      await page.mouse.move(x.x + 20, x.y + 10);
      await page.mouse.down();
      await page.mouse.move(x.x + 120, x.y + 60, { steps: 8 });
      await page.mouse.up();
      await page.getByText("Unsaved changes").waitFor();
      const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Save" }).click()]);
      assert.equal(download.suggestedFilename(), "worked-example.kiln");
      const saved = JSON.parse(readFileSync(await download.path(), "utf8"));
      const nodes = JSON.parse(saved.graphDataSerialized.jsonData).nodesSerialized.map((n) => JSON.parse(n.jsonData));
      const solid = nodes.find((n) => n.guidString === "0f8fad5b-d9cb-469f-a165-70867728950e");
      assert.notEqual(solid.drawState.position.x, 40);
      await page.getByText("Saved", { exact: true }).waitFor();
    });

    await step(page, "a broken file is refused with the loader's message and nothing else is lost", async () => {
      await page.getByRole("button", { name: "◂ Graphs" }).click();
      await page.getByLabel("Open files").setInputFiles({ name: "broken.kiln", mimeType: "application/json", buffer: Buffer.from("{ not json") });
      await page.getByRole("alert").waitFor();
      assert.match(await page.getByRole("alert").textContent(), /^broken\.kiln:1:\d+: syntax error/);
      await page.getByRole("button", { name: "◂ Graphs" }).click();
      await page.getByRole("link", { name: "worked-example.kiln" }).waitFor();
    });

    await step(page, "a picked folder keeps its paths, so a Load Texture finds its image", async () => {
      await page.getByLabel("Open folder").setInputFiles(examples);
      await page.getByRole("link", { name: "two-outputs.kiln" }).click();
      const texture = `.react-flow__node:has([data-title="Load Texture"]) img.thumbnail`;
      await page.locator(texture).waitFor({ timeout: 60000 });
      await shownPicture(page, texture);
      const pixels = await imagePixels(page, texture);
      assert.ok(new Set(pixels.filter((_, i) => i % 4 === 0)).size > 2, "the texture shows no picture");
    });
  }));

test("every thumbnail of the showcase drawn in the tab matches kiln serve's", () =>
  withDemo(async ({ server, page }) => {
    const folder = freshFolder();
    copyFileSync(join(examples, "showcase.kiln"), join(folder, "showcase.kiln"));
    const native = await startServer(folder);
    const served = await page.context().newPage();
    try {
      // Every node's thumbnail by its GUID, once all 13 are drawn.
      const thumbnails = async (p) => {
        await p.locator(".react-flow__node img.thumbnail").nth(12).waitFor({ timeout: 60000 });
        const guids = await p.$$eval(".kiln-node:has(img.thumbnail)", (nodes) => nodes.map((n) => n.dataset.guid));
        const pictures = new Map();
        for (const guid of guids) {
          const img = `.kiln-node[data-guid="${guid}"] img.thumbnail`;
          await shownPicture(p, img);
          pictures.set(guid, await imagePixels(p, img));
        }
        return pictures;
      };
      await page.goto(server.url);
      await served.goto(`${native.url}&graph=showcase.kiln`);
      const [tab, serve] = [await thumbnails(page), await thumbnails(served)];
      assert.equal(tab.size, 13);
      assert.deepEqual([...tab.keys()].sort(), [...serve.keys()].sort());
      for (const [guid, pixels] of tab) {
        const other = serve.get(guid);
        assert.equal(pixels.length, other.length, guid);
        let off = 0;
        for (let i = 0; i < pixels.length; i += 4)
          if (Math.max(...[0, 1, 2].map((c) => Math.abs(pixels[i + c] - other[i + c]))) > 2) off++;
        // The same C++ on two GPUs, a rounding step apart, except where the Splatter reads its
        // offset map on the CPU: a step there moves a splat (offsets span the whole texture) by
        // about a pixel of the thumbnail, which shows at the splats' edges in it and what it feeds
        // (3 % of its pixels here). A wrong channel, orientation or colour space shows everywhere.
        assert.ok(off <= pixels.length / 4 / 20, `node ${guid}: ${off} of ${pixels.length / 4} pixels differ`);
      }
    } finally {
      await served.close();
      await native.stop();
      removeFolder(folder);
    }
  }));
