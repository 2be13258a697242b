// A page's use of the JavaScript API, checked by tsc against kiln.d.mts (CTest web_types): the
// types must describe what kiln.mjs gives.
import { createKiln, type Graph, type KilnError, type ParameterInfo } from "../kiln.mjs";

export async function render(text: string, canvas: HTMLCanvasElement): Promise<Blob> {
  const kiln = await createKiln({ printErr: (line: string) => console.warn(line) });
  const graph: Graph = kiln.loadGraph(text, { name: "showcase.kiln" });
  try {
    const seed: ParameterInfo | undefined = graph.parameters().find((p) => p.name === "seed");
    if (seed) graph.set(seed.id, 7);
    graph.setResolution(256, 256);
    graph.execute();
    const [output] = graph.outputs();
    const image: ImageData = graph.imageData(output);
    const floats: Float32Array = graph.floatPixels(output).data;
    console.log(image.width, floats.length, graph.resolution.width, graph.highPrecision);
    graph.drawTo(canvas, output);
    graph.supplyImage("photo", new ImageData(2, 2));
    const files: string[] = graph.save("/out", [output], { format: "png", name: "{graph}-{usage}" });
    console.log(files, kiln.readFile(files[0]).length, kiln.kinds()[0].typeName);
    return graph.pngBlob(output);
  } catch (error) {
    const failure = error as KilnError;
    throw new Error(`${failure.kind}: ${failure.message}`);
  } finally {
    graph.delete();
  }
}
