// The editor's keys: one table that the key handler reads and the "?" overlay lists, so that the
// two cannot disagree.

export type Command =
  | "search"
  | "frameSelection"
  | "frameAll"
  | "selectAll"
  | "duplicate"
  | "duplicateWithInputs"
  | "undo"
  | "redo"
  | "save"
  | "copy"
  | "paste"
  | "delete"
  | "newFrame"
  | "mute"
  | "help"
  | "close";

interface Binding {
  /// As the overlay shows it.
  keys: string;
  what: string;
  command: Command;
  matches: (e: KeyboardEvent) => boolean;
  /// Also taken while a text field has focus: the field has no use of its own for the key.
  inFields?: boolean;
}

const mod = (e: KeyboardEvent) => e.ctrlKey || e.metaKey;
const plain = (e: KeyboardEvent) => !mod(e) && !e.altKey;
const key = (e: KeyboardEvent) => e.key.toLowerCase();

export const kBindings: Binding[] = [
  { keys: "Tab / Space / Shift+A", what: "Add a node at the pointer", command: "search",
    matches: (e) => plain(e) && (e.key === "Tab" || e.key === " " || (e.shiftKey && key(e) === "a")) },
  { keys: "F", what: "Frame the selection", command: "frameSelection", matches: (e) => plain(e) && !e.shiftKey && key(e) === "f" },
  { keys: "Home", what: "Frame the whole graph", command: "frameAll", matches: (e) => plain(e) && e.key === "Home" },
  { keys: "Ctrl+A", what: "Select all nodes", command: "selectAll", matches: (e) => mod(e) && !e.shiftKey && key(e) === "a" },
  { keys: "Ctrl+D", what: "Duplicate the selection with the links between its nodes", command: "duplicate",
    matches: (e) => mod(e) && !e.shiftKey && key(e) === "d", inFields: true },
  { keys: "Ctrl+Shift+D", what: "Duplicate the selection keeping its input links", command: "duplicateWithInputs",
    matches: (e) => mod(e) && e.shiftKey && key(e) === "d", inFields: true },
  { keys: "Ctrl+C / Ctrl+V", what: "Copy and paste the selection", command: "copy", matches: (e) => mod(e) && key(e) === "c" },
  { keys: "", what: "", command: "paste", matches: (e) => mod(e) && key(e) === "v" },
  { keys: "Ctrl+Z", what: "Undo", command: "undo", matches: (e) => mod(e) && !e.shiftKey && key(e) === "z", inFields: true },
  { keys: "Ctrl+Shift+Z / Ctrl+Y", what: "Redo", command: "redo",
    matches: (e) => mod(e) && (key(e) === "y" || (e.shiftKey && key(e) === "z")), inFields: true },
  { keys: "Ctrl+S", what: "Save", command: "save", matches: (e) => mod(e) && key(e) === "s", inFields: true },
  { keys: "Delete / Backspace", what: "Delete the selection", command: "delete",
    matches: (e) => plain(e) && (e.key === "Delete" || e.key === "Backspace") },
  { keys: "Ctrl+G", what: "Put the selection in a new frame", command: "newFrame", matches: (e) => mod(e) && key(e) === "g", inFields: true },
  { keys: "M", what: "Mute or unmute the selection: a muted node hands its first input on", command: "mute",
    matches: (e) => plain(e) && !e.shiftKey && key(e) === "m" },
  { keys: "?", what: "Show or hide this list", command: "help", matches: (e) => !mod(e) && e.key === "?" },
  { keys: "Escape", what: "Close a menu or this list", command: "close", matches: (e) => e.key === "Escape", inFields: true },
];

/// True when the key goes to a text field that has focus rather than to the editor.
export const isTypingIn = (target: EventTarget | null) =>
  target instanceof HTMLElement && (target.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName));

/// The command of a key press, or null when the editor leaves the key alone.
export function commandOf(e: KeyboardEvent): Command | null {
  const inField = isTypingIn(e.target);
  const binding = kBindings.find((b) => b.matches(e));
  if (!binding || (inField && !binding.inFields)) return null;
  return binding.command;
}
