// One text for a failure: the error's message when it has one, else the rejection value itself.

export function errorText(error: unknown): string {
  if (typeof error === "object" && error !== null && "message" in error) {
    const { message } = error as { message: unknown };
    if (message !== undefined && message !== null && message !== "") return String(message);
  }
  return String(error);
}
