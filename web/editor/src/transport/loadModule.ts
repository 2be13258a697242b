// Loads the web build of the engine with the editor's API (kiln-editor.js and kiln-editor.wasm,
// beside the page in the static folder).
import type { EditorModule } from "./tabTransport";

export async function loadEditorModule(): Promise<EditorModule> {
  const beside = (file: string) => new URL(file, location.href).href;
  let factory: (settings: object) => Promise<EditorModule>;
  try {
    factory = (await import(/* @vite-ignore */ beside("kiln-editor.js"))).default;
  } catch {
    throw new Error("No kiln serve answers here, and the engine for the tab (kiln-editor.js) is not beside the page.");
  }
  // The engine draws into a canvas of its own that the page never shows: pictures leave it as PNG.
  return factory({ locateFile: beside, canvas: document.createElement("canvas") });
}
