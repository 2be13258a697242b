// Stored graphs in the tab: the showcase drawn as the native `kiln render` draws it, every example
// stored back as it is stored (the float text of the web build's own number formatting), and a
// graph's exposed parameter set by its name.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { buildRoot, nativeSamples, sourceRoot, useSamples, withKiln } from "./support.mjs";

const examples = join(sourceRoot, "examples");
// Everything but the pebbles matches within 2/255. The pebbles come from a Splatter, which places
// them from map copies the GPU filters (see golden.test.mjs): on another GPU some move by a
// fraction of a pixel, and their edges differ by up to the pebble's contrast. Measured in the
// tab against llvmpipe: under 1 % of the albedo's samples beyond 2/255.
const kShowcaseShare = 0.02;

test("the showcase draws in the tab as kiln render draws it natively", () => {
  const kiln = process.env.KILN;
  if (!kiln) throw new Error("KILN names the native kiln program to compare with.");
  const folder = mkdtempSync(join(tmpdir(), "kiln-web-showcase-"));
  try {
    execFileSync(kiln, ["render", join(examples, "showcase.kiln"), "-o", folder], { stdio: "ignore" });
    const native = Object.fromEntries(readdirSync(folder).map((file) => [file.replace(/\.png$/, ""), Array.from(readFileSync(join(folder, file)))]));
    return withKiln(async (page) => {
      const result = await page.evaluate(async ({ native }) => {
        const text = await (await fetch("/source/examples/showcase.kiln")).text();
        const graph = kiln.loadGraph(text, { name: "showcase.kiln" });
        graph.execute();
        const outputs = {};
        for (const id of graph.outputs()) {
          kiln.writeFile(`/native/${id}.png`, new Uint8Array(native[id]));
          const want = kiln.readImage(`/native/${id}.png`);
          const got = graph.imageData(id);
          let worst = 0;
          let beyond = 0;
          for (let i = 0; i < got.data.length; ++i) {
            const d = Math.abs(got.data[i] - want.data[i]);
            worst = Math.max(worst, d);
            if (d > 2) ++beyond;
          }
          outputs[id] = { size: [got.width, want.width], worst, share: beyond / got.data.length,
            png: Array.from(new Uint8Array(await graph.pngBlob(id).arrayBuffer())) };
        }
        graph.delete();
        return outputs;
      }, { native });
      const pictures = join(process.env.KILN_WEB_ARTIFACTS ?? join(buildRoot, "test-pictures"), "showcase");
      mkdirSync(pictures, { recursive: true });
      assert.deepEqual(Object.keys(result).sort(), Object.keys(native).sort());
      for (const [id, r] of Object.entries(result)) {
        writeFileSync(join(pictures, `${id}.png`), Buffer.from(r.png));
        console.log(`${id}: worst ${r.worst}/255, ${(100 * r.share).toFixed(3)} % of samples beyond 2/255`);
        assert.equal(r.size[0], r.size[1], id);
        assert.ok(r.share <= kShowcaseShare, `${id}: ${r.share} of the samples beyond 2/255`);
      }
    });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test("every example stores back as it is stored, and exposed parameters are set by name", () =>
  withKiln(async (page) => {
    const files = readdirSync(examples).filter((file) => file.endsWith(".kiln"));
    const texts = Object.fromEntries(files.map((file) => [file, readFileSync(join(examples, file), "utf8")]));
    const result = await page.evaluate((texts) => {
      const changed = Object.entries(texts)
        .filter(([name, text]) => {
          const graph = kiln.loadGraph(text, { name });
          const stored = graph.store();
          graph.delete();
          return stored !== text;
        })
        .map(([name]) => name);
      const graph = kiln.loadGraph(texts["tint.kiln"], { name: "tint.kiln" });
      const tint = graph.parameters().find((p) => p.id === "tint");
      graph.set("tint", { r: 0.25, g: 0.5, b: 1, a: 1 });
      const after = graph.parameters().find((p) => p.id === "tint").value;
      const blend = graph.parameters().find((p) => p.node?.title === "Solid Color" && p.name === "color").value;
      graph.delete();
      return { changed, tint, after, blend };
    }, texts);
    assert.deepEqual(result.changed, []);
    assert.equal(result.tint.type, "color");
    assert.deepEqual(result.tint.value, { r: 1, g: 0.8, b: 0.55, a: 1 });
    assert.deepEqual(result.after, { r: 0.25, g: 0.5, b: 1, a: 1 });
    assert.deepEqual(result.blend, result.after);
  }));

test("a graph's own pictures come from files written beside it, or from JavaScript", () =>
  withKiln(async (page) => {
    const graph = readFileSync(join(examples, "corners.kiln"), "utf8");
    const picture = Array.from(readFileSync(join(examples, "Resources/Textures/Corners.png")));
    const result = await page.evaluate(({ graph, picture }) => {
      kiln.writeFile("/graphs/corners.kiln", graph);
      kiln.writeFile("/graphs/Resources/Textures/Corners.png", new Uint8Array(picture));
      const want = kiln.readImage("/graphs/Resources/Textures/Corners.png");
      const fromFile = kiln.loadGraphFile("/graphs/corners.kiln");
      fromFile.setResolution(want.width, want.height);
      fromFile.execute();
      const drawn = fromFile.imageData("corners");
      const sameAsFile = drawn.data.every((v, i) => v === want.data[i]);
      const red = new ImageData(new Uint8ClampedArray(4 * 4 * 4).map((_, i) => (i % 4 === 1 || i % 4 === 2 ? 0 : 255)), 4, 4);
      const fed = fromFile.supplyImage("Corners", red);
      fromFile.execute();
      const redPixel = Array.from(fromFile.imageData("corners").data.slice(0, 4));
      // Saved as kiln render saves, into the module's file system, and read back the same.
      const image = fromFile.imageData("corners");
      const saved = ["png", "tga"].map((format) => {
        const [file] = fromFile.save("/out", ["corners"], { format, name: "{output}-{resolution}" });
        const back = kiln.readImage(file);
        return { file, same: back.data.every((v, i) => v === image.data[i]) };
      });
      const [jpg] = fromFile.save("/out", [], { format: "jpg" });
      fromFile.delete();
      return { sameAsFile, fed, redPixel, saved, jpgBytes: kiln.readFile(jpg).length };
    }, { graph, picture });
    assert.ok(result.sameAsFile, "the picture beside the graph file is not what the graph drew");
    assert.equal(result.fed, 1);
    assert.deepEqual(result.redPixel, [255, 0, 0, 255]);
    assert.deepEqual(result.saved, [
      { file: "/out/corners-128x128.png", same: true },
      { file: "/out/corners-128x128.tga", same: true },
    ]);
    assert.ok(result.jpgBytes > 100);
  }));

// WebGL2 has no logical operations: the tab blends them in Blend Src Dst's shader, where the native
// build asks GL for them. Both from the samples as the native build draws them (see golden.test.mjs).
test("logical blends come out in the tab as GL's logical operations give them natively", () =>
  withKiln(async (page) => {
    const kiln = process.env.KILN;
    if (!kiln) throw new Error("KILN names the native kiln program to compare with.");
    const [example, loadTexture] = await page.evaluate(() =>
      ["Quorvel.Kiln.KBlendSrcDstNode", "Quorvel.Kiln.KLoadTextureNode"].map((kind) => kiln.kindExample(kind)));
    await useSamples(page, nativeSamples(loadTexture));
    const folder = mkdtempSync(join(tmpdir(), "kiln-web-logical-"));
    try {
      writeFileSync(join(folder, "blend.kiln"), example);
      const operations = { LogicalXor: 15, LogicalAnd: 11, LogicalInvert: 10, LogicalOrInverted: 20, LogicalEquivalence: 16 };
      const native = {};
      for (const [name, op] of Object.entries(operations)) {
        const file = join(folder, `${name}.png`);
        execFileSync(kiln, ["render", join(folder, "blend.kiln"), "-o", file, "--set", `Blend Src Dst.colorOps=${op}`,
          "--set", `Blend Src Dst.alphaOps=${op}`], { stdio: "ignore" });
        native[name] = Array.from(readFileSync(file));
      }
      const worst = await page.evaluate(({ example, operations, native }) => {
        const graph = kiln.loadGraph(example, { name: "blend.kiln" });
        const worst = {};
        for (const [name, op] of Object.entries(operations)) {
          graph.set("Blend Src Dst.colorOps", op);
          graph.set("Blend Src Dst.alphaOps", op);
          graph.execute();
          kiln.writeFile(`/native/${name}.png`, new Uint8Array(native[name]));
          const want = kiln.readImage(`/native/${name}.png`).data;
          const got = graph.imageData(graph.outputs()[0]).data;
          worst[name] = got.reduce((w, v, i) => Math.max(w, Math.abs(v - want[i])), 0);
        }
        graph.delete();
        return worst;
      }, { example, operations, native });
      for (const [name, w] of Object.entries(worst)) assert.ok(w <= 2, `${name}: off by ${w}/255`);
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  }));
