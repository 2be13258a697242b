// Types of kiln.mjs, the JavaScript API of Kiln's web build. See docs/web.md.

/** What every failing call throws: `message` is the engine's own text (as the native tools give it). */
export interface KilnError extends Error {
  name: "KilnError";
  /** The engine's kind of error. */
  kind: "ArgumentException" | "ArgumentNullException" | "FormatException" | "InvalidOperationException" | "Exception" | "Error";
}

export interface CreateKilnOptions {
  /** The canvas the WebGL2 context is made on; a new one, never shown, by default. */
  canvas?: HTMLCanvasElement;
  /** Where kiln.wasm and kiln.data are, by file name (they are looked for beside kiln.js by default). */
  locateFile?: (file: string, prefix: string) => string;
  /** Where the engine's log goes: its information and its errors. */
  print?: (text: string) => void;
  printErr?: (text: string) => void;
}

/** Loads the engine; the page needs WebGL2. */
export function createKiln(options?: CreateKilnOptions): Promise<Kiln>;

/** A parameter as `kiln nodes --json` describes it, with the node's current value. */
export interface ParameterInfo {
  /** The name `Graph.set` takes: the exposed name, or "TARGET.PARAMETER". */
  id: string;
  /** The node's GUID; null for an exposed parameter. */
  target: string | null;
  /** The stored name. */
  name: string;
  type: string;
  value?: unknown;
  default?: unknown;
  min?: number;
  max?: number;
  /** An enumeration's members: `set` takes the value. */
  members?: { name: string; value: number }[];
  example?: unknown;
  text?: string;
  /** The node; null for an exposed parameter. */
  node: { guid: string; title: string; typeName: string; outputId?: string } | null;
  [more: string]: unknown;
}

export interface SlotInfo {
  id: number;
  name: string;
  direction: "input" | "output";
  dataType: "RGBA" | "Gray";
}

/** A node kind as `kiln nodes --json` describes it. */
export interface NodeKindInfo {
  /** The stored type name, "Quorvel.Kiln.KBlendNode". */
  typeName: string;
  class: string;
  title: string;
  creationMenu: string;
  icon: string;
  documentation: string;
  shader: string;
  /** Whether the kind draws an output (layout nodes and sinks draw none). */
  drawsOutput: boolean;
  slots: SlotInfo[];
  parameters: Omit<ParameterInfo, "id" | "target" | "node" | "value">[];
}

export interface FloatPixels {
  width: number;
  height: number;
  /** RGBA floats, rows from the top. */
  data: Float32Array;
}

export interface SaveOptions {
  /** png, jpg or tga (OpenEXR is not available in the web build). */
  format?: "png" | "jpg" | "tga";
  /** The file name below the folder, with the fields {output}, {usage}, {resolution} and {graph}. */
  name?: string;
  graph?: string;
  /** "8" (PNG, JPEG and TGA are written at 8 bits in the web build). */
  depth?: string;
  jpgQuality?: number;
  pngLevel?: number;
}

export class Kiln {
  private constructor();
  /** Loads a graph from the text of a .kiln file; `name` stands for the file in errors. */
  loadGraph(text: string, options?: { name?: string; strict?: boolean }): Graph;
  /** Loads a graph file of the engine's file system; its nodes load from the Resources folder beside it. */
  loadGraphFile(path: string, options?: { strict?: boolean }): Graph;
  kinds(): NodeKindInfo[];
  /** The small graph that shows what a kind does (its documentation picture), as .kiln text. */
  kindExample(kind: string, options?: { size?: number; highPrecision?: boolean }): string;
  /** Writes a file into the engine's file system (making its folders). */
  writeFile(path: string, data: Uint8Array | string): void;
  readFile(path: string): Uint8Array;
  /** Decodes a PNG, JPEG or TGA file of the engine's file system. */
  readImage(path: string): ImageData;
  /** As `readImage`, as RGBA floats (16-bit PNG samples keep their precision). */
  readImageFloat(path: string): FloatPixels;
  /** GL_RENDERER and GL_VERSION of the WebGL2 context. */
  renderer(): string;
  /** Waits until the GPU has drawn everything asked of it so far (executing only issues the draws). */
  finish(): void;
}

/** A loaded graph. It holds engine memory and GPU textures until `delete()` (or `dispose()`). */
export class Graph {
  private constructor();
  delete(): void;
  dispose(): void;
  [Symbol.dispose](): void;
  problems(): string[];
  warnings(): string[];
  /** The graph as .kiln text. */
  store(): string;
  readonly resolution: { width: number; height: number };
  setResolution(width: number, height: number): void;
  highPrecision: boolean;
  parameters(): ParameterInfo[];
  /** Sets an exposed "NAME" or a node's "TARGET.PARAMETER" to a value in its stored form. */
  set(name: string, value: unknown): void;
  outputs(): string[];
  /** Runs the given outputs (all when none are given) and every node upstream of them. */
  execute(outputs?: string[]): void;
  imageData(output: string): ImageData;
  floatPixels(output: string): FloatPixels;
  drawTo(canvas: HTMLCanvasElement, output: string): void;
  pngBlob(output: string): Blob;
  /** Feeds the Load Texture nodes `name` stands for a picture in place of their file; how many it feeds. */
  supplyImage(name: string, image: { width: number; height: number; data: ArrayLike<number> }): number;
  /** Writes the outputs into a folder of the engine's file system as `kiln render` does. */
  save(folder: string, outputs?: string[], options?: SaveOptions): string[];
}
