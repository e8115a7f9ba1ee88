// The real launcher on a data directory it can read but not write (a full or read-only disk, a
// directory of another user): it cannot start properly, and every press must still end in a
// message rather than a wait.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { writeFile } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";
import { promisify } from "node:util";
import { newHome, openLauncher } from "./launcher.mjs";
import { sharedWorld } from "./world.mjs";

const run = promisify(execFile);
const readOnly = "Erreur de fichier : Read-only file system";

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
