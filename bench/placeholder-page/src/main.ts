// Placeholder screen: shows the product name and, inside the desktop window, the desktop status.
import "./style.css";

const root = document.getElementById("root")!;
const heading = document.createElement("h1");
heading.textContent = "Quellmark";
const status = document.createElement("p");
status.id = "status";
status.textContent = "browser";
root.append(heading, status);

if (typeof window !== "undefined" && window.__QUELLMARK_SHELL__) {
  import("../../../web/src/shell/core")
    .then(({ invoke }) => invoke("get_desktop_status"))
    .then((reply) => {
      status.textContent = JSON.stringify(reply);
    })
    .catch((error: unknown) => {
      status.textContent = `desktop status unavailable: ${String(error)}`;
    });
}
