import { useMemo, useState } from "react";
import type { NodeKind } from "./api";

interface Props {
  kinds: NodeKind[];
  at: { x: number; y: number };
  onPick: (kind: NodeKind) => void;
  onClose: () => void;
}

/// The kinds by the folders of their creation-menu paths ("Noise/Perlin Noise"), with a search.
export function CreationMenu({ kinds, at, onPick, onClose }: Props) {
  const [open, setOpen] = useState<string | null>(null);
  const [search, setSearch] = useState("");
  const folders = useMemo(() => {
    const byFolder = new Map<string, { label: string; kind: NodeKind }[]>();
    for (const kind of kinds) {
      const parts = (kind.creationMenu || kind.title).split("/");
      const folder = parts.length > 1 ? parts.slice(0, -1).join(" / ") : "Other";
      const label = parts[parts.length - 1];
      if (!byFolder.has(folder)) byFolder.set(folder, []);
      byFolder.get(folder)!.push({ label, kind });
    }
    return [...byFolder.entries()];
  }, [kinds]);
  const found = search
    ? kinds.filter((k) => `${k.creationMenu} ${k.title}`.toLowerCase().includes(search.toLowerCase()))
    : null;
  const item = (label: string, kind: NodeKind) => (
    <button key={kind.typeName} role="menuitem" className="menu-item" onClick={() => onPick(kind)}>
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
          if (e.key === "Enter" && found?.length) onPick(found[0]);
        }}
      />
      {found
        ? found.map((k) => item(k.creationMenu || k.title, k))
        : folders.map(([folder, items]) => (
            <div key={folder} className="menu-folder">
              <button
                className={`menu-folder-name ${open === folder ? "open" : ""}`}
                aria-expanded={open === folder}
                onClick={() => setOpen(open === folder ? null : folder)}
              >
                {folder}
              </button>
              {open === folder && <div className="menu-items">{items.map((i) => item(i.label, i.kind))}</div>}
            </div>
          ))}
    </div>
  );
}
