// The window shell's page-side interface: one call function over the shell's message handler.
// Loaded on demand, only once the shell's global has been seen.

interface ShellGlobal {
  readonly key: string;
}

interface ShellReply {
  ok: boolean;
  value?: unknown;
  error?: string;
}

interface MessageHandler {
  postMessage(message: string): Promise<unknown>;
}

declare global {
  interface Window {
    __QUELLMARK_SHELL__?: ShellGlobal;
    webkit?: { messageHandlers: Record<string, MessageHandler | undefined> };
  }
}

// Calls a native command. Resolves with the parsed reply; rejects with the error text itself. Never
// throws: a message that cannot be sent rejects with that error, so every caller holds a promise.
export function invoke(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
  const shell = window.__QUELLMARK_SHELL__;
  const handler = window.webkit?.messageHandlers.quellmark;
  if (!shell || !handler) return Promise.reject("the window shell is not available");
  let sent: Promise<unknown>;
  try {
    // Sent as JSON text: a value that cannot be cloned would never reach the shell. The shell's own
    // promise is taken as it is: wrapping it would cost every call a promise and a job more.
    sent = Promise.resolve(handler.postMessage(JSON.stringify({ key: shell.key, cmd, args })));
  } catch (error) {
    return Promise.reject(error);
  }
  // The shell hands every reply over as the message of an Error: a text needs no script value on
  // its side. Any other rejection is WebKit's own and goes on as it is; a call that WebKit settles
  // without a reply (`undefined`) is read as a reply and so rejects.
  return sent.then(
    (text) => settle(JSON.parse(String(text)) as ShellReply),
    (reason: unknown) => {
      const reply = reason instanceof Error ? replyIn(reason.message) : undefined;
      if (!reply) throw reason;
      return settle(reply);
    },
  );
}

function settle(reply: ShellReply): unknown {
  if (reply.ok) return reply.value;
  throw reply.error ?? "";
}

// The shell's reply envelope carried by `text`, if it is one.
function replyIn(text: string): ShellReply | undefined {
  if (!text.startsWith("{")) return undefined;
  try {
    const reply = JSON.parse(text) as ShellReply | null;
    return typeof reply === "object" && reply !== null && typeof reply.ok === "boolean" ? reply : undefined;
  } catch {
    return undefined;
  }
}
