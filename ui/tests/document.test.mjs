import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { openHarness, showSettingsView } from "./harness.mjs";

let harness;
before(async () => {
  harness = await openHarness();
});
after(() => harness?.close());

// Every element the script looks up, with the element it has to be for the script's use of it.
const scriptElements = {
  backdrop: "div",
  "brand-logo": "img",
  "sidebar-name": "strong",
  "update-badge": "button",
  account: "div",
  "account-head": "div",
  "account-name": "div",
  "sign-out": "button",
  "sign-in": "button",
  "launcher-version": "span",
  credit: "button",
  "view-home": "section",
  "server-name": "h1",
  "server-news": "p",
  play: "button",
  "play-label": "span",
  "status-row": "div",
  "status-stage": "span",
  "status-detail": "span",
  progress: "div",
  "progress-fill": "div",
  ad: "button",
  "ad-image": "img",
  "ad-title": "span",
  "ad-description": "span",
  "view-settings": "section",
  "settings-form": "form",
  "settings-note": "p",
  "settings-cancel": "button",
  "ram-value": "strong",
  ram: "input range",
  "ram-hint": "p",
  "window-width": "input number",
  "window-height": "input number",
  fullscreen: "input checkbox",
  "keep-open": "input checkbox",
  "jvm-args": "input text",
  "java-path": "input text",
  "wrapper-command": "input text",
  "open-folder": "button",
  repair: "button",
  "auth-modal": "dialog",
  "auth-close": "button",
  "auth-code": "div",
  "auth-copy": "button",
  "auth-open": "button",
  "auth-url": "p",
  "auth-note": "p",
  toast: "div",
  "toast-message": "span",
};

test("every element the script looks up exists once, as the element it expects", async () => {
  const page = await harness.page();
  const found = await page.evaluate((ids) => {
    const result = {};
    for (const id of ids) {
      const matches = document.querySelectorAll(`[id="${id}"]`);
      const element = matches[0];
      if (matches.length !== 1) result[id] = `${matches.length} elements`;
      else result[id] = [element.localName, element.localName === "input" ? element.type : ""].join(" ").trim();
    }
    return result;
  }, Object.keys(scriptElements));
  assert.deepEqual(found, scriptElements);
  await page.close();
});

test("the switches the script uses are in place", async () => {
  const page = await harness.page();
  const switches = await page.evaluate(() => ({
    navigation: [...document.querySelectorAll(".nav-item")].map((item) => item.dataset.view),
    views: [...document.querySelectorAll(".view")].map((view) => view.id),
    statusDot: document.querySelectorAll("#status-row > .status-dot").length,
    toastDrawings: [...document.querySelectorAll("#toast .toast-icon > svg")].map((svg) => svg.classList.value),
    ram: ["min", "max", "step", "value"].map((name) => document.getElementById("ram")[name]),
  }));
  assert.deepEqual(switches, {
    navigation: ["home", "settings"],
    views: ["view-home", "view-settings"],
    statusDot: 1,
    toastDrawings: ["toast-icon-check", "toast-icon-alert"],
    // The label reads "4096 Mo" before the script runs; the slider must agree with it.
    ram: ["1024", "8192", "512", "4096"],
  });
  await page.close();
});

