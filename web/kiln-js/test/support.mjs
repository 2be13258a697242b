// What the web build's browser tests share: a small http server on loopback for the built module
// and the repository's files, and Debian's chromium under playwright-core (from web/editor's
// locked packages) drawing WebGL2 with SwiftShader.
import { execFileSync } from "node:child_process";
import { createReadStream, existsSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

const here = fileURLToPath(new URL(".", import.meta.url));
export const sourceRoot = resolve(here, "../../..");
/// The web build's folder: KILN_WEB_BUILD, else build/web.
export const buildRoot = resolve(process.env.KILN_WEB_BUILD ?? join(sourceRoot, "build/web"));

const { chromium } = createRequire(join(sourceRoot, "web/editor/package.json"))("playwright-core");

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".png": "image/png",
  ".kiln": "application/json",
};

/// The file a request names below `root`, or nothing for one outside it.
function fileBelow(root, urlPath) {
  let path;
  try {
    path = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  const file = normalize(join(root, path));
  if (file !== root && !file.startsWith(root + sep)) return null;
  return existsSync(file) && statSync(file).isFile() ? file : null;
}

/// Serves the built module at / and the repository's files at /source/, GET only, on 127.0.0.1.
export function startServer() {
  const server = createServer((request, response) => {
    const path = new URL(request.url, "http://localhost").pathname;
    const file =
      request.method !== "GET"
        ? null
        : path === "/"
          ? join(here, "page.html")
          : path.startsWith("/source/")
            ? fileBelow(sourceRoot, path.slice("/source".length))
            : fileBelow(buildRoot, path);
    if (!file) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "Content-Type": types[extname(file)] ?? "application/octet-stream" });
    createReadStream(file).pipe(response);
  });
  return new Promise((done) =>
    server.listen(0, "127.0.0.1", () =>
      done({ url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((c) => server.close(c)) }),
    ),
  );
}

/// Headless chromium with WebGL2 through SwiftShader, the engine loaded in a blank page as
/// `window.kiln`. Its sandbox stays on unless this runs as root, where chromium cannot start with it.
export async function withKiln(body) {
  if (!existsSync(join(buildRoot, "kiln.wasm"))) throw new Error(`${buildRoot} holds no web build: scripts/build-web`);
  const server = await startServer();
  const profile = mkdtempSync(join(tmpdir(), "kiln-web-profile-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.KILN_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    chromiumSandbox: process.getuid?.() !== 0,
    args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
      "--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run"],
  });
  try {
    const page = context.pages()[0] ?? (await context.newPage());
    const errors = [];
    page.on("pageerror", (error) => errors.push(error));
    await page.goto(server.url);
    await page.waitForFunction(() => window.kiln || window.kilnFailure, null, { timeout: 60000 });
    const failure = await page.evaluate(() => window.kilnFailure);
    if (failure) throw new Error(`The engine did not load: ${failure}`);
    return await body(page, server);
  } finally {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
    await server.close();
  }
}

const kSamples = ["Colors", "Mask"];

/// Each sample picture drawn natively into a 64 x 64 target, as PNG bytes (16-bit ones for an
/// example of float targets).
export function nativeSamples(loadTextureExample, bitDepth = "8") {
  const kiln = process.env.KILN;
  if (!kiln) throw new Error("KILN names the native kiln program that draws the samples.");
  const folder = mkdtempSync(join(tmpdir(), "kiln-web-samples-"));
  try {
    return Object.fromEntries(
      kSamples.map((sample) => {
        const graph = join(folder, `${sample}.kiln`);
        writeFileSync(graph, loadTextureExample.replaceAll("Kiln/Samples/Colors", `Kiln/Samples/${sample}`));
        execFileSync(kiln, ["render", graph, "-o", join(folder, `${sample}.png`), "--bit-depth", bitDepth], { stdio: "ignore" });
        return [sample, Array.from(readFileSync(join(folder, `${sample}.png`)))];
      }),
    );
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

/// Writes `samples` (from `nativeSamples`) over the built-in samples of the page's engine.
export function useSamples(page, samples) {
  return page.evaluate((samples) => {
    for (const [name, png] of Object.entries(samples))
      kiln.writeFile(`/kiln/resources/Kiln/Samples/${name}.png`, new Uint8Array(png));
  }, samples);
}
