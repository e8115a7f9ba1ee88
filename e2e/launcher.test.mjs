// The real launcher in its own web view, driven as a player would through WebDriver, against the
// project's fake outside world.services. Each test starts from an empty data directory.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";
import { askSession, freePort, listening, openLauncher, withNewPlayer } from "./launcher.mjs";
import { pause } from "./processes.mjs";
import { sharedWorld } from "./world.mjs";

const routes = {
  manifest: "/distribution/static/selbor-launcher/manifest.json",
  deviceCode: "/microsoft-legacy-login/oauth20_connect.srf",
  clientJar: "/files/client.jar",
  mod: "/files/example.jar",
  runtime: "/runtime/java",
};

// A test normally ends within a minute; past this it has hung, and fails rather than hold the run.
const timeLimit = { timeout: 240_000 };

const world = sharedWorld();

// Runs the test body on a launcher started for a new player's home, then ends the session.
async function withLauncher(home, body) {
  const launcher = await openLauncher({ ...world, home });
  try {
    await body(launcher.page);
  } finally {
    await launcher.close();
  }
}

async function playToTheEnd(page) {
  await page.recordStages();
  await page.click("#play");
  return page.until("the end of the game", () => window.shownStages.includes("Partie terminée") && window.shownStages);
}

// Whether the element lies wholly inside the window and the dialog, uncovered.
function inSight(page, selector) {
  return page.run((target) => {
    const element = document.querySelector(target);
    const box = element.getBoundingClientRect();
    const dialog = document.getElementById("auth-modal").getBoundingClientRect();
    const inside = box.height > 0 && box.top >= Math.max(0, dialog.top) && box.bottom <= Math.min(innerHeight, dialog.bottom);
    return inside && element.contains(document.elementFromPoint(box.left + 4, box.top + box.height / 2));
  }, selector);
}

function holdsInOrder(args, part) {
  return args.some((_, start) => part.every((word, i) => args[start + i] === word));
}

test("a new player: the community's home, sign-in, a first and a second game, sign-out", timeLimit, () =>
  withNewPlayer((home) =>
    withLauncher(home, async (page) => {
      assert.deepEqual(
        [await page.text("server-name"), await page.text("server-news"), await page.status(), await page.text("play-label")],
        ["Brumeval", "Saison 3 ouverte", ["Prêt", "1 mod suivi"], "Se connecter"],
      );
      // The background comes from the distribution server, moved here at run time: the page's
      // policy must let it through.
      await page.until("the background", () => getComputedStyle(document.getElementById("backdrop")).backgroundImage !== "none");
      assert.equal(await page.policyRefuses(world.services.env.THORNVALE_ENDPOINT_DISTRIBUTION + "/static/backdrop.png"), false);
      assert.deepEqual(await page.violations(), [], "home, signed out");

      await page.click("#sign-in");
      await page.until("the sign-in dialog", () => document.getElementById("auth-modal").open);
      assert.deepEqual([await page.text("auth-code"), await page.text("auth-note")], ["E2E-CODE", "En attente de validation…"]);
      for (const [width, height] of [[1100, 660], [640, 420]]) {
        await page.resize(width, height);
        assert.deepEqual([await inSight(page, "#auth-note"), await inSight(page, ".trust")], [true, true], `${width}×${height}`);
        await page.screenshot(`webview-sign-in-dialog-${width}x${height}`);
        assert.deepEqual(await page.violations(), [], `dialog at ${width}×${height}`);
      }
      await page.resize(1100, 660);

      await world.services.approveSignIn();
      await page.until("the player signed in", () => !document.getElementById("auth-modal").open && !document.getElementById("account").classList.contains("hidden"));
      assert.deepEqual(await page.toast(), ["Connecté en tant que Steve.", false]);
      assert.equal(await page.text("account-name"), "Steve");
      await page.until("the skin", () => document.getElementById("account-head").classList.contains("skin"));
      assert.deepEqual(await page.violations(), [], "home, signed in");

      // The first game, seen in the middle of its downloads.
      await world.services.holdMods();
      await page.recordStages();
      await page.click("#play");
      await page.until("the mods' download", () => document.getElementById("status-stage").textContent === "Téléchargement des mods");
      assert.deepEqual([await page.text("play-label"), await page.run(() => document.activeElement.id)], ["Démarrage…", "play"]);
      assert.notEqual(await page.text("progress"), null);
      assert.deepEqual(await page.violations(), [], "launch in progress");
      await world.services.releaseMods();
      const stages = await page.until("the end of the game", () => window.shownStages.includes("Partie terminée") && window.shownStages);
      for (const stage of ["Préparation…", "Installation de Minecraft 1.21", "Installation de Java", "Démarrage du jeu", "Partie terminée"])
        assert.ok(stages.includes(stage), `${stage} in ${stages}`);
      assert.deepEqual([await page.text("play-label"), await page.text("progress")], ["Jouer", null]);
      const [run] = await home.runs();
      assert.ok(holdsInOrder(run, ["--username", "Steve", "--uuid", "069a79f444e94726a5befca90e38aaf5"]), run.join(" "));
      assert.ok(holdsInOrder(run, ["--server", "play.example.net", "--port", "25570"]), run.join(" "));
      assert.ok(run.includes("-Dcommunity=1"), run.join(" "));

      const downloads = async () => Promise.all([routes.clientJar, routes.mod, routes.runtime].map((route) => world.services.count(route)));
      const first = await downloads();
      assert.deepEqual(first, [1, 1, 1]);
      const again = await playToTheEnd(page);
      assert.ok(!again.includes("Installation de Minecraft 1.21"), again.join(" / "));
      assert.deepEqual(await downloads(), first, "a second game downloads nothing");
      assert.equal((await home.runs()).length, 2);

      await page.click("#sign-out");
      await page.until("the player signed out", () => !document.getElementById("sign-in").classList.contains("hidden"));
      assert.deepEqual(await page.toast(), ["Déconnecté.", false]);
      assert.equal(await page.text("account"), null);
    }),
  ));

