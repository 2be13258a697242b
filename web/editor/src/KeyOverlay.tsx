import { kBindings } from "./keys";

/// The "?" overlay: every key of the editor and what it does.
export function KeyOverlay({ onClose }: { onClose: () => void }) {
  return (
    <div className="key-overlay" role="dialog" aria-label="Keys" onClick={onClose}>
      <table>
        <tbody>
          {kBindings
            .filter((b) => b.keys)
            .map((b) => (
              <tr key={b.command}>
                <th>{b.keys}</th>
                <td>{b.what}</td>
              </tr>
            ))}
        </tbody>
      </table>
    </div>
  );
}
