// Calls answered by the engine built into the page: the same C++ that answers kiln serve's calls
// (KEditorApi), compiled to WebAssembly with a WebGL2 device. The graphs live in the module's file
// system while the page is open; opening and saving go through the browser's file pickers and
// downloads (files.ts). One tab, so no other tab's events: `listen` hears nothing.
import type { Answer, Call, Transport } from "./transport";


/// The editor's part of the web module (apps/kiln/serve/web/KEditorWeb.cpp).
export interface EditorModule {
  editorCall(method: string, path: string, query: string, body: string, client: string): {
    status: number;
    contentType: string;
    headers: string;
    body: Uint8Array<ArrayBuffer>;
  };
  FS: {
    writeFile(path: string, data: Uint8Array | string): void;
    readFile(path: string): Uint8Array<ArrayBuffer>;
    mkdirTree(path: string): void;
  };
}

/// The folder of the module's file system the editor's graphs are in.
export const kTabFolder = "/graphs";

export function tabTransport(module: EditorModule, clientId: string): Transport {
  // One call at a time, and never inside another's callback: the module is single-threaded.
  let queue: Promise<unknown> = Promise.resolve();
  return {
    mode: "tab",
    send(call: Call): Promise<Answer> {
      const run = queue.then(() => {
        const answer = module.editorCall(call.method, call.path, JSON.stringify(call.query), call.body ?? "", clientId);
        const headers: Record<string, string> = {};
        for (const [name, value] of Object.entries(JSON.parse(answer.headers) as Record<string, string>))
          headers[name.toLowerCase()] = value;
        return { status: answer.status, contentType: answer.contentType, headers, body: answer.body };
      });
      queue = run.catch(() => {});
      return run;
    },
    listen: () => () => {},
    directUrl: () => null,
    files: {
      write(name: string, data: Uint8Array) {
        const path = `${kTabFolder}/${name}`;
        module.FS.mkdirTree(path.slice(0, path.lastIndexOf("/")));
        module.FS.writeFile(path, data);
      },
      read: (name: string) => module.FS.readFile(`${kTabFolder}/${name}`).slice(),
    },
  };
}
