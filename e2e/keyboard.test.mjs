// The whole road of a player who uses only the keyboard (Tab, Shift+Tab, Enter, Space, Escape), in
// the real launcher, at the largest and the smallest window: sign-in, a game, the settings and
// sign-out, with real key presses through the driver.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";
import { Key } from "selenium-webdriver";
import { ending, newHome, openLauncher, thenEnd } from "./launcher.mjs";
import { sharedWorld } from "./world.mjs";

const world = sharedWorld();

async function press(page, key, { shift = false } = {}) {
  let actions = page.driver.actions();
  if (shift) actions = actions.keyDown(Key.SHIFT);
  actions = actions.keyDown(key).keyUp(key);
  if (shift) actions = actions.keyUp(Key.SHIFT);
  await actions.perform();
}

// The focused element as the player would name it: its id, its accessible label, a button's text,
// else its class; "body" when nothing holds the focus.
function focused(page) {
  return page.run(() => {
    const element = document.activeElement;
    if (element === document.body) return "body";
    return element.id || element.getAttribute("aria-label") || (element.tagName === "BUTTON" ? element.textContent.trim() : element.className);
  });
}

// Presses Tab (or Shift+Tab) until the focus is on the target, and answers the stops on the way.
async function tabTo(page, target, { shift = false, atEachStop = async () => {} } = {}) {
  const stops = [];
  while (stops.at(-1) !== target) {
    if (stops.length === 20) throw new Error(`${target} not reached: ${stops.join(", ")}`);
    await press(page, Key.TAB, { shift });
    stops.push(await focused(page));
    await atEachStop(stops.at(-1));
  }
  return stops;
}

// Whether the last words of the sign-in's step 3 lie inside the dialog's scrolling body.
function endOfStepsInSight(page) {
  return page.run(() => {
    const body = document.querySelector(".modal-body").getBoundingClientRect();
    const hint = [...document.querySelectorAll(".step-hint")].at(-1).getBoundingClientRect();
    return hint.top >= body.top && hint.bottom <= body.bottom;
  });
}

