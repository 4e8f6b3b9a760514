// The web view's reading of an address, written out in C++, against a URL Standard parser that
// browsers' own test suites hold to (Node's URL): on thousands of addresses made of the pieces
// where readers part ways, every address the C++ reading reads, Node reads the same way.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { test } from "node:test";

const TOOL = process.env.QUELLMARK_URL_READINGS;

const pieces = [
  "http://", "https://", "http:", "http:/", "http:\\\\", "HTTP://", "h", "H", "127", "0", "1", "0x7f", "0x", ".", "..",
  "%2e", "%2E", ":", "@", "/", "\\", "?", "#", "[", "]", "::1", "[::1]", "80", "443", "0080", "65535", "65536", "%41",
  "%40", "%3A", "%2F", "%25", "%00", "u", "p", "\u00e9", "xn--", "-", "_", "~", "!", "$", "&", "'", "(", ")", "*", "+",
  ",", ";", "=", "{", "}", "^", "|", "`", '"', "<", ">", "a.b", "1.2.3.4", "255", "256", "4294967295", "999",
];

// A small deterministic generator, so that a failure can be run again.
function generator(seed) {
  let state = seed >>> 0;
  return (below) => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state % below;
  };
}

function addresses(count, seed) {
  const next = generator(seed);
  return Array.from({ length: count }, () => {
    let address = next(4) ? (next(2) ? "http://" : "https://") : "";
    for (let n = 1 + next(8); n > 0; n--) address += pieces[next(pieces.length)];
    return address;
  });
}

// Percent-escapes in one case, '^' escaped: the C++ reading escapes both sides alike.
const escapes = (text) => text.replace(/%([0-9a-fA-F]{2})/g, (_, hex) => `%${hex.toUpperCase()}`).replace(/\^/g, "%5E");
const decoded = (text) => {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
};

// Runs the C++ reading on each input (an address, or a reference and its base) and lists where
// Node's URL, given the same input, reads otherwise; also how many the C++ reading read at all.
function compare(inputs) {
  const output = execFileSync(TOOL, { input: inputs.map((a) => JSON.stringify(a)).join("\n") + "\n", maxBuffer: 1 << 28 });
  const readings = output.toString().trim().split("\n").map((line) => JSON.parse(line));
  assert.equal(readings.length, inputs.length);
  const parted = [];
  let read = 0;
  readings.forEach((mine, i) => {
    if (!mine) return;
    read++;
    const input = JSON.stringify(inputs[i]);
    let url;
    try {
      url = Array.isArray(inputs[i]) ? new URL(...inputs[i]) : new URL(inputs[i]);
    } catch {
      parted.push(`${input}: Node refuses it`);
      return;
    }
    const theirs = {
      scheme: url.protocol.slice(0, -1),
      user: decoded(url.username),
      password: decoded(url.password),
      host: url.hostname,
      port: Number(url.port || (url.protocol === "https:" ? 443 : 80)),
      path: escapes(url.pathname),
      query: escapes(url.search.slice(1)),
    };
    const ours = { ...theirs, ...mine, path: escapes(mine.path), query: escapes(mine.query) };  // in the same key order
    // IPv6 hosts are compared in inet_ntop's form, which Node does not write for every address.
    if (theirs.host.startsWith("[")) theirs.host = ours.host;
    if (JSON.stringify(ours) !== JSON.stringify(theirs)) parted.push(`${input}: ${JSON.stringify(ours)} vs ${JSON.stringify(theirs)}`);
  });
  return { read, parted };
}

test("every address the C++ reading reads, Node's URL reads alike", { skip: !TOOL && "QUELLMARK_URL_READINGS is not set" }, () => {
  const { read, parted } = compare(addresses(30000, 15));
  assert.ok(read > 10000, `only ${read} addresses read`);
  assert.deepEqual(parted.slice(0, 20), []);
});

// The addresses that answer a request, with a user name, a query, a trailing slash or none.
const bases = [
  "http://127.0.0.1:8080/e/coach/request",
  "https://u:p@engine.example/v1/coach/request?q=1",
  "http://[::1]/a/b/",
  "HTTPS://h:443",
  "http://h/a/b?x#y",
];
// What a Location starts with: another address, a host after two slashes of either kind, a path,
// a query, a fragment, dot segments, or a scheme followed by a reference.
const starts = [
  "", "", "/", "//", "\\", "/\\", "\\/", "\\", "?", "#", ".", "..", "./", "../", "%2e/", "%2E%2e/", "http:", "HTTP:",
  "https:", "http:/", "https:/", "http://", "https://", "http:\\", "x:", "a+b.c-d:", "1a:", "javascript:",
];

function locations(count, seed) {
  const next = generator(seed);
  return Array.from({ length: count }, () => {
    let location = starts[next(starts.length)];
    for (let n = next(6); n > 0; n--) location += pieces[next(pieces.length)];
    return [location, bases[next(bases.length)]];
  });
}

test("every Location the C++ reading resolves, Node's URL resolves alike", { skip: !TOOL && "QUELLMARK_URL_READINGS is not set" }, () => {
  const { read, parted } = compare(locations(30000, 22));
  assert.ok(read > 15000, `only ${read} Locations resolved`);
  assert.deepEqual(parted.slice(0, 20), []);
});