test("until the launcher first answers, the page shows the home view in its initial state", async () => {
  const page = await harness.page();
  const state = await page.evaluate(() => {
    const text = (id) => document.getElementById(id).textContent;
    const shown = (element) => getComputedStyle(element).display !== "none" && element.getClientRects().length > 0;
    const hidden = ["update-badge", "account", "sign-in", "server-news", "progress", "ad", "view-settings", "toast"];
    const home = document.querySelector('.nav-item[data-view="home"]');
    return {
      texts: ["server-name", "sidebar-name", "play-label", "status-stage", "launcher-version", "auth-code", "auth-note"].map(text),
      title: document.title,
      homeShown: shown(document.getElementById("view-home")),
      homeItem: [home.classList.contains("active"), home.getAttribute("aria-current")],
      settingsItem: document.querySelector('.nav-item[data-view="settings"]').getAttribute("aria-current"),
      hiddenShown: hidden.filter((id) => !document.getElementById(id).classList.contains("hidden") || shown(document.getElementById(id))),
      dialogOpen: document.getElementById("auth-modal").open || shown(document.getElementById("auth-modal")),
    };
  });
  assert.deepEqual(state, {
    texts: ["Thornvale", "Thornvale", "Jouer", "Chargement…", "v—", "————", "En attente de validation…"],
    title: "Thornvale Launcher",
    homeShown: true,
    homeItem: [true, "page"],
    settingsItem: null,
    hiddenShown: [],
    dialogOpen: false,
  });
  await page.close();
});

test("the page loads nothing but its own files and breaks no rule of the security policy", async () => {
  const page = await harness.page();
  const requested = [];
  page.on("request", (request) => requested.push(request.url()));
  await page.reload();
  await showSettingsView(page);
  await page.evaluate(() => document.getElementById("auth-modal").showModal());
  await page.waitForLoadState("networkidle");
  const origin = harness.server.origin;
  assert.deepEqual(
    requested.filter((url) => !url.startsWith(`${origin}/`)),
    [],
    "requests outside the page's origin",
  );
  assert.deepEqual(
    requested.map((url) => new URL(url).pathname).sort(),
    ["/assets/icon-Q1sBolnx.png", "/assets/index-C2hi5Ka3.js", "/assets/index-meVKn38l.css", "/index.html"],
  );
  assert.deepEqual(await page.evaluate(() => window.policyViolations), []);
  // The style sheet really applied under the policy.
  assert.equal(await page.evaluate(() => getComputedStyle(document.body).overflow), "hidden");
  await page.close();
});

test("every icon is a decorative drawing on a 24 × 24 grid", async () => {
  const page = await harness.page();
  const icons = await page.evaluate(() =>
    [...document.querySelectorAll("svg")].map((svg) => `${svg.getAttribute("viewBox")} ${svg.getAttribute("aria-hidden")}`),
  );
  assert.ok(icons.length >= 18);
  assert.deepEqual(new Set(icons), new Set(["0 0 24 24 true"]));
  await page.close();
});

test("the settings form submits only through Enregistrer", async () => {
  const page = await harness.page();
  await showSettingsView(page);
  await page.evaluate(() => {
    window.submitters = [];
    document.getElementById("settings-form").addEventListener("submit", (event) => {
      event.preventDefault();
      window.submitters.push(event.submitter?.textContent.trim() ?? "none");
    });
  });
  // The tool buttons and "Annuler" sit in the form: pressing them must not save.
  for (const id of ["open-folder", "repair", "settings-cancel"]) await page.click(`#${id}`);
  // "Annuler" leaves for the home view.
  await showSettingsView(page);
  await page.fill("#jvm-args", "-Xss4m");
  await page.press("#jvm-args", "Enter");
  await page.click("button[type=submit]");
  assert.deepEqual(await page.evaluate(() => window.submitters), ["Enregistrer", "Enregistrer"]);
  await page.close();
});

test("the window size fields refuse what the game cannot take", async () => {
  const page = await harness.page();
  await showSettingsView(page);
  const cases = [
    ["window-width", "", true],
    ["window-width", "640", true],
    ["window-width", "639", false],
    ["window-width", "0", false],
    ["window-width", "-800", false],
    ["window-width", "1280.5", false],
    ["window-height", "480", true],
    ["window-height", "479", false],
    ["window-height", "720.25", false],
  ];
  for (const [id, value, valid] of cases) {
    await page.fill(`#${id}`, value);
    const verdict = await page.evaluate(() => document.getElementById("settings-form").checkValidity());
    assert.equal(verdict, valid, `${id} = "${value}"`);
    await page.fill(`#${id}`, "");
  }
  await page.close();
});
