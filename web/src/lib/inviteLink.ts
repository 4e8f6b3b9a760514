// The invite link: the page's own address with the session, token and engine URL in its fragment.

export interface InviteFields {
  baseUrl: string;
  engineUrl: string;
  demoToken: string;
  sessionId: string;
}

// Builds the link; throws a TypeError when baseUrl is not an absolute URL. Blank values are left out,
// the others trimmed and form-encoded, so readLaunchParams on the friend's page reads them back.
export function buildInviteLink({ baseUrl, engineUrl, demoToken, sessionId }: InviteFields): string {
  const url = new URL(baseUrl);
  url.search = "";
  const params = new URLSearchParams();
  for (const [name, value] of [
    ["sessionId", sessionId],
    ["demoToken", demoToken],
    ["engineUrl", engineUrl],
  ] as const) {
    const trimmed = value.trim();
    if (trimmed) params.append(name, trimmed);
  }
  url.hash = params.toString();
  return url.href;
}
