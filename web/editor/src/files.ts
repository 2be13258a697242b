// Opening and saving when the engine runs in the tab: files picked in the browser are copied into
// the engine's folder, and a saved graph is handed back as a download.
import { transport } from "./api";

const kImageExtensions = /\.(png|jpe?g|tga|exr|bmp|gif|webp)$/i;

/// Whether the editor's files are the page's own (the engine in the tab).
export const filesInTab = () => transport().files !== undefined;

/// Name-safe: one plain file name, no folders.
function plainName(name: string): string {
  return name.replace(/[\\/]/g, "_").replace(/^\.+/, "_");
}

/// Copies picked files into the editor's folder: graphs beside each other, images into Resources/,
/// where Load Texture nodes and Graph Input previews find them. Returns the graphs' names.
export async function openFiles(files: FileList | File[]): Promise<string[]> {
  const tab = transport().files;
  if (!tab) throw new Error("Files are opened from kiln serve's folder.");
  const graphs: string[] = [];
  for (const file of Array.from(files)) {
    const name = plainName(file.name);
    const data = new Uint8Array(await file.arrayBuffer());
    if (name.endsWith(".kiln")) {
      tab.write(name, data);
      graphs.push(name);
    } else if (kImageExtensions.test(name)) {
      tab.write(`Resources/${name}`, data);
    } else {
      throw new Error(`'${file.name}' is neither a .kiln graph nor an image.`);
    }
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
  const bundle = (await listing.json()) as { files: string[]; open?: string; node?: string };
  for (const name of bundle.files) {
    const file = await fetch(new URL(`graphs/${name}`, location.href));
    if (!file.ok) throw new Error(`The page's graph '${name}' could not be fetched (HTTP ${file.status}).`);
    tab.write(name, new Uint8Array(await file.arrayBuffer()));
  }
  return bundle;
}
