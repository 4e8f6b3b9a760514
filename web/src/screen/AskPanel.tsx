// The ask panel: the question form, the voice and sample buttons, and the engine's rule callouts.
import type { RuleCallout } from "../contract/records";

export interface AskPanelProps {
  listening: boolean;
  question: string;
  onQuestionChange: (text: string) => void;
  onSubmitQuestion?: () => void;
  voiceText: string;
  voiceBlocked: boolean;
  onToggleListening?: () => void;
  onSampleQuestion?: () => void;
  callouts: readonly RuleCallout[];
}

export function AskPanel(props: AskPanelProps) {
  const { listening, question, callouts } = props;
  return (
    <div className="form-section primary-panel">
      <div className="section-heading">
        <div>
          <span className="eyebrow small">Ask</span>
          <h2>Coach request</h2>
        </div>
        <span className={listening ? "status-pill active" : "status-pill"}>{listening ? "Voice live" : "Voice standby"}</span>
      </div>
      <form
        className="coach-question-form"
        onSubmit={(event) => {
          event.preventDefault();
          props.onSubmitQuestion?.();
        }}
      >
        <input
          aria-label="Ask Drovanta a question"
          placeholder="Ask Drovanta a question"
          value={question}
          onChange={(event) => props.onQuestionChange(event.target.value)}
        />
        <button type="submit" disabled={!question.trim()}>
          Send
        </button>
      </form>
      <div className="quick-actions">
        <button type="button" disabled={props.voiceBlocked} onClick={props.onToggleListening}>
          {props.voiceText}
        </button>
        <button type="button" className="secondary" onClick={props.onSampleQuestion}>
          Sample question
        </button>
      </div>
      {callouts.length > 0 ? (
        <div className="callout-list">
          <strong>Latest deterministic callouts</strong>
          {callouts.map((callout, index) => (
            <div key={`${index}:${callout.id}`} className={`callout-item ${callout.priority}`}>
              {callout.text}
            </div>
          ))}
        </div>
      ) : (
        <small>Rule callouts appear here after requests when local state suggests a deterministic warning.</small>
      )}
    </div>
  );
}
