// The activity log panel and the row with its clear button.

export function ClearLogRow({ empty, onClear }: { empty: boolean; onClear: () => void }) {
  return (
    <div className="buttons slim">
      <button type="button" className="secondary" disabled={empty} onClick={onClear}>
        Clear log
      </button>
    </div>
  );
}

// Lines are shown as text, newest at the top; line breaks inside a message are kept by the style sheet.
export function LogPanel({ lines }: { lines: readonly string[] }) {
  return (
    <section className="log-panel" aria-label="event log">
      <div className="section-heading compact">
        <h2>Activity log</h2>
      </div>
      <div className="log-feed">
        {lines.length > 0 ? lines.map((line, index) => <div key={lines.length - index}>{line}</div>) : <div className="muted">Log is clear.</div>}
      </div>
    </section>
  );
}
