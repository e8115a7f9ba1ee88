// Where the keyboard focus goes and what it can reach: the sign-in dialog's scrolling body, the
// controls that disappear under the focus, and fields revealed under the settings' sticky footer.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { answer } from "./fake-bridge.mjs";
import { openHarness, settle } from "./harness.mjs";
import { account, bootstrap, settings } from "./launcher-data.mjs";
import { pageState } from "./page-state.mjs";

let harness;
before(async () => {
  harness = await openHarness();
});
after(() => harness?.close());

const prompt = { userCode: "K7QF-M2XD", verificationUri: "https://www.microsoft.com/link", expiresIn: 900 };
const signedOut = { bootstrap: { ok: bootstrap({ account: null }) }, sign_in_start: { ok: prompt }, sign_in_cancel: { ok: null } };

// The focused element: "body" when nothing holds the focus, else its id, else its class.
function focused(page) {
  return page.evaluate(() => {
    const element = document.activeElement;
    return element === document.body ? "body" : element.id || element.className;
  });
}

// Waits, frame by frame, until the dialog's body has left the scroll position it had, then, since
// keyboard scrolling is animated, until it has kept still for a few frames. (The page's security
// policy forbids the evaluated strings of playwright's own waiting.)
function scrolledFrom(page, before) {
  return page.evaluate(
    (top) =>
      new Promise((resolve, reject) => {
        const body = document.querySelector(".modal-body");
        let frames = 0;
        let still = 0;
        let last = top;
        const frame = () => {
          still = body.scrollTop !== top && body.scrollTop === last ? still + 1 : 0;
          last = body.scrollTop;
          if (still === 5) resolve();
          else if (++frames === 1000) reject(new Error("the dialog's body did not scroll"));
          else requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
      }),
    before,
  );
}

test("the sign-in dialog opens on its scrolling body, which Space scrolls to the end of step 3", async () => {
  const page = await harness.page(640, 420, signedOut);
  await pageState(page);
  await page.focus("#sign-in");
  await page.keyboard.press("Enter");
  await settle(page);
  assert.equal(await focused(page), "modal-body");
  const lastHint = () =>
    page.evaluate(() => {
      const body = document.querySelector(".modal-body").getBoundingClientRect();
      const hint = [...document.querySelectorAll(".step-hint")].at(-1).getBoundingClientRect();
      return hint.top >= body.top && hint.bottom <= body.bottom;
    });
  assert.equal(await lastHint(), false, "this window is too small for the whole body");
  for (let presses = 0; !(await lastHint()); presses++) {
    assert.ok(presses < 10, "the end of step 3 is still out of sight");
    const top = await page.evaluate(() => document.querySelector(".modal-body").scrollTop);
    await page.keyboard.press("Space");
    await scrolledFrom(page, top);
  }
  assert.notEqual((await pageState(page)).dialog, null, "Space did not close the dialog");

  // The body is a stop between the close button and the first step's button, both ways.
  const stops = [];
  for (const key of ["Tab", "Shift+Tab", "Shift+Tab", "Tab"]) {
    await page.keyboard.press(key);
    stops.push(await focused(page));
  }
  assert.deepEqual(stops, ["auth-copy", "modal-body", "auth-close", "modal-body"]);
  await page.close();
});

test("the focus stays on a control when the one it was on disappears", async () => {
  const cases = [
    ["Enregistrer", { save_settings: { ok: settings } }, async (page) => {
      await page.click('.nav-item[data-view="settings"]');
      await page.focus("button[type=submit]");
      await page.keyboard.press("Enter");
    }, "home"],
    ["Annuler", {}, async (page) => {
      await page.click('.nav-item[data-view="settings"]');
      await page.focus("#settings-cancel");
      await page.keyboard.press("Space");
    }, "home"],
    ["Return in a field", { save_settings: { ok: settings } }, async (page) => {
      await page.click('.nav-item[data-view="settings"]');
      await page.focus("#jvm-args");
      await page.keyboard.press("Enter");
    }, "home"],
  ];
  for (const [name, script, act, view] of cases) {
    const page = await harness.page(1100, 660, { bootstrap: { ok: bootstrap() }, ...script });
    await pageState(page);
    await act(page);
    assert.equal((await pageState(page)).view, view, name);
    assert.deepEqual(
      await page.evaluate(() => [document.activeElement.dataset.view, document.activeElement.getAttribute("aria-current")]),
      ["settings", null],
      name,
    );
    await page.close();
  }
});

test("signing out leaves the focus on the sign-in button, signing in from there on the sign-out button", async () => {
  const page = await harness.page(1100, 660, { ...signedOut, bootstrap: { ok: bootstrap() }, sign_out: { ok: null } });
  await pageState(page);
  await page.focus("#sign-out");
  await page.keyboard.press("Enter");
  assert.equal((await pageState(page)).signIn, true);
  assert.equal(await focused(page), "sign-in");

  await page.keyboard.press("Enter");
  await answer(page, "sign_in_wait", { ok: account });
  assert.deepEqual((await pageState(page)).account?.[0], "aube");
  assert.equal(await focused(page), "sign-out");
  await page.close();
});

// Focuses a control from the far side of the settings view and reveals it at the nearest edge,
// the way WebKit reveals a control that the keyboard focuses; answers whether, a frame later, the
// control and its label lie inside the view and clear of the sticky footer.
function revealedClear(page, id, fromBottom) {
  return page.evaluate(
    async ([target, bottom]) => {
      const view = document.getElementById("view-settings");
      view.scrollTop = bottom ? view.scrollHeight : 0;
      const control = document.getElementById(target);
      control.blur();
      control.focus({ preventScroll: true });
      control.scrollIntoView({ block: "nearest" });
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      const visible = view.getBoundingClientRect();
      const bar = document.querySelector(".settings-foot").getBoundingClientRect();
      return [control, ...control.labels].every((element) => {
        const box = element.getBoundingClientRect();
        return box.top >= visible.top && box.bottom <= Math.min(visible.bottom, bar.top);
      });
    },
    [id, fromBottom],
  );
}

test("a focused control revealed from either side clears the sticky footer, its label in sight", async () => {
  const page = await harness.page(1100, 660, { bootstrap: { ok: bootstrap() } });
  await page.click('.nav-item[data-view="settings"]');
  await settle(page);
  for (const id of ["ram", "window-width", "window-height", "fullscreen", "keep-open", "jvm-args", "java-path", "wrapper-command", "repair"]) {
    assert.deepEqual([await revealedClear(page, id, false), await revealedClear(page, id, true)], [true, true], id);
  }
  await page.close();
});

// A frame drawn between the press and the release, as on a busy machine: a switch pressed with the
// pointer right above the sticky footer must not move away before the release, or it loses the click.
test("a switch pressed with the pointer by the sticky footer keeps its click", async () => {
  const page = await harness.page(1100, 520, { bootstrap: { ok: bootstrap() } });
  await page.click('.nav-item[data-view="settings"]');
  await settle(page);
  const [x, y] = await page.evaluate(() => {
    const view = document.getElementById("view-settings");
    const row = document.getElementById("fullscreen").closest("label");
    const bar = document.querySelector(".settings-foot").getBoundingClientRect();
    view.scrollTop += row.getBoundingClientRect().bottom - (bar.top - 1);
    const input = document.getElementById("fullscreen").getBoundingClientRect();
    return [input.left + input.width / 2, input.bottom - 2];
  });
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  await page.mouse.up();
  assert.equal(await page.isChecked("#fullscreen"), true);
  await page.close();
});
