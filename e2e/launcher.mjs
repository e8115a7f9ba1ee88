// The real launcher, built with the project, driven through WebKitGTK's WebDriver server under a
// private Xvfb. The launcher lets the driver in only when started with "--automation".
import { spawn } from "node:child_process";
import { once } from "node:events";
import { closeSync, createWriteStream, openSync } from "node:fs";
import { mkdir, mkdtemp, readFile, rm } from "node:fs/promises";
import { createConnection, createServer } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { Builder, By } from "selenium-webdriver";
import { axeSource, seriousViolations } from "../ui/tests/axe.mjs";
import { buildDir, screenshotDir } from "./paths.mjs";
import { endGroup, pause, spawnGroup } from "./processes.mjs";

export const launcherBinary = path.join(buildDir, "launcher/thornvale-launcher");
// The session's browser name is the launcher's package name.
const browserName = "selbor-launcher";
// Bounds for what normally takes well under a second, so that a fault fails the test rather than
// hanging it (without the launcher's consent a session request never answers).
const sessionBound = 30_000;
const waitBound = 20_000;

function withBound(promise, what, bound = waitBound) {
  let timer;
  const expiry = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within ${bound} ms`)), bound);
  });
  return Promise.race([promise, expiry]).finally(() => clearTimeout(timer));
}

// A private X server; its number is the one it chose itself. Like a desktop's, it does not reset
// when its last client leaves (-noreset): a reset drops the connections being opened at that
// moment, and a start that waited for an ending launcher, the display's last client, opens its
// own connection just as that one closes.
export async function startDisplay() {
  const server = spawnGroup("Xvfb", ["-displayfd", "3", "-noreset", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  let text = "";
  for await (const chunk of server.stdio[3]) {
    text += chunk;
    if (text.includes("\n")) break;
  }
  return {
    name: `:${text.trim()}`,
    close: () => endGroup(server.pid),
  };
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.on("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// Polls until the check answers something true, and answers it; fails once the bound is over.
export async function poll(what, check, bound = waitBound) {
  const deadline = Date.now() + bound;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`${what}: not within ${bound} ms`);
    await pause(25);
  }
}

function driverReady(port, driver) {
  return poll("WebKitWebDriver start", async () => {
    if (driver.exitCode !== null) throw new Error("WebKitWebDriver ended");
    try {
      return (await fetch(`http://127.0.0.1:${port}/status`)).ok;
    } catch {
      return false; // not listening yet
    }
  });
}

// A player's machine: a home of its own with an empty data directory, kept over restarts.
export async function newHome() {
  const home = await mkdtemp(path.join(tmpdir(), "thornvale-e2e-"));
  return {
    home,
    dataDir: path.join(home, "data", "com.quorbex.selbor.launcher"),
    gameRuns: path.join(home, "game-runs.txt"),
    // Every run of the stand-in game, each as its argument list.
    async runs() {
      const text = await readFile(path.join(home, "game-runs.txt"), "utf8").catch(() => "");
      return text.split("\n").filter(Boolean).map((line) => line.split("\t"));
    },
    remove: () => rm(home, { recursive: true, force: true }),
  };
}

// Runs the body on a new player's home, then removes the home either way.
export async function withNewPlayer(body) {
  const home = await newHome();
  try {
    await body(home);
  } finally {
    await home.remove();
  }
}

// An ending for thenEnd: ends the launcher, then removes its home either way.
export function ending(end, home) {
  return async () => {
    try {
      await end();
    } finally {
      await home.remove();
    }
  };
}

// A launcher's output, unless its sanitizers reported in it.
export function failOnSanitizerReport(output) {
  if (/runtime error|Sanitizer/.test(output)) throw new Error(`the launcher's sanitizers reported:\n${output}`);
  return output;
}

// The processes a process started, by their ids.
async function childrenOf(pid) {
  const text = await readFile(`/proc/${pid}/task/${pid}/children`, "utf8").catch(() => "");
  return text.split(" ").filter(Boolean).map(Number);
}

