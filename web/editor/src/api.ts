// The editor's graph operations: the calls of the editor's API, whichever way they travel (kiln
// serve, or the engine in the tab: see transport/).
import { loadEditorModule } from "./transport/loadModule";
import { serverTransport } from "./transport/serverTransport";
import { tabTransport } from "./transport/tabTransport";
import type { Answer, Call, Transport } from "./transport/transport";

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };

export interface SlotDescription {
  id: number;
  name: string;
  direction: "input" | "output";
  dataType: "RGBA" | "Gray";
}

export interface EnumMember {
  name: string;
  value: number;
}

export interface ParameterDescription {
  name: string;
  type: string;
  default: Json;
  min?: number;
  max?: number;
  members?: EnumMember[];
  /** What the parameter does, in one line; absent where the kind has none. */
  text?: string;
}

export interface NodeKind {
  typeName: string;
  class: string;
  title: string;
  creationMenu: string;
  icon: string;
  documentation: string;
  slots: SlotDescription[];
  parameters: ParameterDescription[];
}

export interface SlotRef {
  node: string;
  slot: number;
}

/** A parameter the graph exposes, as a panel shows it. */
export interface ExposedParameter {
  name: string;
  label: string;
  group: string;
  text: string;
  value: Json;
  /** The first bound field's description: its type, range and members. */
  parameter: ParameterDescription;
}

export interface GraphNode {
  guid: string;
  type: string;
  title: string;
  position: { x: number; y: number };
  parameters: Record<string, Json>;
  /** The node's own slots, which for a Graph Instance are its inner graph's. */
  slots: SlotDescription[];
  /** A Graph Instance's inner graph: its name beside this graph, its problem and its parameters. */
  instance?: { graph?: string; problem: string; parameters: ExposedParameter[] };
  /** The folder's image a Graph Input is fed for previews; absent while it draws its colour. */
  feed?: string;
  /** A muted node draws nothing and hands its first input on; `muteRefusal` says why it cannot be. */
  muted: boolean;
  muteRefusal: string;
  /** The name the user gave the node, shown in place of its title; empty when none. */
  label: string;
  picture: number;
  ms: number;
}

export interface GraphEdge {
  guid: string;
  from: SlotRef;
  to: SlotRef;
}

export interface GraphState {
  name: string;
  version: number;
  unsaved: boolean;
  baseResolution: { x: number; y: number };
  useHighPrecision: boolean;
  nodes: GraphNode[];
  edges: GraphEdge[];
  exposed: ExposedParameter[];
  error: string | null;
}

export type Operation =
  | { op: "AddNode"; type: string; guid: string; position: { x: number; y: number }; parameters?: Record<string, Json>; muted?: boolean; label?: string }
  | { op: "AddEdge"; guid: string; from: SlotRef; to: SlotRef }
  | { op: "RemoveNodes"; nodes: string[] }
  | { op: "RemoveEdges"; edges: string[] }
  | { op: "MoveNodes"; nodes: string[]; delta: { x: number; y: number } }
  | { op: "SetParameter"; node: string; name: string; value: Json }
  | { op: "SetGraph"; baseResolution?: { x: number; y: number }; useHighPrecision?: boolean }
  | { op: "Expose"; node: string; field: string; name: string }
  | { op: "Unexpose"; node: string; field: string; name: string }
  | { op: "SetExposed"; name: string; value: Json }
  | { op: "SetInstanceValue"; node: string; name: string; value: Json }
  | { op: "SetMuted"; nodes: string[]; muted: boolean }
  | { op: "SetLabel"; node: string; label: string };

export interface EditResult {
  state: GraphState;
  executed: string[];
}

export interface Info {
  product: string;
  folder: string;
  preview: boolean;
  maxThumbnailSize: number;
}

export interface Timings {
  totalMs: number;
  nodes: { guid: string; ms: number; resolution: { x: number; y: number }; format: number }[];
}

export class ApiError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

