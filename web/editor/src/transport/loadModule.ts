// Loads the web build of the engine (kiln.js and kiln.wasm, beside the page in the static folder).
import type { EditorModule } from "./tabTransport";

export async function loadEditorModule(): Promise<EditorModule> {
  const beside = (file: string) => new URL(file, location.href).href;
  let factory: (settings: object) => Promise<EditorModule>;
  try {
    factory = (await import(/* @vite-ignore */ beside("kiln.js"))).default;
  } catch {
    throw new Error("No kiln serve answers here, and the engine for the tab (kiln.js) is not beside the page.");
  }
  // The engine draws into a canvas of its own that the page never shows: pictures leave it as PNG.
  return factory({ locateFile: beside, canvas: document.createElement("canvas") });
}
