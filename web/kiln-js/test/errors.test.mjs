// A broken graph's error reaches JavaScript as a KilnError with the text the native loader gives
// (`kiln validate` on the same file), and the engine goes on working after it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { sourceRoot, withKiln } from "./support.mjs";

const broken = {
  "cut-short.kiln": '{"nodes": [',
  "not-a-graph.kiln": "[1, 2, 3]",
  "no-nodes.kiln": '{"baseResolution": {"x": 64, "y": 64}}',
  "no-element.kiln": '{"graphDataSerialized": 5}',
};

/// What `kiln validate` says of `file` on stderr, without its "error: " prefix.
function nativeError(file) {
  const kiln = process.env.KILN;
  if (!kiln) throw new Error("KILN names the native kiln program to compare with.");
  try {
    execFileSync(kiln, ["validate", file], { stdio: ["ignore", "ignore", "pipe"] });
  } catch (failed) {
    return failed.stderr.toString().trim().split("\n")[0].replace(/^error: /, "");
  }
  throw new Error(`kiln validate accepted ${file}`);
}

test("a broken graph fails in the tab with the native loader's text", () => {
  const folder = mkdtempSync(join(tmpdir(), "kiln-web-broken-"));
  try {
    const cases = Object.entries(broken).map(([name, text]) => {
      const file = join(folder, name);
      writeFileSync(file, text);
      return { file, text, native: nativeError(file) };
    });
    return withKiln(async (page) => {
      const thrown = await page.evaluate(({ cases, good }) => {
        const caught = cases.map(({ file, text }) => {
          try {
            kiln.loadGraph(text, { name: file }).delete();
            return null;
          } catch (error) {
            return { name: error.name, kind: error.kind, message: error.message };
          }
        });
        // Still working: a good graph loads and runs after the failures.
        const graph = kiln.loadGraph(good);
        graph.execute();
        graph.delete();
        return caught;
      }, { cases, good: readFileSync(join(sourceRoot, "examples/invert.kiln"), "utf8") });
      cases.forEach(({ file, native }, i) => {
        assert.ok(thrown[i], `${file} loaded in the tab`);
        assert.equal(thrown[i].name, "KilnError");
        assert.equal(thrown[i].kind, "FormatException");
        assert.equal(thrown[i].message, native, file);
      });
    });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test("calls on a deleted graph and bad arguments throw KilnError, not a crash", () =>
  withKiln(async (page) => {
    const messages = await page.evaluate(async () => {
      const text = await (await fetch("/source/examples/invert.kiln")).text();
      const graph = kiln.loadGraph(text, { name: "invert.kiln" });
      const attempt = (body) => {
        try {
          body();
          return "no error";
        } catch (error) {
          return `${error.name}: ${error.message}`;
        }
      };
      const output = graph.outputs()[0];
      const results = {
        unexecuted: attempt(() => graph.imageData(output)),
        unknownOutput: attempt(() => graph.execute(["no-such-output"])),
        unknownParameter: attempt(() => graph.set("Invert.noSuchParameter", 1)),
        noDot: attempt(() => graph.set("Invert", 1)),
        noValue: attempt(() => graph.set("Solid Color.color", undefined)),
        noOutputNamed: attempt(() => graph.imageData(undefined)),
        resolution: attempt(() => graph.setResolution(0, 64)),
        noLoadTexture: attempt(() => graph.supplyImage("photo", new ImageData(2, 2))),
        shortPicture: attempt(() => graph.supplyImage("photo", { width: 4, height: 4, data: new Uint8Array(3) })),
        exr: attempt(() => {
          graph.execute();
          graph.save("/out", [], { format: "exr" });
        }),
      };
      graph.delete();
      results.deleted = attempt(() => graph.outputs());
      return results;
    });
    for (const [what, message] of Object.entries(messages)) assert.match(message, /^KilnError: \S/, what);
    assert.match(messages.deleted, /deleted/);
    assert.match(messages.exr, /web build/);
    assert.match(messages.noValue, /found null/);
  }));

test("a graph executed after the browser took the WebGL context away says so", () =>
  withKiln(async (page) => {
    const message = await page.evaluate(async () => {
      const { createKiln } = await import("./kiln.mjs");
      const canvas = document.createElement("canvas");
      const engine = await createKiln({ canvas });
      const text = await (await fetch("/source/examples/invert.kiln")).text();
      const graph = engine.loadGraph(text, { name: "invert.kiln" });
      graph.execute();
      canvas.getContext("webgl2").getExtension("WEBGL_lose_context").loseContext();
      try {
        graph.execute();
        graph.imageData(graph.outputs()[0]);
        return "no error";
      } catch (error) {
        return `${error.name}: ${error.message}`;
      } finally {
        graph.delete();
      }
    });
    assert.match(message, /^KilnError: The browser has taken the WebGL context away/);
  }));
