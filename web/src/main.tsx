// The page's script: mounts the one screen into the entry document's root element, once. In the
// desktop window the shell's bridge and desktop status are awaited first (briefly), so the screen's
// first paint already shows the desktop's texts; in a browser the screen is mounted at once.
import { createRoot } from "react-dom/client";
import { CommandCenter } from "./screen/CommandCenter";
import { readPageEnvironment } from "./shell/pageEnvironment";
import { startShellBeforeFirstRender, type ShellHead } from "./flows/shellStart";
import { runsUnderShell } from "./shell/bridge";
import "./style.css";

const root = createRoot(document.getElementById("root")!);
const environment = readPageEnvironment();
const mount = (shell?: ShellHead) => root.render(<CommandCenter environment={environment} shell={shell} />);

if (runsUnderShell(window)) {
  void startShellBeforeFirstRender({ speechRecognition: environment.speechRecognition }).then(mount);
} else {
  mount();
}
