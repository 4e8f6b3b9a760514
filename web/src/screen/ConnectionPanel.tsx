// The connection panel: engine address, demo token, session, user, Riot ID and the friend invite.
import type { Settings } from "../lib/settings";
import type { SetSetting } from "../hooks/useSettings";

export interface ConnectionPanelProps {
  settings: Pick<Settings, "engineUrl" | "demoToken" | "sessionId" | "userId" | "riotId">;
  setSetting: SetSetting;
  riotStatus: string;
  onCopyInvite: () => void;
}

type TextKey = "engineUrl" | "demoToken" | "sessionId" | "userId" | "riotId";

export function ConnectionPanel({ settings, setSetting, riotStatus, onCopyInvite }: ConnectionPanelProps) {
  const edit = (key: TextKey) => (event: { target: { value: string } }) => setSetting(key, event.target.value);
  const canInvite = settings.demoToken.trim() !== "" && settings.sessionId.trim() !== "";
  return (
    <div className="form-section side-panel">
      <div className="section-heading compact">
        <h2>Connection</h2>
      </div>
      <label>
        Coach Engine URL
        <input value={settings.engineUrl} onChange={edit("engineUrl")} />
      </label>
      <label>
        Demo Token
        <input
          type="password"
          autoComplete="off"
          placeholder="Required for sample/live requests"
          value={settings.demoToken}
          onChange={edit("demoToken")}
        />
      </label>
      <div className="two-col">
        <label>
          Session ID
          <input value={settings.sessionId} onChange={edit("sessionId")} />
        </label>
        <label>
          User ID
          <input value={settings.userId} onChange={edit("userId")} />
        </label>
      </div>
      <label>
        Riot ID
        <input placeholder="GameName#TAG, e.g. Morrowfen#NA1" value={settings.riotId} onChange={edit("riotId")} />
        <small>Backend adds rank/mastery context. API key stays server-side. Status: {riotStatus}</small>
      </label>
      <section className="invite-panel inline" aria-label="friend invite">
        <div>
          <strong>Invite friend</strong>
          <p>Copies token/session into a link.</p>
        </div>
        <button type="button" disabled={!canInvite} onClick={onCopyInvite}>
          Copy invite
        </button>
      </section>
    </div>
  );
}
