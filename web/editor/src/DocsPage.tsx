// A node kind's page of the node reference (docs/nodes, as `kiln docs` writes it), shown over the
// editor. The pages use a small part of Markdown (headings, paragraphs, tables, pictures, code), so
// that part is read here and made into elements: no page text is ever taken as HTML.
import { useEffect, useState, type ReactNode } from "react";
import { docsUrl, type NodeKind } from "./api";

/// "docs/nodes/Blend.md" -> "Blend.md".
const pageName = (kind: NodeKind) => kind.documentation.split("/").pop() ?? "";

// Pictures, code spans and the rest of a line, in order.
function inline(text: string, key: string): ReactNode[] {
  const parts: ReactNode[] = [];
  const pattern = /!\[([^\]]*)\]\(([^)\s]+)\)|`([^`]*)`|\[([^\]]*)\]\([^)]*\)/g;
  let last = 0;
  for (const m of text.matchAll(pattern)) {
    if (m.index! > last) parts.push(text.slice(last, m.index));
    const k = `${key}-${m.index}`;
    if (m[2] !== undefined) parts.push(<img key={k} alt={m[1]} src={docsUrl(m[2])} />);
    else if (m[3] !== undefined) parts.push(<code key={k}>{m[3]}</code>);
    else parts.push(m[4]);
    last = m.index! + m[0].length;
  }
  if (last < text.length) parts.push(text.slice(last));
  return parts;
}

// A table row's cells; "\|" is a bar inside a cell.
const cells = (row: string) =>
  row
    .trim()
    .replace(/^\||\|$/g, "")
    .split(/(?<!\\)\|/)
    .map((c) => c.trim().replaceAll("\\|", "|"));

function render(markdown: string): ReactNode[] {
  const blocks = markdown.split(/\n{2,}/);
  return blocks.map((block, b) => {
    const key = `b${b}`;
    const lines = block.split("\n").filter((l) => l.trim());
    if (!lines.length) return null;
    const heading = /^(#{1,3}) (.*)$/.exec(lines[0]);
    if (heading) {
      const Tag = `h${heading[1].length + 1}` as "h2" | "h3" | "h4";
      return <Tag key={key}>{inline(heading[2], key)}</Tag>;
    }
    if (lines.every((l) => l.trim().startsWith("|")) && lines.length >= 2) {
      const [head, , ...rows] = lines;
      return (
        <table key={key}>
          <thead>
            <tr>{cells(head).map((c, i) => <th key={i}>{inline(c, `${key}h${i}`)}</th>)}</tr>
          </thead>
          <tbody>
            {rows.map((row, r) => (
              <tr key={r}>{cells(row).map((c, i) => <td key={i}>{inline(c, `${key}r${r}c${i}`)}</td>)}</tr>
            ))}
          </tbody>
        </table>
      );
    }
    return <p key={key}>{inline(lines.join(" "), key)}</p>;
  });
}

interface Props {
  kind: NodeKind;
  onClose: () => void;
}

export default function DocsPage({ kind, onClose }: Props) {
  const [page, setPage] = useState<{ text?: string; error?: string }>({});
  useEffect(() => {
    let current = true;
    fetch(docsUrl(pageName(kind)))
      .then(async (r) => (r.ok ? { text: await r.text() } : { error: (await r.json().catch(() => ({}))).error ?? `HTTP ${r.status}` }))
      .catch((e: Error) => ({ error: e.message }))
      .then((p) => current && setPage(p));
    return () => {
      current = false;
    };
  }, [kind]);
  return (
    <div className="docs-page" role="dialog" aria-label={`${kind.title} reference`} onMouseDown={(e) => e.stopPropagation()}>
      <button className="docs-close" aria-label="Close the reference" onClick={onClose}>
        ×
      </button>
      {page.text !== undefined && <article>{render(page.text)}</article>}
      {page.error && <p role="alert">{page.error}</p>}
      {page.text === undefined && !page.error && <p className="muted">Loading…</p>}
    </div>
  );
}
