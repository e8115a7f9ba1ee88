import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { answer, commands, emit } from "./fake-bridge.mjs";
import { openHarness, shoot } from "./harness.mjs";
import { bootstrap, gameEvent, progress, progressEvent, skin } from "./launcher-data.mjs";
import { pageState } from "./page-state.mjs";

let harness;
before(async () => {
  harness = await openHarness();
});
after(() => harness?.close());

const signedIn = { bootstrap: { ok: bootstrap() }, player_skin: { ok: skin } };

async function launchState(page) {
  const state = await pageState(page);
  return [state.status, state.progress, state.play];
}

test("a launch shows its progress and the game's life, then ends its busy state", async () => {
  const page = await harness.page(1100, 660, signedIn);
  await page.click("#play");
  assert.deepEqual(await launchState(page), [["Préparation…", "", "", "busy"], "indeterminate", ["Démarrage…", "disabled", "busy"]]);

  const steps = [
    [progress("Vérification des mises à jour"), "", "indeterminate"],
    [progress("Téléchargement des mods et fichiers", { globalPercent: 42.4, current: 3, total: 7 }), "42%", "42%"],
    [progress("Téléchargement des mods et fichiers", { globalPercent: 99.5 }), "100%", "100%"],
    [progress("Installation de Java", { globalPercent: -3 }), "0%", "0%"],
    [progress("Installation de Java", { globalPercent: 130 }), "100%", "100%"],
    [progress("Installation de Minecraft 1.20.1", { current: 3, total: 4 }), "75%", "75%"],
    [progress("Installation de Minecraft 1.20.1", { current: 9, total: 4 }), "100%", "100%"],
    [progress("Installation de Minecraft 1.20.1", { current: 3, total: 0 }), "", "indeterminate"],
  ];
  for (const [payload, detail, bar] of steps) {
    await emit(page, progressEvent, payload);
    assert.deepEqual(await launchState(page), [[payload.stage, detail, "", "busy"], bar, ["Démarrage…", "disabled", "busy"]], JSON.stringify(payload));
  }
  await emit(page, progressEvent, progress("Téléchargement des mods et fichiers", { globalPercent: 42.4 }));
  await shoot(page, "play-progress");

  await emit(page, gameEvent, { status: "started", code: null });
  assert.deepEqual(await launchState(page), [["Jeu lancé", "Bon jeu !", "", ""], null, ["Démarrage…", "disabled", "busy"]]);
  await shoot(page, "play-started");

  await emit(page, gameEvent, { status: "exited", code: 1 });
  assert.deepEqual(await launchState(page), [["Partie terminée", "code de sortie 1", "", ""], null, ["Jouer", "", ""]]);
  await answer(page, "play", { ok: null });
  assert.deepEqual(await launchState(page), [["Partie terminée", "code de sortie 1", "", ""], null, ["Jouer", "", ""]]);
  assert.equal((await pageState(page)).toast, null);
  await page.close();
});

test("the end of a game reads its exit code", async () => {
  const page = await harness.page(1100, 660, signedIn);
  for (const [code, detail] of [[0, ""], [null, ""], [1, "code de sortie 1"], [-1, "code de sortie -1"], [255, "code de sortie 255"]]) {
    await emit(page, gameEvent, { status: "exited", code });
    assert.deepEqual((await pageState(page)).status, ["Partie terminée", detail, "", ""], String(code));
  }
  await page.close();
});

test("a failed launch shows the launcher's error and lets the player try again", async () => {
  const error = "Erreur de lancement : java introuvable";
  const page = await harness.page(1100, 660, { ...signedIn, play: [{ error }] });
  await page.click("#play");
  const state = await pageState(page);
  assert.deepEqual(
    [state.status, state.progress, state.play, state.toast],
    [["Échec du lancement", error, "error", ""], null, ["Jouer", "", ""], [error, "error"]],
  );
  await shoot(page, "play-failed");
  await page.click("#play");
  assert.deepEqual(await commands(page), ["bootstrap", "player_skin", "play", "play"]);
  await page.close();
});

// A failed start leaves the page not knowing whether anyone is signed in: Play must still reach the
// launcher, whose answer tells why nothing can start, rather than open a sign-in that waits for
// Microsoft.
test("after a failed start, Play asks the launcher and shows its answer", async () => {
  const error = "Erreur de fichier : Read-only file system";
  const page = await harness.page(1100, 660, { bootstrap: { error }, play: { error } });
  await page.click("#play");
  const state = await pageState(page);
  assert.deepEqual(
    [state.status, state.progress, state.play, state.toast],
    [["Échec du lancement", error, "error", ""], null, ["Jouer", "", ""], [error, "error"]],
  );
  assert.deepEqual(await commands(page), ["bootstrap", "play"]);
  await page.close();
});

// The launcher's answer is the page's first news that nobody is signed in: the player is taken to
// the sign-in, the sidebar offers it too, and once signed in the game starts.
test("after a failed start, Play that finds nobody signed in opens the sign-in", async () => {
  const prompt = { userCode: "K7QF-M2XD", verificationUri: "https://www.microsoft.com/link", expiresIn: 900 };
  const page = await harness.page(1100, 660, {
    bootstrap: { error: "Erreur de fichier : No space left on device" },
    play: [{ error: "Erreur de connexion Microsoft : aucun compte connecté" }],
    sign_in_start: { ok: prompt },
    player_skin: { ok: skin },
  });
  await page.click("#play");
  let state = await pageState(page);
  assert.deepEqual(
    [state.dialog, state.signIn, state.play, state.progress],
    [[prompt.userCode, prompt.verificationUri, "Copier le code", "En attente de validation…"], true, ["Se connecter", "", ""], null],
  );
  assert.deepEqual(await commands(page), ["bootstrap", "play", "sign_in_start", "sign_in_wait"]);

  await answer(page, "sign_in_wait", { ok: { uuid: "b1c2", username: "zéphyr" } });
  state = await pageState(page);
  assert.deepEqual([state.dialog, state.signIn, state.play], [null, false, ["Démarrage…", "disabled", "busy"]]);
  assert.deepEqual(await commands(page), ["bootstrap", "play", "sign_in_start", "sign_in_wait", "player_skin", "play"]);
  await page.close();
});
