// Every node kind's example (the graph behind its golden picture in tests/nodes/golden/, drawn
// natively at 64 x 64 by tests/nodes/GoldenPictureTest.cpp) drawn in the tab on WebGL2 and
// compared at 8 bits. The pictures the tab drew are kept in KILN_WEB_ARTIFACTS for a look.
//
// The examples read the 128 x 128 sample pictures into 64 x 64 targets. Where a sample falls
// halfway between two 8-bit values, GPUs round it either way (the tab and llvmpipe differ in some
// thousand samples by one step), and neighbourhood kinds (Normal multiplies a step by 32) or
// threshold kinds turn one step into many. So the tab is given the samples as the native build
// draws them at 64 x 64 (`kiln render` of a Load Texture of each), and every kind is then held to
// the native test's own tolerance.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { buildRoot, nativeSamples, withKiln } from "./support.mjs";

// As the native test allows: a driver may round a sample one step differently.
const kTolerance = 2;
// Splatter places its splats from copies of its maps that the GPU scales to 256 x 256 and the CPU
// reads back: the tab's and llvmpipe's bilinear filters differ by one step in about 16 % of such
// samples, which moves a splat's threshold or offset. Its picture is held to showing the same
// splats: few samples beyond the tolerance.
const kGpuFiltered = { Splatter: 0.05 };

test("every kind's example draws its golden picture in the tab", () =>
  withKiln(async (page) => {
    const example = await page.evaluate(() => kiln.kindExample("Quorvel.Kiln.KLoadTextureNode"));
    assert.match(example, /Kiln\/Samples\/Colors/);
    const samples = nativeSamples(example);
    const results = await page.evaluate(async ({ samples, tolerance }) => {
      for (const [name, png] of Object.entries(samples))
        kiln.writeFile(`/kiln/resources/Kiln/Samples/${name}.png`, new Uint8Array(png));
      const results = [];
      for (const kind of kiln.kinds()) {
        if (!kind.drawsOutput) continue;
        const stem = kind.documentation.split("/").pop().replace(/\.md$/, "");
        const golden = await fetch(`/source/tests/nodes/golden/${stem}.png`);
        kiln.writeFile(`/golden/${stem}.png`, new Uint8Array(await golden.arrayBuffer()));
        const want = kiln.readImage(`/golden/${stem}.png`);
        const graph = kiln.loadGraph(kiln.kindExample(kind.typeName), { name: `${stem}.kiln` });
        try {
          graph.execute();
          const output = graph.outputs()[0];
          const got = graph.imageData(output);
          let worst = 0;
          let at = 0;
          let beyond = 0;
          for (let i = 0; i < got.data.length; ++i) {
            const d = Math.abs(got.data[i] - want.data[i]);
            if (d > worst) (worst = d), (at = i);
            if (d > tolerance) ++beyond;
          }
          const png = new Uint8Array(await graph.pngBlob(output).arrayBuffer());
          results.push({ stem, worst, share: beyond / got.data.length, x: (at >> 2) % 64, y: Math.floor((at >> 2) / 64), channel: at & 3, png: Array.from(png) });
        } catch (error) {
          results.push({ stem, error: String(error.message) });
        } finally {
          graph.delete();
        }
      }
      return results;
    }, { samples, tolerance: kTolerance });
    const pictures = join(process.env.KILN_WEB_ARTIFACTS ?? join(buildRoot, "test-pictures"), "golden");
    mkdirSync(pictures, { recursive: true });
    for (const r of results) if (r.png) writeFileSync(join(pictures, `${r.stem}.png`), Buffer.from(r.png));
    const strict = results.filter((r) => !(r.stem in kGpuFiltered));
    console.log(`${results.length} kinds drawn in the tab; worst sample difference ${Math.max(...strict.map((r) => r.worst ?? 0))}/255`);
    assert.ok(results.length >= 40, `only ${results.length} kinds drawn`);
    const off = results.filter((r) =>
      r.error || (r.stem in kGpuFiltered ? r.share > kGpuFiltered[r.stem] : r.worst > kTolerance));
    for (const r of results.filter((r) => r.stem in kGpuFiltered))
      console.log(`${r.stem}: ${(100 * r.share).toFixed(1)} % of samples beyond ${kTolerance}/255`);
    assert.deepEqual(
      off.map((r) => (r.error ? `${r.stem}: ${r.error}` : `${r.stem}: (${r.x}, ${r.y}) channel ${r.channel} off by ${r.worst}/255`)),
      [],
    );
  }));

