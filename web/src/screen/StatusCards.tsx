// The row of four status cards under the hero band.

export interface StatusCardsProps {
  listening: boolean;
  sessionId: string;
  leagueSummary: string;
}

function StatusCard({ rune, label, value }: { rune: string; label: string; value: string }) {
  return (
    <div className="tactical-card">
      <span className="tactical-rune" aria-hidden="true">
        {rune}
      </span>
      <div className="card-content">
        <div className="card-label">{label}</div>
        <div className="card-value">{value}</div>
      </div>
    </div>
  );
}

export function StatusCards({ listening, sessionId, leagueSummary }: StatusCardsProps) {
  return (
    <div className="tactical-hud">
      <StatusCard rune="◇" label="Local Voice" value={listening ? "Listening" : "Standby"} />
      <StatusCard rune="✦" label="Wake Word" value="Coach" />
      <StatusCard rune="⬡" label="Session" value={sessionId} />
      <StatusCard rune="⌁" label="League State" value={leagueSummary} />
    </div>
  );
}
