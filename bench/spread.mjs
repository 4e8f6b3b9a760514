// How the Node benchmarks report a figure, as bench/spread.hpp does for the native ones: the
// least, middle and largest of its per-run values, the floor's beside it and their ratio taken
// run by run.
export const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

export const spread = (values) => ({ min: Math.min(...values), median: median(values), max: Math.max(...values) });

// "min / median / max" with `digits` decimals.
export const show = (values, digits = 0) => {
  const { min, median: middle, max } = spread(values);
  return `${min.toFixed(digits)} / ${middle.toFixed(digits)} / ${max.toFixed(digits)}`;
};

// Each run's figure over its floor; runs pair by index.
export const ratios = (floor, figure) => figure.map((value, i) => value / floor[i]);

export function printPairHeading(unit, floorName = "floor", figureName = "figure") {
  console.log(`  ${"".padEnd(40)} ${`${floorName} ${unit} min/med/max`.padEnd(30)} ${`${figureName} ${unit} min/med/max`.padEnd(30)} ratio min/med/max`);
}

// One row: floor, figure and ratio, each as min / median / max over the runs. With `target`,
// says whether the ratio's median meets it.
export function printPair(label, floor, figure, { digits = 0, target } = {}) {
  const ratio = ratios(floor, figure);
  const verdict = target === undefined ? "" : `   target ≤ ${target}x: ${median(ratio) <= target ? "met" : "NOT met"}`;
  console.log(`  ${label.padEnd(40)} ${show(floor, digits).padEnd(30)} ${show(figure, digits).padEnd(30)} ${show(ratio, 2)}${verdict}`);
}

// For figures whose floor is near zero, where a ratio says nothing: floor, figure and the figure
// less its floor, taken run by run, each as min / median / max over the runs.
export function printDifferenceHeading(unit, floorName = "floor", figureName = "figure") {
  console.log(
    `  ${"".padEnd(40)} ${`${floorName} ${unit} min/med/max`.padEnd(30)} ${`${figureName} ${unit} min/med/max`.padEnd(30)} ${figureName} − ${floorName} min/med/max`,
  );
}

export function printDifference(label, floor, figure, { digits = 0 } = {}) {
  const difference = figure.map((value, i) => value - floor[i]);
  console.log(`  ${label.padEnd(40)} ${show(floor, digits).padEnd(30)} ${show(figure, digits).padEnd(30)} ${show(difference, digits)}`);
}