test("settings are saved and kept over a restart", timeLimit, () =>
  withNewPlayer(async (home) => {
    await withLauncher(home, async (page) => {
      await page.click('.nav-item[data-view="settings"]');
      assert.deepEqual(await page.violations(), [], "settings");
      await page.type("#window-width", "1e3");
      await page.type("#window-height", "7.2e2");
      await page.type("#jvm-args", "-Xss4m");
      await page.click("#fullscreen");
      await page.click("button[type=submit]");
      assert.deepEqual(await page.toast(), ["Paramètres enregistrés.", false]);
    });
    const saved = JSON.parse(await readFile(path.join(home.dataDir, "settings.json"), "utf8"));
    assert.deepEqual([saved.windowWidth, saved.windowHeight, saved.extraJvmArgs, saved.fullscreen], [1000, 720, "-Xss4m", true]);
    await withLauncher(home, async (page) => {
      await page.click('.nav-item[data-view="settings"]');
      const form = await page.run(() =>
        ["window-width", "window-height", "jvm-args"].map((id) => document.getElementById(id).value).concat(document.getElementById("fullscreen").checked),
      );
      assert.deepEqual(form, ["1000", "720", "-Xss4m", true]);
    });
  }));

test("a failing service is told in French", timeLimit, () =>
  withNewPlayer(async (home) => {
    await world.services.fail("POST", routes.deviceCode, 503);
    await withLauncher(home, async (page) => {
      await page.click("#sign-in");
      const [text, error] = await page.toast();
      assert.equal(error, true);
      assert.match(text, /^Erreur .*503/);
      assert.deepEqual(await page.status(), ["Connexion impossible", text]);
    });

    await world.services.fail("GET", routes.manifest, 500);
    await withLauncher(home, async (page) => {
      const [stage, reason] = await page.status();
      assert.equal(stage, "Hors ligne");
      assert.match(reason, /500/);
      await page.resize(640, 420);
      assert.deepEqual(await page.violations(), [], "offline, narrow");
    });
  }));

// An automated web view obeys whoever holds the driver's socket, and so does WebKit's remote
// inspector on the address its variable names: only the player's own argument opens either. A
// session normally opens in well under a second; the launcher must be up, its window shown, for a
// refusal to count.
test("without --automation, or with anything beside it, no driver or inspector gets in", timeLimit, () =>
  withNewPlayer(async (home) => {
    for (const args of [[], ["--automation", "--other"]]) {
      const env = { WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${await freePort()}` };
      // Every inspector address the launcher was started with, and whether something answers there.
      const meanwhile = async (launcher) => {
        const variables = (await readFile(`/proc/${launcher}/environ`, "utf8")).split("\0");
        const addresses = variables.filter((variable) => variable.startsWith("WEBKIT_INSPECTOR_")).map((variable) => variable.split("="));
        return Promise.all(addresses.map(async ([name, address]) => [name, await listening(address)]));
      };
      const { opened, running, seen } = await askSession({ ...world, home, args, bound: 3000, env, meanwhile });
      assert.deepEqual([opened, running], [false, true], JSON.stringify(args));
      assert.ok(seen.some(([name]) => name === "WEBKIT_INSPECTOR_HTTP_SERVER"), JSON.stringify(seen));
      assert.deepEqual(seen.filter(([, answers]) => answers), [], JSON.stringify(args));
    }
  }));

// The launcher must live through the web engine's own clean-up of an idle page: ten seconds
// without a word between the page and the launcher were enough to end it once.
test("a launcher left idle still plays", timeLimit, () =>
  withNewPlayer((home) =>
    withLauncher(home, async (page) => {
      await pause(30_000);
      await page.click("#sign-in");
      await page.until("the sign-in dialog", () => document.getElementById("auth-modal").open);
      await world.services.approveSignIn();
      await page.until("the player signed in", () => !document.getElementById("account").classList.contains("hidden"));
      const stages = await playToTheEnd(page);
      assert.ok(stages.includes("Démarrage du jeu"), stages.join(" / "));
    }),
  ));
