import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { answer, calls, commands } from "./fake-bridge.mjs";
import { openHarness, settle, shoot } from "./harness.mjs";
import { account, bootstrap, skin } from "./launcher-data.mjs";
import { pageState } from "./page-state.mjs";

let harness;
before(async () => {
  harness = await openHarness();
});
after(() => harness?.close());

const prompt = { userCode: "K7QF-M2XD", verificationUri: "https://www.microsoft.com/link", expiresIn: 900 };
const cancelled = "Erreur de connexion Microsoft : connexion annulée";
const signedOut = { bootstrap: { ok: bootstrap({ account: null }) }, sign_in_start: { ok: prompt }, sign_in_cancel: { ok: null } };
const waiting = [prompt.userCode, prompt.verificationUri, "Copier le code", "En attente de validation…"];

async function openSignedOut(script = {}, prepare) {
  const page = await harness.page(1100, 660, { ...signedOut, ...script }, prepare);
  await pageState(page);
  return page;
}

test("Play while signed out signs in through the dialog, then starts the game", async () => {
  const page = await openSignedOut({ player_skin: { ok: skin } });
  await page.click("#play");
  let state = await pageState(page);
  assert.deepEqual(state.dialog, waiting);
  assert.deepEqual(await commands(page), ["bootstrap", "sign_in_start", "sign_in_wait"]);
  await settle(page);
  await shoot(page, "sign-in-dialog");

  await answer(page, "sign_in_wait", { ok: { uuid: "b1c2", username: "zéphyr" } });
  state = await pageState(page);
  assert.deepEqual(
    [state.dialog, state.account, state.signIn, state.toast],
    [null, ["zéphyr", "Z", `url("${skin}")`], false, ["Connecté en tant que zéphyr.", ""]],
  );
  assert.deepEqual(await commands(page), ["bootstrap", "sign_in_start", "sign_in_wait", "player_skin", "play"]);
  await page.close();
});

test("closing the dialog or pressing Escape cancels the sign-in and says why", async () => {
  for (const close of [(page) => page.click("#auth-close"), (page) => page.keyboard.press("Escape")]) {
    const page = await openSignedOut();
    await page.click("#sign-in");
    await pageState(page);
    await close(page);
    // The dialog's close event comes in a task of its own, not ordered with the bridge's flush: each
    // look at the calls lets the page run more of its tasks.
    for (let looks = 0; !(await commands(page)).includes("sign_in_cancel"); looks++) assert.ok(looks < 100, "no sign_in_cancel");
    let state = await pageState(page);
    assert.equal(state.dialog, null);
    assert.deepEqual(await commands(page), ["bootstrap", "sign_in_start", "sign_in_wait", "sign_in_cancel"]);

    // The launcher's waiting sign-in ends with its cancellation.
    await answer(page, "sign_in_wait", { error: cancelled });
    state = await pageState(page);
    assert.deepEqual(
      [state.status, state.toast, state.signIn, state.play],
      [["Connexion impossible", cancelled, "error", ""], [cancelled, "error"], true, ["Se connecter", "", ""]],
    );
    assert.deepEqual(await commands(page), ["bootstrap", "sign_in_start", "sign_in_wait", "sign_in_cancel", "sign_in_cancel"]);
    await page.close();
  }
});

test("a sign-in that cannot start opens no dialog and does not play", async () => {
  const error = "Erreur réseau : connexion refusée";
  const page = await openSignedOut({ sign_in_start: { error }, sign_in_cancel: { error: "ignorée" } });
  await page.click("#play");
  const state = await pageState(page);
  assert.deepEqual([state.dialog, state.status, state.toast], [null, ["Connexion impossible", error, "error", ""], [error, "error"]]);
  assert.deepEqual(await commands(page), ["bootstrap", "sign_in_start", "sign_in_cancel"]);
  await page.close();
});

