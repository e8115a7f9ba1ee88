// Serves ui/ the way the launcher's page scheme does (same paths, media types and security
// policy) and opens it in Debian's headless chromium.
import { createServer } from "node:http";
import { mkdir, mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { installFakeBridge } from "./fake-bridge.mjs";

export const uiRoot = fileURLToPath(new URL("..", import.meta.url));

// The shell's scheme names stand in as "thornvale-asset" and "thornvale-ipc": the page never uses
// either, only 'self' matters to it.
const makerOrigin = "https://selbor.quorbex.com";
export const securityPolicy = [
  "default-src 'self'",
  `img-src 'self' thornvale-asset: http://thornvale-asset.localhost ${makerOrigin} data:`,
  "style-src 'self' 'unsafe-inline'",
  "font-src 'self' data:",
  `connect-src 'self' thornvale-ipc: http://thornvale-ipc.localhost ${makerOrigin}`,
].join("; ");

const mediaTypes = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".png": "image/png" };

// Answers "/index.html" and "/assets/<file>" from ui/, nothing else; every requested path is kept.
export async function startPageServer() {
  const requests = [];
  const server = createServer(async (request, response) => {
    const { pathname } = new URL(request.url, "http://page");
    requests.push(pathname);
    const servable = pathname === "/index.html" || /^\/assets\/[\w.-]+$/.test(pathname);
    try {
      if (!servable) throw new Error("not a page file");
      const body = await readFile(path.join(uiRoot, pathname));
      const headers = { "Content-Type": mediaTypes[path.extname(pathname)] ?? "application/octet-stream" };
      if (pathname === "/index.html") headers["Content-Security-Policy"] = securityPolicy;
      response.writeHead(200, headers).end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    requests,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

export async function launchBrowser() {
  const userDataDir = await mkdtemp(path.join(tmpdir(), "thornvale-page-"));
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
    viewport: { width: 1100, height: 660 },
  });
  // Policy violations are collected from the first moment of every document.
  await context.addInitScript(() => {
    window.policyViolations = [];
    document.addEventListener("securitypolicyviolation", (event) =>
      window.policyViolations.push(`${event.effectiveDirective} ${event.blockedURI}`),
    );
  });
  return {
    context,
    close: async () => {
      await context.close();
      await rm(userDataDir, { recursive: true, force: true });
    },
  };
}

// One server and one browser for a whole test file.
export async function openHarness() {
  const server = await startPageServer();
  const browser = await launchBrowser();
  return {
    server,
    // A fresh page of the given inner size, with its entrance animations run to the end. Its
    // bridge answers from the script (see fake-bridge.mjs); by default nothing ever answers, so the
    // page stays as it is until the launcher's first answer. `prepare` runs before the page loads.
    async page(width = 1100, height = 660, script = {}, prepare = async () => {}) {
      const page = await browser.context.newPage();
      page.setDefaultTimeout(5000);
      await page.setViewportSize({ width, height });
      await page.addInitScript(installFakeBridge, script);
      await prepare(page);
      await page.goto(`${server.origin}/index.html`);
      await settle(page);
      return page;
    },
    close: async () => {
      await browser.close();
      await server.close();
    },
  };
}

// Waits for every running animation and transition of the page to end, except those that repeat
// for ever (the busy and indeterminate states). A transition that the page cancels (its element
// hidden, or a new state starting another) rejects its promise: it has ended too, and what replaced
// it is waited for in the next round.
export function settle(page) {
  return page.evaluate(async () => {
    for (;;) {
      const running = document
        .getAnimations()
        .filter((animation) => animation.playState !== "finished" && animation.effect.getComputedTiming().iterations !== Infinity);
      if (running.length === 0) return;
      await Promise.all(running.map((animation) => animation.finished.catch(() => {})));
    }
  });
}

// What the script does to switch views, for tests that need the settings view on screen.
export function showSettingsView(page) {
  return page.evaluate(() => {
    document.getElementById("view-home").classList.add("hidden");
    document.getElementById("view-settings").classList.remove("hidden");
  });
}

// Saves a picture of the page as <name>.png into the folder named by THORNVALE_SHOTS, when set.
export async function shoot(page, name) {
  const folder = process.env.THORNVALE_SHOTS;
  if (!folder) return;
  await mkdir(folder, { recursive: true });
  await settle(page);
  await page.screenshot({ path: path.join(folder, `${name}.png`) });
}
