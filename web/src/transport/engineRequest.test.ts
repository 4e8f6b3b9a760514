import { describe, expect, it } from "vitest";
import { withEngineStandIn } from "../testing/engineStandIn";
import { engineRefusal, postToEngine } from "./engineRequest";

const standIn = withEngineStandIn();

const payload = { sessionId: "s", userId: "u", question: "q", nested: { b: 1, a: 2 } };

describe("the page's own POST to the engine", () => {
  it("sends the payload as JSON text in its own key order, with the token header when there is one", async () => {
    standIn.engine.answer = () => ({ status: 200, body: { answer: { shortAnswer: "ok" } } });
    const answer = await postToEngine({ engineUrl: standIn.url, path: "/coach/request", payload, demoToken: "tok-1" });
    expect(answer).toMatchObject({ ok: true, status: 200, body: { answer: { shortAnswer: "ok" } } });
    const [request] = standIn.engine.requests;
    expect(request).toMatchObject({ method: "POST", path: "/coach/request", body: JSON.stringify(payload) });
    expect(request.headers["content-type"]).toBe("application/json");
    expect(request.headers["x-quellmark-demo-token"]).toBe("tok-1");
  });

  it("sends no token header for an empty token and keeps a trailing slash of the address", async () => {
    await postToEngine({ engineUrl: `${standIn.url}/`, path: "/coach/observe", payload, demoToken: "" });
    const [request] = standIn.engine.requests;
    expect(request.path).toBe("//coach/observe");
    expect(Object.keys(request.headers)).not.toContain("x-quellmark-demo-token");
  });

  it.each([
    ["text", "<html>busy</html>"],
    ["nothing", ""],
  ])("reads a body of %s as an empty object", async (_, body) => {
    standIn.engine.answer = () => ({ status: 200, body });
    expect((await postToEngine({ engineUrl: standIn.url, path: "/coach/request", payload, demoToken: "" })).body).toEqual({});
  });

  it("rejects only when no response comes", async () => {
    await expect(postToEngine({ engineUrl: "http://127.0.0.1:9", path: "/coach/request", payload, demoToken: "" })).rejects.toThrow();
  });
});

describe("the engine's refusal", () => {
  it.each([
    [{ message: "session closed", error: "gone" }, "Gone", "session closed"],
    [{ message: "", error: "gone" }, "Gone", "gone"],
    [{ error: { code: 5 } }, "Gone", "[object Object]"],
    [{ message: 42, error: "gone" }, "Gone", "42"],
    [{ message: null, error: false }, "Gone", "Gone"],
    [["message"], "Gone", "Gone"],
    [{}, "", ""],
    [{ message: "", error: "" }, "", ""],
    // Only the reply's own members count, never what it inherits.
    [Object.create({ message: "inherited", error: "inherited" }), "Gone", "Gone"],
  ])("of %j with status text %j reads %j", (body, statusText, reason) => {
    expect(engineRefusal({ ok: false, status: 410, statusText, body })).toBe(reason);
  });
});
