// A new player behind an HTTPS proxy, as a company or school network has one: the launcher finds it
// in the environment, as every program there does, and signs in and plays through it.
import assert from "node:assert/strict";
import { once } from "node:events";
import path from "node:path";
import { createInterface } from "node:readline";
import { test } from "node:test";
import { newHome, openLauncher } from "./launcher.mjs";
import { buildDir } from "./paths.mjs";
import { endGroup, spawnGroup } from "./processes.mjs";
import { sharedWorld } from "./world.mjs";

const world = sharedWorld();

// The test services' CONNECT proxy on loopback: its port, and the tunnels it has opened so far.
async function startProxy() {
  const proxy = spawnGroup(path.join(buildDir, "testing/connect_proxy"), [], { stdio: ["ignore", "pipe", "inherit"] });
  const lines = createInterface({ input: proxy.stdout });
  const tunnels = [];
  const [port] = await once(lines, "line");
  lines.on("line", (line) => tunnels.push(line));
  return { port, tunnels, stop: () => endGroup(proxy.pid) };
}

test("behind an HTTPS proxy, a new player signs in and plays", { timeout: 240_000 }, async () => {
  const proxy = await startProxy();
  const home = await newHome();
  try {
    const address = `http://127.0.0.1:${proxy.port}`;
    const env = { https_proxy: address, HTTPS_PROXY: address, no_proxy: "", NO_PROXY: "" };
    const launcher = await openLauncher({ ...world, home, env });
    try {
      const page = launcher.page;
      assert.deepEqual([await page.text("server-name"), await page.status()], ["Brumeval", ["Prêt", "1 mod suivi"]]);
      await page.click("#sign-in");
      await page.until("the sign-in dialog", () => document.getElementById("auth-modal").open);
      await world.services.approveSignIn();
      await page.until("the player signed in", () => !document.getElementById("account").classList.contains("hidden"));
      assert.equal(await page.text("account-name"), "Steve");
      await page.recordStages();
      await page.click("#play");
      await page.until("the end of the game", () => window.shownStages.includes("Partie terminée"));
      assert.equal((await home.runs()).length, 1);
    } finally {
      await launcher.close();
    }
    // Every outside service of the test world is one server, reached through tunnels to it alone.
    const services = new URL(world.services.env.THORNVALE_ENDPOINT_DISTRIBUTION).host;
    assert.ok(proxy.tunnels.length > 0, "no tunnel was opened");
    assert.deepEqual([...new Set(proxy.tunnels)], [`tunnel ${services}`]);
  } finally {
    await proxy.stop();
    await home.remove();
  }
});
