// Kiln in a browser tab: the engine as WebAssembly, drawing on WebGL2. See docs/web.md.
import createKilnModule from './kiln.js';

/** The error every failing call throws: the engine's own message, and its kind in `kind`. */
function failure(message, kind = 'InvalidOperationException') {
  const error = new Error(message);
  error.name = 'KilnError';
  error.kind = kind;
  return error;
}

/** `result` of a call into the engine, or the failure the call left (the engine throws nothing across). */
function checked(module, result) {
  const error = module.takeError();
  if (error) throw failure(error.message, error.kind);
  return result;
}

/** What the in-memory file system does, its errors as the engine's. */
function fileSystem(what, path, body) {
  try {
    return body();
  } catch (error) {
    throw failure(`Could not ${what} '${path}': ${error.message ?? error}.`, 'Exception');
  }
}

/** Loads the engine. Resolves to a `Kiln`; the page needs WebGL2. */
export async function createKiln(options = {}) {
  const canvas = options.canvas ?? document.createElement('canvas');
  const module = await createKilnModule({
    canvas,
    ...(options.locateFile ? { locateFile: options.locateFile } : {}),
    print: options.print ?? ((text) => console.log(text)),
    printErr: options.printErr ?? ((text) => console.warn(text)),
  });
  return new Kiln(module);
}

export class Kiln {
  #module;

  constructor(module) {
    this.#module = module;
  }

  /**
   * Loads a graph from the text of a .kiln file; `name` stands for the file in errors. With
   * `strict`, a node or edge that cannot be read fails the load instead of being left out.
   */
  loadGraph(text, { name = 'graph.kiln', strict = false } = {}) {
    const m = this.#module;
    return new Graph(m, checked(m, m.loadGraph(String(text), String(name), Boolean(strict))));
  }

  /**
   * Loads a graph file of the engine's file system (see `writeFile`); its nodes then load their
   * pictures from the Resources folder beside it, as natively.
   */
  loadGraphFile(path, { strict = false } = {}) {
    const m = this.#module;
    return new Graph(m, checked(m, m.loadGraphFile(String(path), Boolean(strict))));
  }

