import { useMemo, useState } from "react";
import type { NodeKind } from "./api";

/** An entry that is no kind: a graph of the folder, say, placed under its menu path. */
export interface MenuExtra {
  path: string;
  pick: () => void;
}

interface Props {
  kinds: NodeKind[];
  extras?: MenuExtra[];
  at: { x: number; y: number };
  onPick: (kind: NodeKind) => void;
  onClose: () => void;
}

/// The kinds (and extra entries) by the folders of their creation-menu paths ("Noise/Perlin Noise"),
/// with a search.
export function CreationMenu({ kinds, extras = [], at, onPick, onClose }: Props) {
  const [open, setOpen] = useState<string | null>(null);
  const [search, setSearch] = useState("");
  const entries = useMemo(
    () => [
      ...kinds.map((kind) => ({ key: kind.typeName, path: kind.creationMenu || kind.title, search: `${kind.creationMenu} ${kind.title}`, pick: () => onPick(kind) })),
      ...extras.map((e) => ({ key: `extra:${e.path}`, path: e.path, search: e.path, pick: e.pick })),
    ],
    [kinds, extras, onPick],
  );
  const folders = useMemo(() => {
    const byFolder = new Map<string, { label: string; entry: (typeof entries)[number] }[]>();
    for (const entry of entries) {
      const parts = entry.path.split("/");
      const folder = parts.length > 1 ? parts.slice(0, -1).join(" / ") : "Other";
      if (!byFolder.has(folder)) byFolder.set(folder, []);
      byFolder.get(folder)!.push({ label: parts[parts.length - 1], entry });
    }
    return [...byFolder.entries()];
  }, [entries]);
  const found = search ? entries.filter((e) => e.search.toLowerCase().includes(search.toLowerCase())) : null;
  const item = (label: string, entry: (typeof entries)[number]) => (
    <button key={entry.key} role="menuitem" className="menu-item" onClick={entry.pick}>
      {label}
    </button>
  );
  return (
    <div className="creation-menu" role="menu" style={{ left: at.x, top: at.y }} onMouseDown={(e) => e.stopPropagation()}>
      <input
        autoFocus
        placeholder="Search kinds"
        value={search}
        onChange={(e) => setSearch(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Escape") onClose();
          if (e.key === "Enter" && found?.length) found[0].pick();
        }}
      />
      {found
        ? found.map((e) => item(e.path, e))
        : folders.map(([folder, items]) => (
            <div key={folder} className="menu-folder">
              <button
                className={`menu-folder-name ${open === folder ? "open" : ""}`}
                aria-expanded={open === folder}
                onClick={() => setOpen(open === folder ? null : folder)}
              >
                {folder}
              </button>
              {open === folder && <div className="menu-items">{items.map((i) => item(i.label, i.entry))}</div>}
            </div>
          ))}
    </div>
  );
}