// Keyboard scrolling is animated: waits until the dialog's body has kept still for a few frames.
function scrollSettled(page) {
  return page.run(
    () =>
      new Promise((resolve) => {
        const body = document.querySelector(".modal-body");
        let last = body.scrollTop;
        let still = 0;
        const frame = () => {
          still = body.scrollTop === last ? still + 1 : 0;
          last = body.scrollTop;
          if (still === 5) resolve(true);
          else requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
      }),
  );
}

// Space until the end of the steps is in sight; each press must scroll the body.
async function readToTheEnd(page) {
  for (let presses = 0; !(await endOfStepsInSight(page)); presses++) {
    if (presses === 10) throw new Error("the end of step 3 is still out of sight");
    const before = await page.run(() => document.querySelector(".modal-body").scrollTop);
    await press(page, Key.SPACE);
    await page.until("the dialog's body to scroll", (top) => document.querySelector(".modal-body").scrollTop !== top, before);
    await scrollSettled(page);
  }
}

// A focused settings control and its label lie inside the view and clear of the footer's bar,
// unless the control is in the bar itself.
function focusClearOfTheBar(page, stop) {
  return page.until(`${stop} in sight, clear of the bar`, () => {
    const control = document.activeElement;
    const view = document.getElementById("view-settings");
    if (!view.contains(control)) return true;
    const visible = view.getBoundingClientRect();
    const bar = document.querySelector(".settings-foot");
    const inBar = bar.contains(control);
    const bottom = inBar ? visible.bottom : Math.min(visible.bottom, bar.getBoundingClientRect().top);
    return [control, ...(inBar ? [] : control.labels ?? [])].every((element) => {
      const box = element.getBoundingClientRect();
      return box.height > 0 && box.top >= visible.top && box.bottom <= bottom;
    });
  });
}

for (const [width, height] of [[1100, 660], [640, 420]]) {
  test(`the keyboard alone at ${width}×${height}: sign-in, a game, the settings, sign-out`, async () => {
    const home = await newHome();
    const launcher = await openLauncher({ ...world, home });
    const page = launcher.page;
    // What the launcher reports at its exit must not hide where the road broke.
    await thenEnd(async () => {
      await page.resize(width, height);
      // The sidebar's credit line is gone from a narrow window.
      const credit = width > 820 ? ["credit"] : [];
      assert.deepEqual(await tabTo(page, "play"), ["Accueil", "Paramètres", "sign-in", ...credit, "play"]);

      // Play while signed out opens the sign-in on the dialog's body, which the keyboard scrolls.
      await press(page, Key.ENTER);
      await page.until("the sign-in dialog", () => document.getElementById("auth-modal").open);
      assert.equal(await focused(page), "modal-body");
      // Neither window shows the whole of the steps at first.
      assert.equal(await endOfStepsInSight(page), false, "the end of step 3 at first sight");
      await readToTheEnd(page);
      assert.equal(await page.run(() => document.getElementById("auth-modal").open), true, "Space left the dialog open");
      assert.deepEqual(await page.violations(), [], "the dialog");
      const stops = [];
      for (const shift of [true, false, false]) {
        await press(page, Key.TAB, { shift });
        stops.push(await focused(page));
      }
      assert.deepEqual(stops, ["auth-close", "modal-body", "auth-copy"]);

      // Escape gives up the sign-in and gives the focus back to Play.
      await press(page, Key.ESCAPE);
      await page.until("the sign-in given up", () => document.getElementById("status-stage").textContent === "Connexion impossible");
      assert.equal(await focused(page), "play");

      // Play again, approved this time, to the end of the game.
      await page.recordStages();
      await press(page, Key.ENTER);
      await page.until("the sign-in dialog", () => document.getElementById("auth-modal").open);
      await world.services.approveSignIn();
      await page.until("the end of the game", () => window.shownStages.includes("Partie terminée"));
      assert.deepEqual([await page.text("account-name"), await page.text("play-label"), await focused(page)], ["Steve", "Jouer", "play"]);
      assert.equal((await home.runs()).length, 1);

      // Back to the settings: down the form and up again, each control clear of the sticky bar.
      assert.deepEqual(await tabTo(page, "Paramètres", { shift: true }), [...credit, "sign-out", "Paramètres"]);
      await press(page, Key.ENTER);
      await page.until("the settings", () => !document.getElementById("view-settings").classList.contains("hidden"));
      const check = (stop) => focusClearOfTheBar(page, stop);
      const form = ["ram", "window-width", "window-height", "fullscreen", "keep-open", "jvm-args", "java-path", "wrapper-command"];
      const tools = ["open-folder", "repair", "settings-cancel"];
      assert.deepEqual(await tabTo(page, "Enregistrer", { atEachStop: check }), ["sign-out", ...credit, ...form, ...tools, "Enregistrer"]);
      assert.deepEqual(await tabTo(page, "fullscreen", { shift: true, atEachStop: check }), [...form.slice(3), ...tools].reverse());
      await press(page, Key.SPACE);
      await tabTo(page, "jvm-args", { atEachStop: check });
      // Return in a field saves; the focus goes to the way back to the saved form.
      await press(page, Key.ENTER);
      // The sign-in's toast may still be up; the saving's own replaces it.
      await page.until("the saving's toast", () => document.getElementById("toast-message").textContent === "Paramètres enregistrés.");
      await page.until("the home view", () => document.getElementById("view-settings").classList.contains("hidden"));
      assert.equal(await focused(page), "Paramètres");
      const saved = JSON.parse(await readFile(path.join(home.dataDir, "settings.json"), "utf8"));
      assert.equal(saved.fullscreen, true);

      // Sign-out leaves the focus on the sign-in button that takes its place.
      assert.deepEqual(await tabTo(page, "sign-out"), ["sign-out"]);
      await press(page, Key.ENTER);
      await page.until("the player signed out", () => !document.getElementById("sign-in").classList.contains("hidden"));
      assert.equal(await focused(page), "sign-in");
      assert.deepEqual(await page.violations(), [], "home, signed out again");
    }, ending(launcher.close, home));
  });
}