// The environment of a launcher for the home on the display, with the services' addresses and any
// other variables given.
export function launcherEnvironment({ display, services, home }, extra = {}) {
  return {
    ...process.env,
    ...services.env,
    DISPLAY: display.name,
    HOME: home.home,
    XDG_DATA_HOME: path.join(home.home, "data"),
    XDG_CACHE_HOME: path.join(home.home, "cache"),
    XDG_CONFIG_HOME: path.join(home.home, "config"),
    WEBKIT_DISABLE_COMPOSITING_MODE: "1",
    E2E_GAME_RUNS: home.gameRuns,
    ...extra,
  };
}

// Starts WebKitWebDriver for the home on the display, with the services' addresses and any other
// variables given; the driver starts the launcher itself when a session is asked for.
async function startDriver({ display, services, home, env: extra = {} }) {
  const port = await freePort();
  const env = launcherEnvironment({ display, services, home }, extra);
  const logFile = path.join(home.home, `launcher-${port}.log`);
  const log = createWriteStream(logFile);
  await once(log, "open");
  const server = spawnGroup("WebKitWebDriver", [`--port=${port}`], { env, stdio: ["ignore", log, log] });
  // Ends the driver, whatever launcher it started, and their web processes, which write into the
  // home until they end; answers their output, a sanitizer's report in it failing the test.
  const stop = async () => {
    await endGroup(server.pid);
    log.end();
    await once(log, "close");
    return failOnSanitizerReport(await readFile(logFile, "utf8"));
  };
  try {
    await driverReady(port, server);
  } catch (error) {
    await stop();
    throw error;
  }
  return {
    url: `http://127.0.0.1:${port}`,
    // The launchers it started and that still run.
    launchers: () => childrenOf(server.pid),
    stop,
  };
}

function requestSession(driverUrl, args) {
  const capabilities = {
    browserName,
    "webkitgtk:browserOptions": { binary: launcherBinary, args },
  };
  const driver = new Builder().usingServer(driverUrl).withCapabilities(capabilities).build();
  // A refused session is seen through getSession(); the driver's own promise says the same.
  driver.catch(() => {});
  return driver;
}

// Runs the step; whether it fails or not, then runs the ending. A failing ending (a launcher's
// sanitizer report at its exit, say) fails the whole, but never hides where the step broke: its
// text is added to the step's own failure.
export async function thenEnd(step, ending) {
  let result;
  try {
    result = await step();
  } catch (error) {
    await ending().catch((ended) => {
      error.message += `\n(and at the end: ${ended.message})`;
    });
    throw error;
  }
  await ending();
  return result;
}

// The launcher for the home, with a session on its window once the page has asked the launcher
// for its start-up state. Closing it ends the session, and so the launcher; a sanitizer's report
// in the launcher's output fails the test then.
export async function openLauncher({ display, services, home, env }) {
  const server = await startDriver({ display, services, home, env });
  const driver = requestSession(server.url, ["--automation"]);
  const page = new LauncherPage(driver, display.name);
  try {
    await withBound(driver.getSession(), "session start", sessionBound);
    await page.until("the start-up state", () => document.getElementById("status-stage").textContent !== "Chargement…");
  } catch (error) {
    await server.stop().catch(() => {});
    throw error;
  }
  return {
    page,
    close: () =>
      thenEnd(async () => {
        const launchers = await server.launchers();
        await withBound(driver.quit(), "session end");
        // Ending the session ends the launcher by itself, which is what this waits for.
        await poll("the launcher's exit", async () => !(await server.launchers()).some((pid) => launchers.includes(pid)));
      }, server.stop),
  };
}

// Runs xdotool on the display; answers its status and what it printed.
export async function xdotool(display, ...args) {
  const child = spawn("xdotool", args, { env: { ...process.env, DISPLAY: display.name }, stdio: ["ignore", "pipe", "ignore"] });
  let output = "";
  child.stdout.on("data", (chunk) => (output += chunk));
  const [status] = await once(child, "close");
  return { status, output: output.trim() };
}

