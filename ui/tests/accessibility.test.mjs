import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { inflateSync } from "node:zlib";
import { pageViolations } from "./axe.mjs";
import { answer, calls, emit } from "./fake-bridge.mjs";
import { openHarness, settle, shoot } from "./harness.mjs";
import { bootstrap, progress, progressEvent, skin } from "./launcher-data.mjs";
import { pageState } from "./page-state.mjs";

let harness;
before(async () => {
  harness = await openHarness();
});
after(() => harness?.close());

const prompt = { userCode: "K7QF-M2XD", verificationUri: "https://www.microsoft.com/link", expiresIn: 900 };
const signedIn = { bootstrap: { ok: bootstrap({ updateAvailable: true }) }, player_skin: { ok: skin } };
const signedOut = { bootstrap: { ok: bootstrap({ account: null, updateAvailable: true }) }, sign_in_start: { ok: prompt } };
const offlineReason =
  "Erreur réseau : impossible de joindre https://selbor.quorbex.com/static/selbor-launcher/manifest.json (délai dépassé après 30 secondes)";

// Each main state, reached the way a user reaches it.
const states = [
  ["home signed out", signedOut, async () => {}],
  ["home signed in", signedIn, async () => {}],
  ["sign-in dialog", signedOut, (page) => page.click("#sign-in")],
  ["progress", signedIn, async (page) => {
    await page.click("#play");
    await emit(page, progressEvent, progress("Téléchargement des mods", { globalPercent: 42 }));
  }],
  ["settings", signedIn, (page) => page.click('.nav-item[data-view="settings"]')],
  ["offline", { bootstrap: { ok: bootstrap({ manifest: null, manifestError: offlineReason }) } }, async () => {}],
];

test("axe finds nothing serious in any main state, wide or narrow", async () => {
  for (const [width, height] of [[1100, 660], [820, 660], [640, 420]]) {
    for (const [name, script, reach] of states) {
      const page = await harness.page(width, height, script);
      await pageState(page);
      await reach(page);
      await settle(page);
      assert.deepEqual(await pageViolations(page), [], `${name} at ${width}×${height}`);
      await page.close();
    }
  }
});

test("the narrow sidebar's icon buttons keep a name and a tooltip, sign-out included", async () => {
  for (const [script, selectors] of [
    [signedOut, ['.nav-item[data-view="home"]', '.nav-item[data-view="settings"]', "#update-badge", "#sign-in"]],
    [signedIn, ["#sign-out"]],
  ]) {
    const page = await harness.page(820, 660, script);
    await pageState(page);
    for (const selector of selectors) {
      const button = page.locator(selector);
      assert.ok(await button.isVisible(), selector);
      const name = await button.getAttribute("aria-label");
      assert.ok(name, selector);
      assert.equal(await button.getAttribute("title"), name, selector);
    }
    await page.close();
  }
});

test("what the launcher is doing reaches a screen reader: live status and a progress bar", async () => {
  const page = await harness.page(1100, 660, signedIn);
  await pageState(page);
  const live = () =>
    page.evaluate(() => {
      const row = document.getElementById("status-row");
      const bar = document.getElementById("progress");
      return [row.getAttribute("role"), row.textContent.replace(/\s+/g, " ").trim(), bar.getAttribute("role"), bar.getAttribute("aria-valuenow")];
    });
  await page.click("#play");
  assert.deepEqual(await live(), ["status", "Préparation…", "progressbar", null]);
  await emit(page, progressEvent, progress("Installation de Java", { globalPercent: 58 }));
  assert.deepEqual(await live(), ["status", "Installation de Java 58%", "progressbar", "58"]);
  await emit(page, "thornvale://game", { status: "started", code: null });
  assert.deepEqual((await live()).slice(0, 2), ["status", "Jeu lancé Bon jeu !"]);
  await page.close();
});

test("Play pressed from the keyboard keeps the focus on the busy button", async () => {
  const page = await harness.page(1100, 660, signedIn);
  await pageState(page);
  await page.focus("#play");
  await page.keyboard.press("Enter");
  assert.deepEqual((await pageState(page)).play, ["Démarrage…", "disabled", "busy"]);
  assert.equal(await page.evaluate(() => document.activeElement.id), "play");
  // A second press while busy starts nothing.
  await page.keyboard.press("Enter");
  assert.deepEqual((await calls(page)).filter((call) => call.command === "play").length, 1);
  await page.close();
});

