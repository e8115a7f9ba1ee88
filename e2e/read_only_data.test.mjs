// The real launcher on a data directory it can read but not write (a full or read-only disk, a
// directory of another user): it cannot start properly, and every press must still end in a
// message rather than a wait.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdir, readFile, rm, writeFile } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";
import { promisify } from "node:util";
import { newHome, openLauncher, poll } from "./launcher.mjs";
import { sharedWorld } from "./world.mjs";

const run = promisify(execFile);
const readOnly = "Erreur de fichier : Read-only file system";
const tokenRoute = "/microsoft-legacy-login/oauth20_token.srf";

const world = sharedWorld();

// Makes the directory read-only in place with a bind mount over itself: a mode would not stop a
// launcher run by root. Answers the undoing, or null where mounting is not allowed.
async function mountReadOnly(directory) {
  try {
    await run("mount", ["--bind", directory, directory]);
  } catch {
    return null;
  }
  const undo = () => run("umount", ["--lazy", directory]);
  try {
    await run("mount", ["-o", "remount,ro,bind", directory]);
  } catch (error) {
    await undo();
    throw error;
  }
  return undo;
}

// Mounts a small file system of its own over the directory, as a disk that can fill up. Answers the
// undoing, or null where mounting is not allowed.
async function mountSmallDisk(directory) {
  await mkdir(directory, { recursive: true });
  try {
    await run("mount", ["-t", "tmpfs", "-o", "size=1m", "tmpfs", directory]);
  } catch {
    return null;
  }
  return () => run("umount", ["--lazy", directory]);
}

// Takes every free block of the disk holding the directory, with a filler file; answers its removal.
async function fillUp(directory) {
  const filler = path.join(directory, "filler");
  await run("sh", ["-c", 'cat /dev/zero > "$1"', "fill", filler]).catch(() => {}); // ends on a full disk
  return () => rm(filler);
}

test("on a read-only data directory, Play answers with the launcher's reason", async (t) => {
  const home = await newHome();
  try {
    // A player who signed in on an earlier day: the directory and the account are there.
    await (await openLauncher({ ...world, home })).close();
    const account = { uuid: "069a79f444e94726a5befca90e38aaf5", username: "Steve", refreshToken: "refresh-0" };
    await writeFile(path.join(home.dataDir, "account.json"), JSON.stringify(account));
    const undo = await mountReadOnly(home.dataDir);
    if (!undo) return t.skip("mounting is not allowed here");
    try {
      const launcher = await openLauncher({ ...world, home });
      try {
        const { page } = launcher;
        assert.deepEqual(await page.status(), ["Démarrage impossible", readOnly]);
        assert.equal(await page.text("play-label"), "Jouer");
        await page.click("#play");
        await page.until("the launch's failure", () => document.getElementById("status-stage").textContent === "Échec du lancement");
        assert.deepEqual(await page.status(), ["Échec du lancement", readOnly]);
        assert.deepEqual(await page.toast(), [readOnly, true]);
        assert.equal(await page.run(() => document.getElementById("auth-modal").open), false);
        assert.equal(await world.services.count(tokenRoute), 0, "the stored token was not spent");
      } finally {
        await launcher.close();
      }
    } finally {
      await undo();
    }
  } finally {
    await home.remove();
  }
});

// The disk fills up while Play's token request is out: the identity platform has rotated the token,
// the renewed account cannot be written and the play fails. Room is made again and the player
// closes the launcher: the renewed token is on disk for the next start.
test("a token renewed as the disk fills up is written when the launcher closes", async (t) => {
  const home = await newHome();
  try {
    const unmount = await mountSmallDisk(home.dataDir);
    if (!unmount) return t.skip("mounting is not allowed here");
    try {
      const account = { uuid: "069a79f444e94726a5befca90e38aaf5", username: "Steve", refreshToken: "refresh-0" };
      await writeFile(path.join(home.dataDir, "account.json"), JSON.stringify(account));
      const launcher = await openLauncher({ ...world, home });
      try {
        const { page } = launcher;
        await world.services.holdTokens();
        await page.click("#play");
        await poll("the token request", async () => (await world.services.count(tokenRoute)) === 1);
        const free = await fillUp(home.dataDir);
        await world.services.releaseTokens();
        await page.until("the launch's failure", () => document.getElementById("status-stage").textContent === "Échec du lancement");
        assert.deepEqual(await page.status(), ["Échec du lancement", "Erreur de fichier : No space left on device"]);
        await free();
      } finally {
        await launcher.close();
      }
      const stored = JSON.parse(await readFile(path.join(home.dataDir, "account.json"), "utf8"));
      assert.equal(stored.refreshToken, "refresh-1");
    } finally {
      await unmount();
    }
  } finally {
    await home.remove();
  }
});
