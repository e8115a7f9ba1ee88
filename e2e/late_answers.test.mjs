// Commands that answer long after the web engine has gone idle, as a Play does (its downloads held
// by the services, or its Java probe run to its bound) and as a whole game session does: the web
// engine lets the script context of the page's messages go after about ten seconds without any,
// and makes a new one for the next message. Five such answers in one launcher, each with other page
// traffic between the command and its answer: the launcher lives on and the page takes every answer.
// Once through WebDriver, and once with a player's keys alone, with nothing but the launcher itself
// between the player and the page.
import assert from "node:assert/strict";
import { chmod, mkdir, rm, writeFile } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";
import { ending, newHome, openLauncher, startForPlayer, thenEnd } from "./launcher.mjs";
import { pause } from "./processes.mjs";
import { sharedWorld } from "./world.mjs";

const routes = { mod: "/files/example.jar", runtime: "/runtime/java" };
// Longer than the engine's idle time, with nothing said between the page and the launcher.
const idle = 12_000;
// The rounds of one launcher: a Play held at its mods' download, or one that ends on the Java
// probe's bound because the runtime cannot be installed and the `java` on the PATH never answers.
const rounds = ["held", "java", "held", "java", "held"];
const javaRefused = /^Erreur d'installation : .*Installe Java 21 manuellement puis réessaie$/;
const timeLimit = { timeout: 420_000 };

const world = sharedWorld();

// A `java` first on the launcher's PATH that never answers, so that the probe runs to its bound.
async function silentJava(home) {
  const bin = path.join(home.home, "bin");
  await mkdir(bin, { recursive: true });
  await writeFile(path.join(bin, "java"), "#!/bin/sh\nexec sleep 3600\n");
  await chmod(path.join(bin, "java"), 0o755);
  return { PATH: `${bin}:${process.env.PATH}` };
}

// Makes the round's Play wait past the engine's idle time: the mod's download held (the copy of
// an earlier round removed, so that it is downloaded again), or the runtime refused (the one
// installed by an earlier round removed) so that the probe runs.
async function prepareRound(kind, home) {
  if (kind === "held") {
    await rm(path.join(home.dataDir, "instance", "mods", "example.jar"), { force: true });
    return world.services.holdMods();
  }
  await world.services.fail("GET", routes.runtime, 503);
  await rm(path.join(home.dataDir, "minecraft", "runtime"), { recursive: true, force: true });
}

test("answers given after the web engine went idle reach the page, five in one launcher", timeLimit, async () => {
  const home = await newHome();
  const launcher = await openLauncher({ ...world, home, env: await silentJava(home) });
  const page = launcher.page;
  await thenEnd(async () => {
    await page.click("#sign-in");
    await page.until("the sign-in dialog", () => document.getElementById("auth-modal").open);
    await world.services.approveSignIn();
    await page.until("the player signed in", () => !document.getElementById("account").classList.contains("hidden"));

    for (const [round, kind] of rounds.entries()) {
      await prepareRound(kind, home);
      await page.recordStages();
      await page.run(() => document.getElementById("toast").classList.add("hidden"));
      await page.click("#play");
      const waitingStage = kind === "held" ? "Téléchargement des mods" : "Installation de Java";
      await page.until(`round ${round}: ${waitingStage}`, (stage) => window.shownStages.includes(stage), waitingStage);
      await pause(idle);

      // Other traffic while the Play waits: a command through the bridge, and the settings saved
      // through their form (a command, then the page's own views).
      const skin = await page.run(() => window.__THORNVALE__.invoke("player_skin").then((url) => typeof url));
      assert.equal(skin, "string", `round ${round}: the skin`);
      await page.click('.nav-item[data-view="settings"]');
      await page.click("button[type=submit]");
      assert.deepEqual(await page.toast(), ["Paramètres enregistrés.", false], `round ${round}: the settings`);
      await page.click('.nav-item[data-view="home"]');

      if (kind === "held") {
        await world.services.releaseMods();
        const stages = await page.until("the end of the game", () => window.shownStages.includes("Partie terminée") && window.shownStages);
        assert.ok(stages.includes("Démarrage du jeu"), `round ${round}: ${stages.join(" / ")}`);
      } else {
        const [text, error] = await page.until(
          "the Play's failure",
          () => !document.getElementById("toast").classList.contains("hidden") && document.getElementById("toast").classList.contains("error") && [document.getElementById("toast-message").textContent, true],
        );
        assert.equal(error, true);
        assert.match(text, javaRefused, `round ${round}`);
        await world.services.serve();
      }
      assert.equal(await page.text("play-label"), "Jouer", `round ${round}: Play is free again`);
    }
    assert.equal((await home.runs()).length, rounds.filter((kind) => kind === "held").length);
  }, ending(launcher.close, home));
});

// The answers the launcher gave to one command, from the index on; null when there is none.
function answersTo(answers, command, from = 0) {
  const found = answers.slice(from).filter(([name]) => name === command);
  return found.length > 0 ? found : null;
}

test("answers given after the web engine went idle reach a player's page, keys alone, no driver", timeLimit, async () => {
  const home = await newHome();
  const launcher = await startForPlayer({ ...world, home }, await silentJava(home));
  await thenEnd(async () => {
    // Tab stops of a signed-out home in the window's first size: Accueil, Paramètres, the sign-in,
    // the credit line, Play. Play while signed out signs in first, then plays.
    await prepareRound(rounds[0], home);
    let modRequests = await world.services.count(routes.mod);
    await launcher.keys(...Array(5).fill("Tab"), "Return");
    await launcher.until("the sign-in", async () => answersTo(await launcher.answers(), "sign_in_start"));
    await world.services.approveSignIn();
    for (const [round, kind] of rounds.entries()) {
      const before = (await launcher.answers()).length;
      if (round > 0) {
        await prepareRound(kind, home);
        modRequests = await world.services.count(routes.mod);
        await launcher.keys("Return");
      }
      if (kind === "held") await launcher.until("the held download", async () => (await world.services.count(routes.mod)) > modRequests);
      await pause(idle);

      // Other traffic while the Play waits: Paramètres (three stops back, past the sign-out and the
      // credit line), then down the form to Enregistrer (the sign-out, the credit line, eight
      // fields, three tools), which saves and brings the focus back to Paramètres, three stops
      // before Play.
      await launcher.keys(...Array(3).fill("shift+Tab"), "Return", ...Array(14).fill("Tab"), "Return");
      await launcher.until("the settings saved", async () => answersTo(await launcher.answers(), "save_settings", before));
      await launcher.keys(...Array(3).fill("Tab"));

      if (kind === "held") await world.services.releaseMods();
      const [play] = await launcher.until(`round ${round}'s answer`, async () => answersTo(await launcher.answers(), "play", before));
      if (kind === "held") assert.deepEqual(play, ["play", "ok", "null"], `round ${round}`);
      else {
        assert.equal(play[1], "error", `round ${round}`);
        assert.match(play[2], javaRefused, `round ${round}`);
        await world.services.serve();
      }
      assert.deepEqual(answersTo(await launcher.answers(), "save_settings", before).map(([, outcome]) => outcome), ["ok"], `round ${round}`);
      await pause(500);
      assert.ok(launcher.running(), `round ${round}: the launcher runs`);
    }
    assert.equal((await home.runs()).length, rounds.filter((kind) => kind === "held").length);
    await launcher.screenshot("player-after-late-answers");
  }, ending(launcher.stop, home));
});