// Whether the element is wholly inside the viewport and the dialog, and not covered by anything.
function inSight(page, id) {
  return page.evaluate((target) => {
    const element = document.getElementById(target);
    const box = element.getBoundingClientRect();
    const dialog = document.getElementById("auth-modal").getBoundingClientRect();
    const inside = box.top >= Math.max(0, dialog.top) && box.bottom <= Math.min(innerHeight, dialog.bottom);
    const hit = document.elementFromPoint(box.left + 4, box.top + box.height / 2);
    return inside && box.height > 0 && element.contains(hit);
  }, id);
}

test("the dialog's note and trust row are in sight at the largest and the smallest window", async () => {
  for (const [width, height] of [[1100, 660], [640, 420]]) {
    const page = await harness.page(width, height, { ...signedOut, open_external: { error: "xdg-open absent" } });
    await pageState(page);
    await page.click("#sign-in");
    await settle(page);
    await page.evaluate(() => document.querySelector(".trust").setAttribute("id", "trust-row"));
    assert.deepEqual([await inSight(page, "auth-note"), await inSight(page, "trust-row")], [true, true], `${width}×${height}`);
    // The longest note, with the address to open by hand, too.
    await page.click("#auth-open");
    await pageState(page);
    assert.match(await page.textContent("#auth-note"), /Ouvre https:\/\/www\.microsoft\.com\/link à la main/);
    assert.equal(await inSight(page, "auth-note"), true, `${width}×${height}, open failure`);
    await shoot(page, `sign-in-dialog-${width}x${height}`);
    await page.close();
  }
});

// The colour of one pixel of the page as shown. A 1 × 1 PNG's only row is its pixel whatever its
// filter, since a filter only refers to neighbours that are all zero here.
async function pixelAt(page, x, y) {
  const png = await page.screenshot({ clip: { x: Math.round(x), y: Math.round(y), width: 1, height: 1 } });
  const chunks = [];
  for (let at = 8; at < png.length; ) {
    const length = png.readUInt32BE(at);
    if (png.toString("latin1", at + 4, at + 8) === "IDAT") chunks.push(png.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  return [...inflateSync(Buffer.concat(chunks)).subarray(1, 4)];
}

test("a toast shown while the dialog is open is above its backdrop", async () => {
  // A launch still running when the player signs out and starts signing in again fails.
  const page = await harness.page(1100, 660, { ...signedIn, sign_out: { ok: null }, sign_in_start: { ok: prompt } });
  await pageState(page);
  await page.click("#play");
  await page.click("#sign-out");
  await pageState(page);
  await page.click("#sign-in");
  assert.notEqual((await pageState(page)).dialog, null);
  await answer(page, "play", { error: "Erreur réseau : serveur injoignable" });
  assert.deepEqual((await pageState(page)).toast, ["Erreur réseau : serveur injoignable", "error"]);
  // The toast's own background (#1b1416), not darkened by the dialog's backdrop, once it has come in.
  await settle(page);
  const box = await page.locator("#toast").boundingBox();
  const pixel = await pixelAt(page, box.x + 6, box.y + box.height / 2);
  assert.ok([0x1b, 0x14, 0x16].every((channel, i) => Math.abs(pixel[i] - channel) <= 3), `${pixel}`);
  await shoot(page, "toast-over-dialog");
  await page.close();
});

test("the offline reason shows whole under the pointer and the keyboard focus", async () => {
  const page = await harness.page(820, 660, { bootstrap: { ok: bootstrap({ manifest: null, manifestError: offlineReason }) } });
  assert.deepEqual((await pageState(page)).status, ["Hors ligne", offlineReason, "error", ""]);
  const cut = () => page.evaluate(() => {
    const detail = document.getElementById("status-detail");
    return detail.scrollWidth > detail.clientWidth;
  });
  assert.equal(await cut(), true, "the reason is too long for one line here");
  assert.equal(await page.getAttribute("#status-row", "title"), `Hors ligne : ${offlineReason}`);
  await page.hover("#status-row");
  assert.equal(await cut(), false);
  await page.mouse.move(0, 0);
  await page.focus("#play");
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement.id), "status-row");
  assert.equal(await cut(), false);
  await page.close();
});
