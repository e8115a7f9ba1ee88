// A repository that answers a library's address with a page of mirrors (a 300 with no Location), or
// with the jar's first half as a 206 that no range asked for, instead of the whole jar. The library
// is named by its Maven coordinate alone, so nothing would ever check a file kept from that answer:
// Play must fail and keep nothing, and the next Play install it.
import assert from "node:assert/strict";
import { mkdir, readdir, readFile, writeFile } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";
import { ending, newHome, openLauncher, thenEnd } from "./launcher.mjs";
import { sharedWorld } from "./world.mjs";

const libraryRoute = "/maven/net/example/intermediary/1.21/intermediary-1.21.jar";
const libraryFile = path.join("minecraft", "libraries", "net/example/intermediary/1.21/intermediary-1.21.jar");
const timeLimit = { timeout: 240_000 };

const world = sharedWorld();

// A player who signed in on an earlier day.
async function signedInHome() {
  const home = await newHome();
  await mkdir(home.dataDir, { recursive: true });
  const account = { uuid: "069a79f444e94726a5befca90e38aaf5", username: "Steve", refreshToken: "refresh-0" };
  await writeFile(path.join(home.dataDir, "account.json"), JSON.stringify(account));
  return home;
}

// The names in the directory, none when it is missing.
const namesIn = (directory) => readdir(directory).catch(() => []);

const answers = [
  { what: "a page of mirrors", give: () => world.services.pageLibraryOnce(), status: "300 Multiple Choices" },
  { what: "the jar's first half", give: () => world.services.cutLibraryOnce(), status: "206 Partial Content" },
];

for (const answer of answers) {
  test(`a library answered with ${answer.what} is never kept, and the next Play installs it`, timeLimit, async () => {
    const home = await signedInHome();
    const launcher = await openLauncher({ ...world, home });
    const { page } = launcher;
    const library = path.join(home.dataDir, libraryFile);
    const libraryUrl = new URL(world.services.env.THORNVALE_ENDPOINT_DISTRIBUTION).origin + libraryRoute;
    await thenEnd(async () => {
      await answer.give();
      await page.click("#play");
      await page.until("the launch's failure", () => document.getElementById("status-stage").textContent === "Échec du lancement");
      const failure = `Erreur d'installation : network error: HTTP status ${answer.status} for ${libraryUrl}`;
      assert.deepEqual(await page.status(), ["Échec du lancement", failure]);
      assert.deepEqual(await page.toast(), [failure, true]);
      assert.deepEqual(await namesIn(path.dirname(library)), [], "neither the answer nor a temporary file is kept");
      assert.equal(await world.services.count(libraryRoute), 1);
      assert.deepEqual(await home.runs(), []);

      await page.recordStages();
      await page.click("#play");
      await page.until("the end of the game", () => window.shownStages.includes("Partie terminée"));
      assert.equal(await readFile(library, "utf8"), "intermediary jar bytes");
      assert.equal(await world.services.count(libraryRoute), 2);
      assert.equal((await home.runs()).length, 1);
    }, ending(launcher.close, home));
  });
}
