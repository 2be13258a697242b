// Times the web build in Debian's chromium (WebGL2 on SwiftShader): the engine's start, the
// showcase at its stored 1024 x 1024 (first run with the shaders compiling, then warm), reading
// its outputs back and encoding them as PNG, and a parameter change refreshing a 256 x 256
// thumbnail of a 22-node graph. Prints one JSON object. Run by bench/web-render.
import { withKiln } from "../test/support.mjs";

const runs = Number(process.env.KILN_BENCH_RUNS ?? 5);

const figures = await withKiln(async (page) =>
  page.evaluate(async (runs) => {
    const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
    const time = (body) => {
      const start = performance.now();
      body();
      return performance.now() - start;
    };
    const { createKiln } = await import("./kiln.mjs");
    const startAt = performance.now();
    const engine = await createKiln();
    const start = performance.now() - startAt;

    const showcase = await (await fetch("/source/examples/showcase.kiln")).text();
    let graph;
    const load = time(() => (graph = engine.loadGraph(showcase, { name: "showcase.kiln" })));
    const first = time(() => {
      graph.execute();
      engine.finish();
    });
    const warm = [];
    for (let i = 0; i < runs; ++i)
      warm.push(time(() => {
        graph.execute();
        engine.finish();
      }));
    const outputs = graph.outputs();
    const readback = median([...Array(runs)].map(() => time(() => outputs.forEach((id) => graph.imageData(id)))));
    const png = median([...Array(runs)].map(() => time(() => outputs.forEach((id) => graph.pngBlob(id)))));
    graph.delete();

    const rusty = await (await fetch("/source/examples/rusty-metal.kiln")).text();
    const thumbnail = engine.loadGraph(rusty, { name: "rusty-metal.kiln" });
    thumbnail.setResolution(256, 256);
    const seed = thumbnail.parameters().find((p) => /seed$/i.test(p.name) && p.type === "int");
    const shown = thumbnail.outputs()[0];
    thumbnail.execute([shown]);
    thumbnail.imageData(shown);
    const refresh = median(
      [...Array(runs * 2)].map((_, i) =>
        time(() => {
          thumbnail.set(seed.id, 1 + i);
          thumbnail.execute([shown]);
          thumbnail.imageData(shown);
        }),
      ),
    );
    thumbnail.delete();
    return {
      renderer: engine.renderer(),
      startMs: start,
      showcase: { loadMs: load, firstExecuteMs: first, warmExecuteMs: median(warm), shaderCompileMs: first - median(warm),
        readBack3OutputsMs: readback, readBackAndPng3OutputsMs: png },
      thumbnail: { graph: "rusty-metal.kiln", resolution: "256x256", parameter: seed.id,
        setExecuteReadMs: refresh },
    };
  }, runs),
);
console.log(JSON.stringify(figures, null, 2));
