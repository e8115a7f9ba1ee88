import path from "node:path";
import { fileURLToPath } from "node:url";

export const repoRoot = fileURLToPath(new URL("..", import.meta.url));
// The build whose launcher and fake services the suite runs; scripts/test names its own.
export const buildDir = path.resolve(repoRoot, process.env.THORNVALE_BUILD_DIR ?? "build/test");
export const screenshotDir = path.join(buildDir, "screenshots");