// The first window the process shows on the display, or "" while it shows none.
export async function windowOf(display, pid) {
  const { status, output } = await xdotool(display, "search", "--onlyvisible", "--pid", String(pid));
  return status === 0 ? output.split("\n")[0] : "";
}

// Starts the launcher with these arguments through the driver and asks for a session on it. Once
// its window shows, the session has the bound more to open (a refused one is refused at once or
// never answers), and then `meanwhile` runs, given the launcher's process id. Answers whether the
// session opened, whether the launcher still ran after that, and what `meanwhile` answered; the
// launcher is ended either way.
export async function askSession({ display, services, home, args, bound, env, meanwhile = async () => {} }) {
  const server = await startDriver({ display, services, home, env });
  return thenEnd(async () => {
    const session = requestSession(server.url, args)
      .getSession()
      .then(
        () => true,
        () => false,
      );
    const launcher = await poll("the launcher's start", async () => (await server.launchers())[0], sessionBound);
    await poll("the launcher's window", () => windowOf(display, launcher), sessionBound);
    const opened = await Promise.race([session, pause(bound).then(() => false)]);
    const seen = await meanwhile(launcher);
    return { opened, running: (await server.launchers()).includes(launcher), seen };
  }, server.stop);
}

// xdotool on the display, failing on a failure of its own.
async function xdo(display, ...args) {
  const { status } = await xdotool(display, ...args);
  if (status !== 0) throw new Error(`xdotool ${args.join(" ")} ended with ${status}`);
}

// The launcher as a player starts it: no argument, no driver, for the home on the display. Its
// trace of command answers on standard error is what the test reads of the page's side.
export async function startForPlayer({ display, services, home }, env = {}) {
  const log = path.join(home.home, "player-launcher.log");
  const output = openSync(log, "w");
  const child = spawnGroup(launcherBinary, [], {
    env: launcherEnvironment({ display, services, home }, { ...env, THORNVALE_SHELL_TRACE: "1" }),
    stdio: ["ignore", output, output],
  });
  closeSync(output);
  const trace = () => readFile(log, "utf8");
  // Every answer the launcher gave the page, in order: [command, "ok" or "error", text].
  const answers = async () =>
    (await trace())
      .split("\n")
      .map((line) => /^shell: answer (\S+) (ok|error) (.*)$/.exec(line))
      .filter(Boolean)
      .map(([, command, outcome, text]) => [command, outcome, text]);
  const running = () => child.exitCode === null && child.signalCode === null;
  // Waits as long as a Play's steps may take, and fails at once, with the launcher's output, when it
  // has ended.
  const until = (what, check) =>
    poll(
      what,
      async () => {
        if (!running()) throw new Error(`the launcher ended (${child.signalCode ?? child.exitCode}) while waiting for ${what}:\n${await trace()}`);
        return check();
      },
      60_000,
    );
  const window = await until("the window", () => windowOf(display, child.pid));
  await until("the page's start-up state", async () => (await answers()).some(([command]) => command === "bootstrap"));
  await xdo(display, "windowfocus", "--sync", window);
  return {
    running,
    answers,
    until,
    keys: (...keys) => xdo(display, "key", "--delay", "60", ...keys),
    // A picture of the whole display, to look at after the run.
    screenshot: async (name) => {
      await mkdir(screenshotDir, { recursive: true });
      const grab = spawn("import", ["-display", display.name, "-window", "root", path.join(screenshotDir, `${name}.png`)], { stdio: "ignore" });
      await once(grab, "exit");
    },
    stop: async () => {
      await endGroup(child.pid);
      failOnSanitizerReport(await trace());
    },
  };
}

// Whether something accepts connections on the address ("host:port").
export function listening(address) {
  const at = address.lastIndexOf(":");
  return new Promise((resolve) => {
    const socket = createConnection({ host: address.slice(0, at), port: Number(address.slice(at + 1)) });
    socket.once("connect", () => {
      socket.destroy();
      resolve(true);
    });
    socket.once("error", () => resolve(false));
  });
}