  /** Every node kind with its slots and parameters, as `kiln nodes --json` describes them. */
  kinds() {
    return JSON.parse(checked(this.#module, this.#module.kinds()));
  }

  /** The small graph that shows what a kind does (its documentation picture), as .kiln text. */
  kindExample(kind, { size = 64, highPrecision = false } = {}) {
    return checked(this.#module, this.#module.kindExample(String(kind), size | 0, Boolean(highPrecision)));
  }

  /** Writes a file into the engine's file system (making its folders), for graphs that load it. */
  writeFile(path, data) {
    const FS = this.#module.FS;
    fileSystem('write', path, () => {
      const folder = path.substring(0, path.lastIndexOf('/'));
      if (folder) FS.mkdirTree(folder);
      FS.writeFile(path, data);
    });
  }

  /** Reads a file of the engine's file system (what `Graph.save` wrote). */
  readFile(path) {
    return fileSystem('read', path, () => this.#module.FS.readFile(path));
  }

  /** Decodes an image file of the engine's file system (PNG, JPEG, TGA) as RGBA bytes, top row first. */
  readImage(path) {
    const { width, height, data } = checked(this.#module, this.#module.readImage(String(path), false));
    return new ImageData(data, width, height);
  }

  /** As `readImage`, as RGBA floats (16-bit PNG samples keep their precision). */
  readImageFloat(path) {
    return checked(this.#module, this.#module.readImage(String(path), true));
  }

  /** GL_RENDERER and GL_VERSION of the WebGL2 context. */
  renderer() {
    return checked(this.#module, this.#module.renderer());
  }

  /** Waits until the GPU has drawn everything asked of it so far (executing only issues the draws). */
  finish() {
    checked(this.#module, this.#module.finish());
  }
}

export class Graph {
  #module;
  #native;

  constructor(module, native) {
    this.#module = module;
    this.#native = native;
  }

  /** Calls the engine's graph, throwing its failure. */
  #call(method, ...args) {
    if (!this.#native) throw failure('The graph was deleted.');
    return checked(this.#module, this.#native[method](...args));
  }

  /** Frees the graph and its textures. Calls after it throw. */
  delete() {
    this.#native?.delete();
    this.#native = null;
  }

  dispose() {
    this.delete();
  }

  /** What the load left out, one line each. */
  problems() {
    return JSON.parse(this.#call('problems'));
  }

  /** What the load took otherwise than stored, one sentence each. */
  warnings() {
    return JSON.parse(this.#call('warnings'));
  }

  /** The graph as .kiln text. */
  store() {
    return this.#call('store');
  }

  get resolution() {
    const [width, height] = this.#call('resolution');
    return { width, height };
  }

  setResolution(width, height) {
    this.#call('setResolution', width | 0, height | 0);
  }

  get highPrecision() {
    return this.#call('highPrecision');
  }

  set highPrecision(value) {
    this.#call('setHighPrecision', Boolean(value));
  }

  /**
   * The parameters the graph exposes (named as exposed), then every node's (named
   * `TARGET.PARAMETER`, TARGET the node's GUID): `id` is the name `set` takes.
   */
  parameters() {
    const { exposed, nodes } = JSON.parse(this.#call('parameters'));
    const list = exposed.map((parameter) => ({ ...parameter, target: null, node: null, id: parameter.name }));
    for (const node of nodes) {
      const { parameters, ...about } = node;
      for (const parameter of parameters) list.push({ ...parameter, target: node.guid, node: about, id: `${node.guid}.${parameter.name}` });
    }
    return list;
  }

  /**
   * Sets a parameter: "NAME", one the graph exposes, or "TARGET.PARAMETER", TARGET a node's GUID (or
   * its first 4+ characters), its kind or title when only one node has it, or an Output node's id.
   * `value` in the stored form
   * (numbers, [r, g, b, a], strings for enumerations as the file has them).
   */
  set(name, value) {
    this.#call('setParameter', String(name), JSON.stringify(value) ?? "null");
  }

  /** The Output nodes' ids, in the graph's order. */
  outputs() {
    return JSON.parse(this.#call('outputs'));
  }

  /** Runs the given outputs (all when none are given) and every node upstream of them. */
  execute(outputs = []) {
    this.#call('execute', JSON.stringify(outputs));
  }

  /** The output as executed, 8 bits a sample, as ImageData (rows from the top, as a canvas holds them). */
  imageData(output) {
    const { width, height, data } = this.#call('read', String(output), false);
    return new ImageData(data, width, height);
  }

  /** The output as executed, RGBA floats, rows from the top. */
  floatPixels(output) {
    return this.#call('read', String(output), true);
  }

  /** Draws the output into a canvas, resizing it to the output's size. */
  drawTo(canvas, output) {
    const image = this.imageData(output);
    canvas.width = image.width;
    canvas.height = image.height;
    canvas.getContext('2d').putImageData(image, 0, 0);
  }

  /** The output as a PNG file (8 bits; gray for a Gray output), as `kiln render` writes it. */
  pngBlob(output) {
    return new Blob([this.#call('png', String(output))], { type: 'image/png' });
  }

  /**
   * Gives a picture (ImageData, or anything with width, height and RGBA bytes from the top row)
   * to the Load Texture nodes `name` stands for: a node as `set` names it, or the end of the path
   * they load ("photo" for "Resources/Textures/photo"). Returns how many nodes it feeds.
   */
  supplyImage(name, image) {
    return this.#call('supplyImage', String(name), image.width | 0, image.height | 0, image.data);
  }

  /**
   * Writes the outputs into a folder of the engine's file system as `kiln render` does (format png,
   * jpg or tga); returns the files written.
   */
  save(folder, outputs = [], options = {}) {
    return JSON.parse(this.#call('save', String(folder), JSON.stringify(outputs), JSON.stringify(options)));
  }
}

// `using graph = kiln.loadGraph(...)` where the language has it.
if (Symbol.dispose) Graph.prototype[Symbol.dispose] = Graph.prototype.delete;
