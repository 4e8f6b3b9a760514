// The hero band across the top of the screen: the artwork, its vignette and the product heading.
import { ARTWORK_URL } from "./artwork";

// The artwork under its vignette, shared with the landing page.
export function HeroBackdrop() {
  return (
    <>
      <img className="hero-art" src={ARTWORK_URL} decoding="async" alt="Dark fantasy tactical rift map artwork" />
      <div className="hero-vignette" />
    </>
  );
}

export function HeroBand() {
  return (
    <section className="hero-shell" aria-label="Quellmark command center">
      <HeroBackdrop />
      <div className="hero-copy">
        <p className="eyebrow">Desktop app • local League data • wake-word coaching</p>
        <h1>Quellmark Desktop</h1>
        <p className="hero-subtitle">The full client runs on this PC: live League state, local controls, and coach requests.</p>
      </div>
    </section>
  );
}
