// The wake-word rule: a spoken phrase is a question only when it holds "coach" followed by a separator.

export const WAKE_WORD = "coach";

// Returns the question after the first wake word that starts a word and is followed by separators,
// or undefined when there is none. The wake word goes into the pattern unescaped: it is a constant.
export function extractAfterWakeWord(text: string, wakeWord: string = WAKE_WORD): string | undefined {
  const match = new RegExp(`(?:^|\\b)${wakeWord}[,\\s:;-]+(.+)$`, "i").exec(text.trim());
  const question = match?.[1]?.trim();
  return question ? question : undefined;
}

export interface QuestionOptions {
  bypassWakeWord?: boolean;
  wakeWord?: string;
}

// Returns the question a text carries, or "" when it carries none. Typed questions bypass the wake word.
export function extractQuestion(
  text: string | null | undefined,
  { bypassWakeWord = false, wakeWord = WAKE_WORD }: QuestionOptions = {},
): string {
  const trimmed = (text ?? "").trim();
  if (!trimmed) return "";
  if (bypassWakeWord) return trimmed;
  return extractAfterWakeWord(trimmed, wakeWord) ?? "";
}