// Float targets (EXT_color_buffer_float): every kind's example at high precision, against the
// native build's 16-bit PNG of the same graph. In float the tab scales the samples exactly and
// llvmpipe within a step, so here too the tab is given the samples as the native build draws them.
test("every kind's example draws in float targets as the native build does", () =>
  withKiln(async (page) => {
    const kiln = process.env.KILN;
    if (!kiln) throw new Error("KILN names the native kiln program to compare with.");
    const examples = await page.evaluate(() =>
      Object.fromEntries(
        kiln.kinds().filter((k) => k.drawsOutput).map((k) => [k.documentation.split("/").pop().replace(/\.md$/, ""),
          kiln.kindExample(k.typeName, { highPrecision: true })]),
      ),
    );
    const example = await page.evaluate(() => kiln.kindExample("Quorvel.Kiln.KLoadTextureNode", { highPrecision: true }));
    const samples = nativeSamples(example, "16");
    const folder = mkdtempSync(join(tmpdir(), "kiln-web-float-"));
    try {
      for (const [stem, text] of Object.entries(examples)) writeFileSync(join(folder, `${stem}.kiln`), text);
      execFileSync(kiln, ["render", ...Object.keys(examples).map((stem) => join(folder, `${stem}.kiln`)),
        "-o", join(folder, "out"), "--name", "{graph}", "--bit-depth", "16"], { stdio: "ignore" });
      const native = Object.fromEntries(Object.keys(examples).map((stem) => [stem, Array.from(readFileSync(join(folder, "out", `${stem}.png`)))]));
      const results = await page.evaluate(({ examples, native, samples }) => {
        for (const [name, png] of Object.entries(samples))
          kiln.writeFile(`/kiln/resources/Kiln/Samples/${name}.png`, new Uint8Array(png));
        return Object.entries(examples).map(([stem, text]) => {
          kiln.writeFile(`/native/${stem}.png`, new Uint8Array(native[stem]));
          const want = kiln.readImageFloat(`/native/${stem}.png`).data;
          const graph = kiln.loadGraph(text, { name: `${stem}.kiln` });
          try {
            graph.execute();
            const got = graph.floatPixels(graph.outputs()[0]).data;
            let worst = 0;
            let beyond = 0;
            for (let i = 0; i < got.length; ++i) {
              const d = Math.abs(Math.min(Math.max(got[i], 0), 1) - want[i]) * 255;
              worst = Math.max(worst, d);
              if (d > 2) ++beyond;
            }
            return { stem, worst, share: beyond / got.length };
          } catch (error) {
            return { stem, error: String(error.message) };
          } finally {
            graph.delete();
          }
        });
      }, { examples, native, samples });
      const strict = results.filter((r) => !(r.stem in kGpuFiltered));
      console.log(`${results.length} kinds in float targets; worst ${Math.max(...strict.map((r) => r.worst ?? 0)).toFixed(3)}/255`);
      const off = results.filter((r) =>
        r.error || (r.stem in kGpuFiltered ? r.share > kGpuFiltered[r.stem] : r.worst > kTolerance));
      assert.deepEqual(off.map((r) => (r.error ? `${r.stem}: ${r.error}` : `${r.stem}: off by ${r.worst.toFixed(2)}/255`)), []);
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  }));
