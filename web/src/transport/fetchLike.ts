// The fetch function the page's own requests go through: the web view's, or a test's stand-in.
export type FetchLike = (url: string, init?: RequestInit) => Promise<Response>;
