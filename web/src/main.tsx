// The page's script: mounts the one screen into the entry document's root element, once.
import { createRoot } from "react-dom/client";
import { CommandCenter } from "./screen/CommandCenter";
import "./style.css";

createRoot(document.getElementById("root")!).render(<CommandCenter />);
