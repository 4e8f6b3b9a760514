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
  return sent.then((text) => {
    const reply = JSON.parse(String(text)) as ShellReply;
    if (reply.ok) return reply.value;
    throw reply.error ?? "";
  });
}
