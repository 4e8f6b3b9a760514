// A stand-in for the window shell whose replies a test scripts and changes while the page runs: the
// same global and message handler the desktop window injects. Every posted message is recorded with
// the page's clock.

// Runs in the page before its script. `replies` maps a command to {ok, value} or {ok: false, error},
// optionally with delayMs; a list of replies is answered in order, its last one from then on.
export function scriptedShell({ replies }) {
  Object.defineProperty(window, "__QUELLMARK_SHELL__", { value: Object.freeze({ key: "run-key" }) });
  const table = { ...replies };
  window.__shell = {
    posted: [],
    set(cmd, reply) {
      table[cmd] = reply;
    },
  };
  const next = (cmd) => {
    const entry = table[cmd];
    if (!Array.isArray(entry)) return entry;
    return entry.length > 1 ? entry.shift() : entry[0];
  };
  const handler = {
    postMessage(text) {
      const message = JSON.parse(text);
      window.__shell.posted.push({ ...message, at: Date.now() });
      const reply = next(message.cmd) ?? { ok: false, error: `unknown command ${message.cmd}` };
      // The reply envelope as the message of an Error, as the window's shell hands it over.
      const answer = new Error(JSON.stringify({ ok: reply.ok, value: reply.value, error: reply.error }));
      // Answered in a later task, as the window's shell does; through a message channel rather than
      // a timer, so that a test that holds the page's clock still gets its answers.
      if (reply.delayMs) return new Promise((_, done) => setTimeout(() => done(answer), reply.delayMs));
      return new Promise((_, done) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => done(answer);
        channel.port2.postMessage(null);
      });
    },
  };
  Object.defineProperty(window, "webkit", { value: { messageHandlers: { quellmark: handler } } });
}

// The desktop's start-up replies when speech plays no part in a test.
export const QUIET_START = {
  get_desktop_status: { ok: true, value: { ok: true, platform: "windows", speech: { available: true, mode: "webview", message: "" } } },
  get_demo_token: { ok: true, value: "" },
};

// Changes the reply to one command while the page runs.
export const setReply = (page, cmd, reply) => page.evaluate(([name, value]) => window.__shell.set(name, value), [cmd, reply]);

// The messages posted for one command (or all), each with its page-clock time `at`.
export const posted = async (page, cmd) =>
  (await page.evaluate(() => window.__shell.posted)).filter((message) => cmd === undefined || message.cmd === cmd);
