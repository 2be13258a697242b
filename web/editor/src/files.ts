// Opening and saving when the engine runs in the tab: files picked in the browser are copied into
// the engine's folder, and a saved graph is handed back as a download.
import { transport } from "./api";

// What the web build decodes; its engine has no OpenEXR or WebP.
const kImageExtensions = /\.(png|jpe?g|tga)$/i;

/// Whether the editor's files are the page's own (the engine in the tab).
export const filesInTab = () => transport().files !== undefined;

/// A picked file's name in the editor's folder: its path below the picked folder, or its own name,
/// each part plain (no "..", no hidden names).
function nameInFolder(file: File): string {
  const parts = (file.webkitRelativePath || file.name).split(/[\\/]/).filter((p) => p !== "");
  if (file.webkitRelativePath) parts.shift();
  return parts.map((p) => p.replace(/^\.+/, "_")).join("/");
}

/// Copies picked files into the editor's folder. From a picked folder, graphs and images keep their
/// paths below it, so that Load Texture nodes find their images under Resources/ as with kiln serve;
/// single images go to Resources/. Other files of a folder are left out. Returns the graphs' names.
export async function openFiles(files: FileList | File[]): Promise<string[]> {
  const tab = transport().files;
  if (!tab) throw new Error("Files are opened from kiln serve's folder.");
  const graphs: string[] = [];
  for (const file of Array.from(files)) {
    const name = nameInFolder(file);
    const inFolder = file.webkitRelativePath !== "";
    const isGraph = name.endsWith(".kiln");
    if (!isGraph && !kImageExtensions.test(name)) {
      if (inFolder) continue;
      throw new Error(`'${file.name}' is neither a .kiln graph nor a PNG, JPEG or TGA image.`);
    }
    // As kiln serve lists a folder: hidden folders and node_modules are not the user's graphs.
    if (inFolder && file.webkitRelativePath.split("/").some((p) => p.startsWith(".") || p === "node_modules")) continue;
    tab.write(isGraph || inFolder ? name : `Resources/${name}`, new Uint8Array(await file.arrayBuffer()));
    if (isGraph) graphs.push(name);
  }
  return graphs;
}

/// Offers the graph's file, as last saved, as a download.
export function downloadGraph(graph: string): void {
  const tab = transport().files;
  if (!tab) return;
  const url = URL.createObjectURL(new Blob([tab.read(graph)], { type: "application/json" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = graph.slice(graph.lastIndexOf("/") + 1);
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

/// What a static site puts beside the page to open at once (web/demo/graphs.json): graphs fetched
/// from its graphs/ folder into the engine's folder, the one to show first and its node to select.
export async function openBundledGraphs(): Promise<{ open?: string; node?: string } | null> {
  const tab = transport().files;
  if (!tab) return null;
  const listing = await fetch(new URL("graphs.json", location.href)).catch(() => null);
  if (!listing?.ok) return null;
  // A server that answers every address with its page has no such list either.
  const bundle = (await listing.json().catch(() => null)) as { files?: unknown; open?: string; node?: string } | null;
  if (!bundle) return null;
  if (!Array.isArray(bundle.files) || !bundle.files.every((f) => typeof f === "string" && !f.includes("..")))
    throw new Error("graphs.json beside the page does not list its graphs as plain names under \"files\".");
  for (const name of bundle.files as string[]) {
    const file = await fetch(new URL(`graphs/${name}`, location.href));
    if (!file.ok) throw new Error(`The page's graph '${name}' could not be fetched (HTTP ${file.status}).`);
    tab.write(name, new Uint8Array(await file.arrayBuffer()));
  }
  return bundle;
}
