import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { answer, calls, commands } from "./fake-bridge.mjs";
import { openHarness, shoot } from "./harness.mjs";
import { bootstrap, settings } from "./launcher-data.mjs";
import { pageState } from "./page-state.mjs";

let harness;
before(async () => {
  harness = await openHarness();
});
after(() => harness?.close());

function settingsForm(page) {
  return page.evaluate(() => {
    const $ = (id) => document.getElementById(id);
    return {
      ram: [$("ram").value, $("ram").max, $("ram-value").textContent, $("ram-hint").textContent],
      size: [$("window-width").value, $("window-height").value],
      switches: [$("fullscreen").checked, $("keep-open").checked],
      text: [$("jvm-args").value, $("java-path").value, $("wrapper-command").value],
    };
  });
}

async function openSettings(script) {
  const page = await harness.page(1100, 660, script);
  await page.click('.nav-item[data-view="settings"]');
  return page;
}

test("the form shows the launcher's settings, the memory on the slider's grid", async () => {
  const hint = (maximum, total) => `Maximum conseillé : ${maximum} Mo (RAM détectée : ${total} Mo)`;
  const usual = { size: ["1280", ""], switches: [false, true], text: ["-XX:+UseG1GC", "", ""] };
  const cases = [
    [{}, { ram: ["6144", "14336", "6144 Mo", hint(14336, 16384)], ...usual }],
    [
      {
        settings: {
          ...settings,
          maxRamMb: 3000,
          windowWidth: 0,
          windowHeight: 720,
          fullscreen: true,
          javaPath: "/opt/java/bin/java",
          wrapperCommand: "gamemoderun",
        },
      },
      {
        ram: ["3072", "14336", "3072 Mo", hint(14336, 16384)],
        size: ["", "720"],
        switches: [true, true],
        text: ["-XX:+UseG1GC", "/opt/java/bin/java", "gamemoderun"],
      },
    ],
    // Above the maximum: the largest grid value under it.
    [{ settings: { ...settings, maxRamMb: 16000 }, maximumRamMb: 5000, totalRamMb: 7048 }, { ram: ["4608", "5000", "4608 Mo", hint(5000, 7048)], ...usual }],
    [{ settings: { ...settings, maxRamMb: 12288 }, maximumRamMb: undefined, totalRamMb: undefined }, { ram: ["8192", "8192", "8192 Mo", hint(8192, 0)], ...usual }],
  ];
  for (const [overrides, expected] of cases) {
    const page = await openSettings({ bootstrap: { ok: bootstrap({ account: null, ...overrides }) } });
    assert.deepEqual(await settingsForm(page), expected, JSON.stringify(overrides));
    await page.close();
  }
});

test("saving sends exactly the form's settings and shows what the launcher kept", async () => {
  const page = await openSettings({ bootstrap: { ok: bootstrap({ account: null }) } });
  await shoot(page, "settings");
  await page.focus("#ram");
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("ArrowRight");
  assert.equal(await page.textContent("#ram-value"), "7168 Mo");
  await page.fill("#window-width", "");
  await page.fill("#window-height", "720");
  await page.check("#fullscreen");
  await page.uncheck("#keep-open");
  await page.fill("#jvm-args", "  -Xss4m -XX:+UseZGC ");
  await page.fill("#java-path", "   ");
  await page.fill("#wrapper-command", " mangohud -- ");

  // A size the game cannot take: the browser refuses the form and nothing is sent.
  await page.fill("#window-height", "479");
  await page.click("button[type=submit]");
  assert.ok(!(await commands(page)).includes("save_settings"));
  await page.fill("#window-height", "720");
  await page.press("#wrapper-command", "Enter");

  const sent = (await calls(page)).filter((call) => call.command === "save_settings");
  assert.equal(
    JSON.stringify(sent.map((call) => call.args)),
    JSON.stringify([
      {
        settings: {
          maxRamMb: 7168,
          extraJvmArgs: "-Xss4m -XX:+UseZGC",
          javaPath: null,
          windowWidth: null,
          windowHeight: 720,
          fullscreen: true,
          keepLauncherOpen: false,
          wrapperCommand: "mangohud --",
        },
      },
    ]),
  );
  const kept = { ...sent[0].args.settings, maxRamMb: 6656, extraJvmArgs: "-Xss4m" };
  await answer(page, "save_settings", { ok: kept });
  const state = await pageState(page);
  assert.deepEqual([state.view, state.toast], ["home", ["Paramètres enregistrés.", ""]]);
  await page.click('.nav-item[data-view="settings"]');
  assert.deepEqual(await settingsForm(page), {
    ram: ["6656", "14336", "6656 Mo", "Maximum conseillé : 14336 Mo (RAM détectée : 16384 Mo)"],
    size: ["", "720"],
    switches: [true, false],
    text: ["-Xss4m", "", "mangohud --"],
  });
  await page.close();
});

