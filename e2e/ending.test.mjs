// The launcher's end, once the player has closed its window: what it still has to keep, and the
// player's next start, which neither it nor anything it reads may keep from opening.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdir, readFile, writeFile } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";
import { promisify } from "node:util";
import { openLauncher, poll, startForPlayer, withNewPlayer } from "./launcher.mjs";
import { pause } from "./processes.mjs";
import { sharedWorld } from "./world.mjs";

const tokenRoute = "/microsoft-legacy-login/oauth20_token.srf";
const timeLimit = { timeout: 240_000 };
const signedIn = { uuid: "069a79f444e94726a5befca90e38aaf5", username: "Steve", refreshToken: "refresh-0" };

const world = sharedWorld();

// The player's launcher started again by hand, once its window shows: it and its answer to the
// page's bootstrap.
async function startAgain(home) {
  const launcher = await startForPlayer({ ...world, home });
  const [bootstrap] = (await launcher.answers()).filter(([command]) => command === "bootstrap");
  return { launcher, bootstrap };
}

// The player closes the window while Play's token request is out: the identity platform may have
// rotated the token already, so the launcher waits for the answer and keeps the new token before it
// ends. The player, seeing no window, starts the launcher again meanwhile: that start waits for the
// ending one, then opens on the account it wrote.
test("a start made while the launcher waits for a token answer opens once it has ended, on the renewed token", timeLimit, () =>
  withNewPlayer(async (home) => {
    await mkdir(home.dataDir, { recursive: true });
    const account = path.join(home.dataDir, "account.json");
    await writeFile(account, JSON.stringify(signedIn));

    const first = await openLauncher({ ...world, home });
    await world.services.holdTokens();
    await first.page.click("#play");
    await poll("the token request", async () => (await world.services.count(tokenRoute)) === 1);
    const closed = first.close();
    await pause(1_000);
    const again = startAgain(home);
    await pause(2_000);
    await world.services.releaseTokens();
    await closed;

    const { launcher, bootstrap } = await again;
    try {
      assert.equal(JSON.parse(await readFile(account, "utf8")).refreshToken, "refresh-1");
      assert.equal(bootstrap[1], "ok");
      assert.match(bootstrap[2], /"username":"Steve"/, "the second launcher read the account the first one wrote");
      // For the picture alone: the page paints a moment after its start-up state has come.
      await pause(2_000);
      await launcher.screenshot("start-after-an-ending-launcher");
    } finally {
      await launcher.stop();
    }
  }));

// An account.json that never answers a read (a pipe here; a network home that stops answering in
// the field): the launcher does not read it, so neither its end nor the next start waits on it.
test("an account.json that is no file holds neither the launcher's end nor the next start", timeLimit, () =>
  withNewPlayer(async (home) => {
    await mkdir(home.dataDir, { recursive: true });
    await promisify(execFile)("mkfifo", [path.join(home.dataDir, "account.json")]);

    const first = await openLauncher({ ...world, home });
    assert.ok(await first.page.run(() => document.getElementById("account").classList.contains("hidden")), "signed out");
    await first.close();

    const { launcher, bootstrap } = await startAgain(home);
    try {
      assert.equal(bootstrap[1], "ok");
      assert.match(bootstrap[2], /"account":null/);
    } finally {
      await launcher.stop();
    }
  }));
