// Starting what the whole-program benchmarks (tree_cpu.mjs, memory_soak.mjs) watch: the game
// stand-in and a program in a process group of its own.
import { spawn } from "node:child_process";
import { join } from "node:path";
import { exitOf, sleep } from "../../tests/e2e/harness.mjs";

// The Live Client Data stand-in on 127.0.0.1:2999 (live_client_stand_in), once it listens; `stop`
// ends it and resolves with the number of requests it answered.
export async function startGameStandIn(build) {
  const child = spawn(join(build, "bench/live_client_stand_in"), [], { stdio: ["pipe", "pipe", "inherit"] });
  let text = "";
  child.stdout.on("data", (chunk) => (text += chunk));
  for (let waited = 0; !text.includes("ready"); waited += 20) {
    if (waited > 10000 || child.exitCode !== null || child.signalCode !== null) throw new Error("the Live Client Data stand-in did not start (is port 2999 taken?)");
    await sleep(20);
  }
  return {
    stop: async () => {
      const ended = exitOf(child);  // also one that a signal ended before the stop
      child.stdin.end();
      await ended;
      return Number(text.split("\n")[1]);
    },
  };
}

// A program in a process group of its own; `stop` ends the whole group (SIGTERM, then SIGKILL after
// 3 s) and resolves once the program has ended.
export function launchGroup(binary, env) {
  const child = spawn(binary, [], { env, stdio: "ignore", detached: true });
  return {
    pid: child.pid,
    stop: async () => {
      const ended = exitOf(child);  // also one that a signal ended before the stop
      const signalGroup = (signal) => {
        try {
          process.kill(-child.pid, signal);
        } catch {
          // the whole group has ended already
        }
      };
      signalGroup("SIGTERM");
      const timer = setTimeout(() => signalGroup("SIGKILL"), 3000);
      await ended;
      clearTimeout(timer);
    },
  };
}
