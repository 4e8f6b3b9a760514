// The static product page shown on the product's landing host in place of the command center.
import { DOWNLOAD_URL, WEB_APP_HOST } from "../lib/buildSettings";
import { HeroBackdrop } from "./HeroBand";

export function LandingPage() {
  return (
    <section className="landing" aria-label="Quellmark">
      <HeroBackdrop />
      <div className="landing-copy">
        <p className="eyebrow">League of Legends companion</p>
        <h1>Quellmark</h1>
        <p className="hero-subtitle">
          Ask a coach out loud or in writing while you play. Quellmark reads your champion select or live game on your own PC and
          answers with timings and warnings.
        </p>
        <div className="landing-links">
          <a className="landing-primary" href={DOWNLOAD_URL}>
            Download the desktop app
          </a>
          <a href={`https://${WEB_APP_HOST}/`}>Open the web app</a>
        </div>
      </div>
    </section>
  );
}
