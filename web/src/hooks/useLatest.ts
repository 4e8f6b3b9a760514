// Hooks for values that handlers read at the moment they run, not as they were at an earlier redraw.
import { useCallback, useRef, useState, type MutableRefObject } from "react";

// A ref that always holds the value of the latest render.
export function useLatest<T>(value: T): MutableRefObject<T> {
  const ref = useRef(value);
  ref.current = value;
  return ref;
}

// Screen state whose latest value is also readable at once through a ref, between a change and the
// redraw it causes. Setting the value it already holds does nothing: React keeps even an update it
// skips as unchanged in the component's queue until the component next redraws, so a screen that
// stays still while something sets the same value every few seconds would gather them all.
export function useStateRef<T>(initial: T): [T, MutableRefObject<T>, (next: T) => void] {
  const [value, setValue] = useState(initial);
  const ref = useRef(value);
  const set = useCallback((next: T) => {
    if (Object.is(ref.current, next)) return;
    ref.current = next;
    setValue(next);
  }, []);
  return [value, ref, set];
}
