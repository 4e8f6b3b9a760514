import { describe, expect, it } from "vitest";
import { buildInviteLink } from "./inviteLink";
import { readLaunchParams } from "./launchParams";

const at = (href: string) => {
  const url = new URL(href);
  return { hash: url.hash, search: url.search };
};

describe("readLaunchParams", () => {
  it.each([
    ["fragment wins over query", "https://a.example/?sessionId=q#sessionId=f", { sessionId: "f", demoToken: "", engineUrl: "" }],
    ["an empty fragment value falls back to the query", "https://a.example/?sessionId=q#sessionId=&demoToken=t", { sessionId: "q", demoToken: "t", engineUrl: "" }],
    ["form decoding and no trimming", "https://a.example/#sessionId=+a+b%2Bc+&engineUrl=http%3A%2F%2F127.0.0.1%3A8787", { sessionId: " a b+c ", demoToken: "", engineUrl: "http://127.0.0.1:8787" }],
    ["the first value of a name", "https://a.example/?demoToken=one&demoToken=two", { sessionId: "", demoToken: "one", engineUrl: "" }],
    ["other names ignored", "https://a.example/?userId=u#riotId=r", { sessionId: "", demoToken: "", engineUrl: "" }],
    ["a second question mark belongs to the name", "https://a.example/??sessionId=x", { sessionId: "", demoToken: "", engineUrl: "" }],
  ])("%s", (_, href, params) => {
    expect(readLaunchParams(at(href))).toEqual(params);
  });
});

describe("buildInviteLink", () => {
  it("keeps scheme, host, port and path, drops query and fragment, and carries the non-blank values in order", () => {
    const link = buildInviteLink({
      baseUrl: "http://quellmark.localhost:8080/app/index.html?sessionId=old&x=1#demoToken=old",
      engineUrl: "  https://engine.example/base path  ",
      demoToken: " tok~en/ü ",
      sessionId: "   ",
    });
    expect(link).toBe(
      "http://quellmark.localhost:8080/app/index.html#demoToken=tok%7Een%2F%C3%BC&engineUrl=https%3A%2F%2Fengine.example%2Fbase+path",
    );
  });

  it("leaves no fragment when every value is blank", () => {
    expect(buildInviteLink({ baseUrl: "https://a.example/p?q=1#f", engineUrl: "", demoToken: " ", sessionId: "" })).toBe("https://a.example/p");
  });

  it("keeps the four form-safe characters and writes spaces as plus", () => {
    const link = buildInviteLink({ baseUrl: "https://a.example/", engineUrl: "", demoToken: "", sessionId: "a*b-c.d_e f!" });
    expect(link).toBe("https://a.example/#sessionId=a*b-c.d_e+f%21");
  });

  it("fails on an address that is not absolute", () => {
    expect(() => buildInviteLink({ baseUrl: "/relative", engineUrl: "", demoToken: "", sessionId: "s" })).toThrow(TypeError);
  });

  it.each([
    { sessionId: "squad night #3", demoToken: "dt+&=%", engineUrl: "http://[::1]:9000/coach?x=y" },
    { sessionId: "ü ✦ 東京", demoToken: "a b", engineUrl: "" },
  ])("round-trips %j through readLaunchParams", (values) => {
    const link = buildInviteLink({
      baseUrl: "https://app.example/?demoToken=stale",
      sessionId: ` ${values.sessionId} `,
      demoToken: `${values.demoToken}\t`,
      engineUrl: values.engineUrl,
    });
    expect(readLaunchParams(at(link))).toEqual(values);
  });
});
