// How the page's calls of the editor's API travel: over HTTP to kiln serve, or to the engine built
// into the page (WebAssembly), which answers the same calls with the same code. The graph
// operations (api.ts) are written once over this.

/// One call as the editor's API takes it.
export interface Call {
  method: "GET" | "POST";
  /// "/api/graph/edit"
  path: string;
  query: Record<string, string>;
  body?: string;
}

/// What the API answered: JSON, a PNG or float values, with the answer's own headers.
export interface Answer {
  status: number;
  contentType: string;
  headers: Record<string, string>;
  body: Uint8Array<ArrayBuffer>;
}

/// What a tab on a graph hears from elsewhere: another tab's edit, another program's change.
export interface GraphEvent {
  type: string;
  client?: string;
  to?: string;
}

/// The files of the engine in the tab: the graphs and images the page opened, by their names in the
/// editor's folder ("rock.kiln", "Resources/bark.png").
export interface TabFiles {
  write(name: string, data: Uint8Array): void;
  read(name: string): Uint8Array<ArrayBuffer>;
}

export interface Transport {
  /// "server" for kiln serve, "tab" for the engine in the page.
  readonly mode: "server" | "tab";
  send(call: Call): Promise<Answer>;
  /// Hears of the graph's events until the returned function is called.
  listen(graph: string, onEvent: (event: GraphEvent) => void): () => void;
  /// An address an <img> can show the picture `call` answers at once, or none when the picture
  /// must be fetched with `send` first.
  directUrl(call: Call): string | null;
  /// The files behind the editor, where the page holds them itself (the engine in the tab).
  readonly files?: TabFiles;
}

export function queryText(query: Record<string, string>): string {
  return new URLSearchParams(query).toString();
}