/// A version 4 GUID in the lower-case hyphenated form the engine stores.
export function newGuid(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

const pageParams = new URLSearchParams(location.search);
const token = pageParams.get("token") ?? sessionStorage.getItem("kiln-token") ?? "";
sessionStorage.setItem("kiln-token", token);
export const clientId = newGuid();

let current: Transport | null = null;

/// How this page's calls travel; set once by `connect`.
export function transport(): Transport {
  if (!current) throw new Error("The editor is not connected yet.");
  return current;
}

/// Picks how the page talks to the engine. kiln serve answers every call under /api/ with JSON, a
/// refusal too; a static file server answers with a page or nothing, and the page then runs the
/// engine in the tab.
export async function connect(): Promise<Transport> {
  const server = serverTransport(token, clientId);
  const probe = await server.send({ method: "GET", path: "/api/info", query: {} }).catch(() => null);
  const servedByKiln = probe !== null && probe.contentType.startsWith("application/json") && isKilnAnswer(probe.body);
  current = servedByKiln ? server : tabTransport(await loadEditorModule(), clientId);
  return current;
}

/// kiln serve's info, or its JSON refusal; another site's JSON at the same address is neither.
function isKilnAnswer(bytes: Uint8Array): boolean {
  try {
    const json = JSON.parse(new TextDecoder().decode(bytes));
    return typeof json?.product === "string" || (typeof json?.error === "string" && typeof json?.status === "number");
  } catch {
    return false;
  }
}

/// `call`'s answer; a refusal throws `ApiError` with the API's own message.
export async function send(call: Call): Promise<Answer> {
  const answer = await transport().send(call);
  if (answer.status < 200 || answer.status >= 300) {
    let message = `HTTP ${answer.status}`;
    try {
      message = JSON.parse(new TextDecoder().decode(answer.body)).error ?? message;
    } catch {}
    throw new ApiError(answer.status, message);
  }
  return answer;
}

async function call<T>(method: "GET" | "POST", path: string, query: Record<string, string> = {}, body?: unknown): Promise<T> {
  const answer = await send({ method, path, query, body: body === undefined ? undefined : JSON.stringify(body) });
  return JSON.parse(new TextDecoder().decode(answer.body)) as T;
}

const q = (graph: string) => ({ graph });

export const api = {
  info: () => call<Info>("GET", "/api/info"),
  kinds: () => call<NodeKind[]>("GET", "/api/kinds"),
  graphs: () => call<{ graphs: string[] }>("GET", "/api/graphs"),
  create: (name?: string) => call<GraphState>("POST", "/api/graphs", {}, name ? { name } : {}),
  load: (graph: string) => call<GraphState>("GET", "/api/graph", q(graph)),
  edit: (graph: string, operations: Operation[]) => call<EditResult>("POST", "/api/graph/edit", q(graph), { operations }),
  save: (graph: string, overwrite = false) =>
    call<GraphState>("POST", "/api/graph/save", overwrite ? { graph, overwrite: "1" } : q(graph)),
  rename: (graph: string, to: string) => call<GraphState>("POST", "/api/graph/rename", q(graph), { to }),
  images: () => call<{ images: string[] }>("GET", "/api/images"),
  feed: (graph: string, node: string, image: string | null) =>
    call<EditResult>("POST", "/api/graph/feed", q(graph), { node, image }),
  timings: (graph: string) => call<Timings>("GET", "/api/graph/timings", q(graph)),
};

/// A name the user typed as a graph's file name: ".kiln" added when it lacks it.
export const graphFileName = (typed: string) => {
  const name = typed.trim();
  return name.endsWith(".kiln") ? name : `${name}.kiln`;
};

/// A node's output values as the 2D view reads them: float RGBA, rows top first.
export interface Values {
  width: number;
  height: number;
  rgba: Float32Array;
}

export async function fetchValues(graph: string, node: string, picture: number): Promise<Values> {
  const answer = await send({ method: "GET", path: "/api/graph/values", query: { graph, node, v: String(picture) } });
  const body = answer.body;
  return {
    width: Number(answer.headers["x-kiln-width"]),
    height: Number(answer.headers["x-kiln-height"]),
    rgba: new Float32Array(body.buffer.slice(body.byteOffset, body.byteOffset + body.byteLength)),
  };
}

/// A node's thumbnail; the picture version makes a new address whenever the node has drawn anew.
export function thumbnail(graph: string, node: string, picture: number, size: number): Call {
  return { method: "GET", path: "/api/graph/thumbnail", query: { graph, node, size: String(size), v: String(picture) } };
}

export function preview(graph: string, mesh: string, version: number, size: number): Call {
  return { method: "GET", path: "/api/graph/preview", query: { graph, mesh, size: String(size), v: String(version) } };
}

/// A file of the node reference (docs/nodes): "Blend.md", "Blend.png", "samples/Colors.png". kiln
/// serve answers it; a static site ships the reference beside the page.
export function docsUrl(name: string): string {
  const path = name.split("/").map(encodeURIComponent).join("/");
  return transport().mode === "server" ? `/api/docs/${path}?token=${token}` : `docs/nodes/${path}`;
}