test("pressing Play twice while signed out runs one sign-in and one launch", async () => {
  // The second press comes while the launcher has not yet answered with a code.
  const page = await openSignedOut({ sign_in_start: undefined, player_skin: { error: "pas de skin" } });
  await page.click("#play");
  await page.click("#play");
  await answer(page, "sign_in_start", { ok: prompt });
  await answer(page, "sign_in_wait", { ok: account });
  assert.deepEqual(await commands(page), ["bootstrap", "sign_in_start", "sign_in_wait", "player_skin", "play"]);
  await page.close();
});

test("the dialog's copy and open buttons report in the dialog itself", async () => {
  const clipboard = (accepts) => (page) =>
    page.addInitScript((accepted) => {
      window.copied = [];
      const writeText = async (text) => {
        if (!accepted) throw new DOMException("refusé", "NotAllowedError");
        window.copied.push(text);
      };
      Object.defineProperty(navigator, "clipboard", { value: { writeText } });
    }, accepts);

  const page = await openSignedOut({ open_external: { error: "aucun navigateur" } }, clipboard(true));
  await page.click("#sign-in");
  await page.click("#auth-copy");
  assert.deepEqual((await pageState(page)).dialog, [prompt.userCode, prompt.verificationUri, "Code copié ✓", "Code copié. Passe à l'étape 2."]);
  assert.deepEqual(await page.evaluate(() => window.copied), [prompt.userCode]);
  await page.click("#auth-open");
  const state = await pageState(page);
  assert.equal(state.dialog[3], `Ouverture impossible : aucun navigateur. Ouvre ${prompt.verificationUri} à la main dans ton navigateur.`);
  assert.equal(state.toast, null);
  assert.deepEqual((await calls(page)).at(-1), { command: "open_external", args: { url: prompt.verificationUri } });
  await page.close();

  const refused = await openSignedOut({}, clipboard(false));
  await refused.click("#sign-in");
  await refused.click("#auth-copy");
  assert.deepEqual((await pageState(refused)).dialog, [
    prompt.userCode,
    prompt.verificationUri,
    "Copier le code",
    `Copie impossible, recopie le code à la main : ${prompt.userCode}`,
  ]);
  await refused.close();
});

test("signing out empties the account area; a refused sign-out keeps it", async () => {
  const page = await harness.page(1100, 660, {
    bootstrap: { ok: bootstrap() },
    player_skin: { ok: skin },
    sign_out: [{ error: "Erreur d'entrée/sortie : fichier verrouillé" }, { ok: null }],
  });
  await page.click("#sign-out");
  let state = await pageState(page);
  assert.deepEqual([state.account, state.toast], [["aube", "A", `url("${skin}")`], ["Erreur d'entrée/sortie : fichier verrouillé", "error"]]);
  await page.click("#sign-out");
  state = await pageState(page);
  assert.deepEqual([state.account, state.signIn, state.play, state.toast], [null, true, ["Se connecter", "", ""], ["Déconnecté.", ""]]);
  await page.close();
});

test("a skin that arrives after the account changed is not shown for the next player", async () => {
  const page = await harness.page(1100, 660, {
    bootstrap: { ok: bootstrap() },
    sign_out: { ok: null },
    sign_in_start: { ok: prompt },
  });
  await page.click("#sign-out");
  await page.click("#sign-in");
  await answer(page, "sign_in_wait", { ok: { uuid: "b1c2", username: "zéphyr" } });
  assert.deepEqual(await page.evaluate(() => window.fakeBridge.pendingCommands()), ["player_skin", "player_skin"]);
  await answer(page, "player_skin", { ok: skin });
  assert.deepEqual((await pageState(page)).account, ["zéphyr", "Z", ""]);
  const own = skin.replace("base64,", "base64,PHN2Zy8+");
  await answer(page, "player_skin", { ok: own });
  assert.deepEqual((await pageState(page)).account, ["zéphyr", "Z", `url("${own}")`]);
  await page.close();
});
