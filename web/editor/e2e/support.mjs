// What the browser tests share: kiln serve on a fresh folder, Debian's chromium under
// playwright-core, pictures read back from the page, and a screenshot of every failing step.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { accessSync, constants, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { delimiter, join } from "node:path";
import { chromium } from "playwright-core";

/// The chromium to drive: KILN_CHROMIUM, else the first of the usual names on PATH.
export function findChromium() {
  if (process.env.KILN_CHROMIUM) return process.env.KILN_CHROMIUM;
  for (const dir of (process.env.PATH ?? "").split(delimiter))
    for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
      try {
        accessSync(join(dir, name), constants.X_OK);
        return join(dir, name);
      } catch {}
    }
  throw new Error("No chromium on PATH (Debian: apt-get install chromium), and KILN_CHROMIUM is not set.");
}

/// `kiln serve` on `folder` on a free loopback port; resolves once it has printed its address.
export function startServer(folder) {
  const kiln = process.env.KILN;
  if (!kiln) throw new Error("KILN names the kiln program to test.");
  const child = spawn(kiln, ["serve", folder, "--port", "0"], { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    let out = "";
    child.on("error", reject);
    child.on("exit", (code) => reject(new Error(`kiln serve ended (${code}) before it printed its address: ${out}`)));
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const url = out.match(/http:\/\/\S+/);
      if (url)
        resolve({
          url: url[0],
          stop: () =>
            new Promise((done) => {
              child.removeAllListeners("exit");
              child.on("exit", done);
              child.kill("SIGTERM");
            }),
        });
    });
  });
}

/// A call of the server's API as the page makes it: POSTs `body` as JSON to `path` with the
/// server's token and answers the reply's JSON; a refusal throws with the server's message.
export function apiCaller(server) {
  const base = new URL(server.url);
  const token = base.searchParams.get("token");
  return async (path, body) => {
    const response = await fetch(new URL(path, base), {
      method: "POST",
      headers: { "X-Kiln-Token": token, "Content-Type": "application/json" },
      body: JSON.stringify(body),
    });
    if (!response.ok) throw new Error(`${path}: ${await response.text()}`);
    return response.json();
  };
}

/// Headless chromium with a profile of its own. Its sandbox stays on unless this runs as root,
/// where chromium cannot start with it. With `webgl`, WebGL2 runs on SwiftShader (the engine in the
/// tab); without, the page has no GPU.
export async function startBrowser({ webgl = false } = {}) {
  const profile = mkdtempSync(join(tmpdir(), "kiln-e2e-profile-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    chromiumSandbox: process.getuid?.() !== 0,
    viewport: { width: 1400, height: 860 },
    args: [
      ...(webgl ? ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist"] : ["--disable-gpu"]),
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
    ],
  });
  return {
    context,
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

export function freshFolder() {
  return mkdtempSync(join(tmpdir(), "kiln-e2e-graphs-"));
}

/// Runs one step; when it fails, the page is photographed into KILN_E2E_ARTIFACTS first.
export async function step(page, name, body) {
  try {
    await body();
  } catch (error) {
    const dir = process.env.KILN_E2E_ARTIFACTS ?? join(tmpdir(), "kiln-e2e-failures");
    mkdirSync(dir, { recursive: true });
    const file = join(dir, `${name.replace(/[^a-z0-9]+/gi, "-")}.png`);
    await page.screenshot({ path: file }).catch(() => {});
    error.message += ` (screenshot: ${file})`;
    throw error;
  }
}

// Runs in the page: the RGBA samples of an <img>, decoded by the browser.
async function readPixels(img) {
  await img.decode();
  const canvas = document.createElement("canvas");
  canvas.width = img.naturalWidth;
  canvas.height = img.naturalHeight;
  const g = canvas.getContext("2d");
  g.drawImage(img, 0, 0);
  return Array.from(g.getImageData(0, 0, canvas.width, canvas.height).data);
}

/// The RGBA samples of the first <img> of `selector`, decoded by the browser.
export function imagePixels(page, selector) {
  return page.$eval(selector, readPixels);
}

/// The RGBA samples of the <img> of a locator, decoded by the browser.
export function locatorPixels(locator) {
  return locator.evaluate(readPixels);
}

/// Drags with the mouse from the centre of one element to the centre of another, in steps.
export async function dragBetween(page, from, to) {
  const a = await page.locator(from).boundingBox();
  const b = await page.locator(to).boundingBox();
  await page.mouse.move(a.x + a.width / 2, a.y + a.height / 2);
  await page.mouse.down();
  await page.mouse.move(b.x + b.width / 2, b.y + b.height / 2, { steps: 12 });
  await page.mouse.up();
}

/// The node of the canvas with that title (the n-th when there are several).
export const node = (title, n = 0) => `.react-flow__node:has([data-title="${title}"]) >> nth=${n}`;

export function removeFolder(folder) {
  rmSync(folder, { recursive: true, force: true });
}

// One test's editor: a fresh folder served by kiln serve and a browser on it, handed to `body`.
// Whatever `body` does, the browser, the server and the folder are gone afterwards; an error the
// page raised fails the test.
export async function withEditor(body) {
  const folder = freshFolder();
  const server = await startServer(folder);
  const browser = await startBrowser();
  const page = browser.context.pages()[0] ?? (await browser.context.newPage());
  const problems = [];
  page.on("pageerror", (e) => problems.push(e.message));
  try {
    await body({ folder, server, browser, page });
    assert.deepEqual(problems, []);
  } finally {
    await browser.close();
    await server.stop();
    removeFolder(folder);
  }
}

export async function addFromMenu(page, folder, item) {
  await page.getByRole("button", { name: "Add node" }).click();
  await page.locator(".menu-folder-name", { hasText: new RegExp(`^${folder}`) }).click();
  await page.getByRole("menuitem", { name: item, exact: true }).click();
}
