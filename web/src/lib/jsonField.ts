// Reading a key of a JSON value that came from outside, whatever its shape.

// A key of a value; a missing, null or non-object value has no keys, and inherited members are not keys.
export function field(value: unknown, key: string): unknown {
  if (typeof value !== "object" || value === null || !Object.hasOwn(value, key)) return undefined;
  return (value as Record<string, unknown>)[key];
}

// The object test: a JSON object or list.
export const isObject = (value: unknown): value is object => typeof value === "object" && value !== null;
