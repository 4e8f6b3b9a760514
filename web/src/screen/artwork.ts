// The hero artwork, resolved against the script's own address (the build adds a content hash).
export const ARTWORK_URL = new URL("../assets/quell-mark-art.png", import.meta.url).href;