// The page as the player sees it, and the player's hands.
export class LauncherPage {
  constructor(driver, display) {
    this.driver = driver;
    this.display = display;
  }

  click(selector) {
    return this.driver.findElement(By.css(selector)).click();
  }

  async type(selector, text) {
    const field = this.driver.findElement(By.css(selector));
    await field.clear();
    await field.sendKeys(text);
  }

  run(script, ...args) {
    return this.driver.executeScript(script, ...args);
  }

  // Waits until the function, run in the page, returns something true, and returns it.
  async until(what, check, ...args) {
    const deadline = Date.now() + waitBound;
    for (;;) {
      const value = await this.run(check, ...args);
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`waited in vain for ${what}`);
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  }

  // The visible text of an element, or null when it or an ancestor is hidden.
  text(id) {
    return this.run((target) => {
      const element = document.getElementById(target);
      return element.closest(".hidden") ? null : element.textContent.replace(/\s+/g, " ").trim();
    }, id);
  }

  // From now on, every text the status line shows is kept in the page, as window.shownStages.
  recordStages() {
    return this.run(() => {
      window.shownStages = [];
      new MutationObserver((records) => {
        for (const record of records) for (const node of record.addedNodes) window.shownStages.push(node.textContent);
      }).observe(document.getElementById("status-stage"), { childList: true });
    });
  }

  status() {
    return this.run(() => [document.getElementById("status-stage").textContent, document.getElementById("status-detail").textContent]);
  }

  toast() {
    return this.until("a toast", () => {
      const toast = document.getElementById("toast");
      return !toast.classList.contains("hidden") && [document.getElementById("toast-message").textContent, toast.classList.contains("error")];
    });
  }

  // Whether the page's security policy refuses a picture from the address. The web view checks
  // servers against the system's trust store only, which does not hold the test CA, so a picture
  // from the fake services never loads: what tells is the policy's violation report. Reports come
  // in order, so one for an address the policy always refuses marks the end of the answer.
  policyRefuses(address) {
    return this.driver.executeAsyncScript(
      `const [address, done] = arguments;
       const refused = [];
       const marker = "https://refused.invalid/marker.png";
       document.addEventListener("securitypolicyviolation", (event) => {
         refused.push(event.blockedURI);
         if (event.blockedURI === marker) done(refused.some((uri) => uri.startsWith(address)));
       });
       new Image().src = address;
       new Image().src = marker;`,
      address,
    );
  }

  async violations() {
    await this.run(axeSource);
    return this.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1]; (${seriousViolations})().then(done, (error) => done([String(error)]));`,
    );
  }

  // Gives the window this inner size; answers the size the page then measures.
  async resize(width, height) {
    // Asked for the size it already has, the driver would wait for a change that never comes.
    const same = await this.run((w, h) => innerWidth === w && innerHeight === h, width, height);
    if (!same) await withBound(this.driver.manage().window().setRect({ width, height }), "window resize");
    return this.until(`a ${width}×${height} window`, (w, h) => innerWidth === w && innerHeight === h && [innerWidth, innerHeight], width, height);
  }

  // A picture of the window as the X server shows it (ImageMagick's import). The driver's own
  // screenshots stop answering once axe has run over the page.
  async screenshot(name) {
    await mkdir(screenshotDir, { recursive: true });
    const file = path.join(screenshotDir, `${name}.png`);
    const { x, y, width, height } = await this.driver.manage().window().getRect();
    const grab = spawn("import", ["-display", this.display, "-window", "root", "-crop", `${width}x${height}+${x}+${y}`, file], {
      stdio: "ignore",
    });
    const [status] = await withBound(once(grab, "exit"), "screenshot");
    if (status !== 0) throw new Error(`import ended with ${status}`);
    return file;
  }
}