test("window sizes are sent as the numbers the fields hold, and refused in French", async () => {
  const page = await openSettings({ bootstrap: { ok: bootstrap({ account: null }) } });
  const refusal = (id) => page.evaluate((field) => document.getElementById(field).validationMessage, id);
  const auto = "ou laisse vide pour la taille automatique.";
  for (const [id, value, message] of [
    ["window-width", "639", `Indique au moins 640 pixels, ${auto}`],
    ["window-height", "4.79e2", `Indique au moins 480 pixels, ${auto}`],
    ["window-width", "1000.5", `Indique un nombre entier de pixels, ${auto}`],
    ["window-width", "", ""],
  ]) {
    await page.fill(`#${id}`, value);
    assert.equal(await refusal(id), message, `${id} = "${value}"`);
  }
  // Cancelling puts the saved sizes back, which the browser accepts again.
  await page.fill("#window-height", "200");
  await page.click("#settings-cancel");
  await page.click('.nav-item[data-view="settings"]');
  assert.deepEqual([await refusal("window-width"), await refusal("window-height")], ["", ""]);

  await page.fill("#window-width", "1e3");
  await page.fill("#window-height", "7.2e2");
  await page.click("button[type=submit]");
  const sent = (await calls(page)).filter((call) => call.command === "save_settings");
  assert.deepEqual(
    sent.map((call) => [call.args.settings.windowWidth, call.args.settings.windowHeight]),
    [[1000, 720]],
  );
  await page.close();
});

test("a refused save keeps the settings view with the user's entries", async () => {
  const error = "Erreur d'entrée/sortie : disque plein";
  const page = await openSettings({ bootstrap: { ok: bootstrap() }, save_settings: { error } });
  await page.fill("#jvm-args", "-Xss8m");
  await page.click("button[type=submit]");
  const state = await pageState(page);
  assert.deepEqual([state.view, state.toast], ["settings", [error, "error"]]);
  assert.equal(await page.inputValue("#jvm-args"), "-Xss8m");
  await page.close();
});

test("edits that were not saved are dropped by Annuler and by leaving the view", async () => {
  const page = await openSettings({ bootstrap: { ok: bootstrap() } });
  const saved = await settingsForm(page);
  const navigation = () =>
    page.evaluate(() =>
      [...document.querySelectorAll(".nav-item")].map((item) => [item.dataset.view, item.classList.contains("active"), item.getAttribute("aria-current")]),
    );
  assert.deepEqual(await navigation(), [["home", false, null], ["settings", true, "page"]]);

  for (const leave of [() => page.click("#settings-cancel"), () => page.click('.nav-item[data-view="home"]')]) {
    await page.fill("#jvm-args", "-Xmx1G");
    await page.check("#fullscreen");
    await page.focus("#ram");
    await page.keyboard.press("ArrowLeft");
    await leave();
    assert.equal((await pageState(page)).view, "home");
    assert.deepEqual(await navigation(), [["home", true, "page"], ["settings", false, null]]);
    await page.click('.nav-item[data-view="settings"]');
    assert.deepEqual(await settingsForm(page), saved);
  }
  assert.ok(!(await commands(page)).includes("save_settings"));
  await page.close();
});

test("the tools call the launcher; repair leaves a note, failures a toast", async () => {
  const page = await openSettings({
    bootstrap: { ok: bootstrap({ account: null }) },
    open_game_folder: [{ ok: null }, { error: "Ouverture impossible : xdg-open absent" }],
    repair: [{ error: "Erreur d'entrée/sortie : lecture seule" }, { ok: null }],
  });
  await page.click("#open-folder");
  assert.equal((await pageState(page)).toast, null);
  await page.click("#open-folder");
  assert.deepEqual((await pageState(page)).toast, ["Ouverture impossible : xdg-open absent", "error"]);
  await page.click("#repair");
  assert.deepEqual((await pageState(page)).toast, ["Erreur d'entrée/sortie : lecture seule", "error"]);
  assert.equal(await page.textContent("#settings-note"), "");
  await page.click("#repair");
  assert.equal(await page.textContent("#settings-note"), "L'installation sera entièrement revérifiée au prochain lancement.");
  assert.deepEqual((await commands(page)).slice(1), ["open_game_folder", "open_game_folder", "repair", "repair"]);
  await page.close();
});

test("a new toast replaces the shown one and stays its full six seconds", async () => {
  const page = await harness.page(1100, 660, {
    bootstrap: { ok: bootstrap() },
    open_game_folder: { error: "premier" },
    repair: { error: "second" },
  }, (page) => page.clock.install({ time: new Date("2025-03-01T20:00:00") }));
  // From here on the page's time moves only when the test says so.
  await page.clock.pauseAt(new Date("2025-03-01T21:00:00"));
  await page.click('.nav-item[data-view="settings"]');
  await page.click("#open-folder");
  await page.clock.runFor(4000);
  assert.deepEqual((await pageState(page)).toast, ["premier", "error"]);
  await page.click("#repair");
  await page.clock.runFor(5999);
  assert.deepEqual((await pageState(page)).toast, ["second", "error"]);
  await page.clock.runFor(1);
  assert.equal((await pageState(page)).toast, null);
  await page.close();
});

// A failed start leaves the form with the page's own defaults, never the player's settings: saving
// them would replace the stored ones. The save is refused, and the tools still work.
test("after a failed start, Enregistrer keeps the stored settings and says why", async () => {
  const page = await openSettings({ bootstrap: { error: "Erreur de fichier : No space left on device" }, repair: { ok: null } });
  await page.fill("#jvm-args", "-Xss8m");
  await page.click("button[type=submit]");
  assert.deepEqual(await commands(page), ["bootstrap"], "nothing is saved");
  const state = await pageState(page);
  assert.deepEqual(
    [state.view, state.toast],
    ["settings", ["Tes paramètres n'ont pas pu être chargés au démarrage : relance le launcher pour les modifier.", "error"]],
  );
  assert.equal(await page.inputValue("#jvm-args"), "-Xss8m");
  await page.click("#repair");
  assert.deepEqual(await commands(page), ["bootstrap", "repair"]);
  await page.close();
});
