// axe-core, for checking the page as assistive technology meets it. The page's security policy
// refuses inline scripts, so the tests inject it from outside the page (Playwright's evaluate,
// WebDriver's execute script).
import { readFile } from "node:fs/promises";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);

export const axeSource = await readFile(require.resolve("axe-core/axe.min.js"), "utf8");

// Runs in the page once axe is there: the serious and critical violations, each as its rule and the
// elements it found.
export function seriousViolations() {
  return window.axe.run(document, { resultTypes: ["violations"] }).then((results) =>
    results.violations
      .filter((violation) => violation.impact === "serious" || violation.impact === "critical")
      .map((violation) => `${violation.id}: ${violation.nodes.map((node) => node.target.join(" ")).join(", ")}`),
  );
}

// The same in a Playwright page.
export async function pageViolations(page) {
  await page.evaluate(axeSource);
  return page.evaluate(seriousViolations);
}
