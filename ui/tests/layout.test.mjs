import assert from "node:assert/strict";
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { after, before, test } from "node:test";
import { openHarness, settle, showSettingsView, uiRoot } from "./harness.mjs";

let harness;
before(async () => {
  harness = await openHarness();
});
after(() => harness?.close());

// What the collapsed sidebar drops; the account box and the badges are measured although hidden.
// Sign-out is an icon and stays: a narrow window must not lose the way out of the account.
const sidebarTexts = [".brand-text", ".nav-label", ".update-badge > span", ".sign-in > span", ".account-name", ".credit"];

function sidebarLayout(page) {
  return page.evaluate((texts) => {
    const aside = document.querySelector(".sidebar");
    const sidebar = aside.getBoundingClientRect();
    // The middle of the sidebar inside its right border.
    const middle = sidebar.left + aside.clientLeft + aside.clientWidth / 2;
    const offCentre = (element) => {
      const box = element.getBoundingClientRect();
      return Math.round(Math.abs(box.left + box.width / 2 - middle));
    };
    return {
      width: sidebar.width,
      textsShown: texts.filter((selector) =>
        [...document.querySelectorAll(selector)].some((element) => getComputedStyle(element).display !== "none"),
      ),
      iconsOffCentre: Math.max(...[...document.querySelectorAll(".brand-logo, .nav-item svg, #launcher-version")].map(offCentre)),
      footer: getComputedStyle(document.querySelector(".settings-foot")).position,
      signOut: getComputedStyle(document.getElementById("sign-out")).display,
    };
  }, sidebarTexts);
}

test("the sidebar is full at 821 px wide and icons only at 820 px", async () => {
  const wide = await harness.page(821, 660);
  const full = await sidebarLayout(wide);
  assert.equal(full.width, 244);
  assert.deepEqual(full.textsShown, sidebarTexts);
  assert.ok(full.iconsOffCentre > 40, "the full sidebar keeps its items at the left");
  assert.equal(full.footer, "sticky");
  assert.equal(full.signOut, "grid");
  await wide.close();

  const narrow = await harness.page(820, 660);
  assert.deepEqual(await sidebarLayout(narrow), { width: 84, textsShown: [], iconsOffCentre: 0, footer: "static", signOut: "grid" });
  await narrow.close();
});

function heroLayout(page) {
  return page.evaluate(() => {
    const px = (element, property) => parseFloat(getComputedStyle(document.querySelector(element))[property]);
    return {
      gap: Math.round(px(".hero", "rowGap")),
      padding: [px(".hero", "paddingTop"), px(".hero", "paddingBottom")],
      title: Math.round(px(".hero-title", "fontSize")),
      news: px(".hero-news", "fontSize"),
      play: document.getElementById("play").getBoundingClientRect().height,
    };
  });
}

test("the hero turns compact at 540 px high and not above", async () => {
  const tall = await harness.page(1100, 541);
  // 5 vh of 541 px, and the 6.5 rem ceiling of 11 vw.
  assert.deepEqual(await heroLayout(tall), { gap: 27, padding: [40, 40], title: 104, news: 16, play: 60 });
  await tall.close();

  const short = await harness.page(1100, 540);
  // 10 vh of 540 px lies between 2.4 rem and 3.6 rem.
  assert.deepEqual(await heroLayout(short), { gap: 14, padding: [16, 16], title: 54, news: 13.76, play: 48 });
  await short.close();
});

// Drags the mouse across the first such element and returns what ended up selected.
async function dragAcross(page, selector) {
  const element = page.locator(selector).first();
  await element.scrollIntoViewIfNeeded();
  const box = await element.boundingBox();
  const y = box.y + box.height / 2;
  await page.mouse.move(box.x + 2, y);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width - 2, y, { steps: 8 });
  await page.mouse.up();
  return page.evaluate((target) => {
    // Number fields have no selection range of their own; chromium reports theirs with the page's.
    const element = document.querySelector(target);
    if (element.type === "text") return element.value.slice(element.selectionStart, element.selectionEnd);
    return String(window.getSelection());
  }, selector);
}

test("text can be selected only in the text and number fields and the sign-in code", async () => {
  const page = await harness.page();
  for (const selector of ["#server-name", "#status-stage", ".brand-name", "#launcher-version", ".credit"]) {
    assert.equal(await dragAcross(page, selector), "", selector);
  }
  await page.keyboard.press("Control+A");
  assert.equal(await page.evaluate(() => String(window.getSelection())), "", "select all on the home view");

  await showSettingsView(page);
  await settle(page);
  for (const selector of [".page-title", ".card-title", ".card-sub", 'label[for="window-width"]', ".switch span", ".field-hint:not(:empty)"]) {
    assert.equal(await dragAcross(page, selector), "", selector);
  }
  await page.fill("#jvm-args", "-XX:+UseG1GC");
  assert.equal(await dragAcross(page, "#jvm-args"), "-XX:+UseG1GC");
  await page.fill("#window-width", "1280");
  assert.equal(await dragAcross(page, "#window-width"), "1280");

  await page.evaluate(() => document.getElementById("auth-modal").showModal());
  await settle(page);
  for (const selector of [".modal-title", ".auth-intro", ".step-title"]) {
    assert.equal(await dragAcross(page, selector), "", selector);
  }
  assert.equal(await dragAcross(page, "#auth-code"), "————");

  // Chromium lets fields be selected whatever the style says; WebKit does not, so the style must.
  const selectable = await page.evaluate(() =>
    [...document.querySelectorAll("*")].filter((element) => getComputedStyle(element).userSelect !== "none").map((element) => element.id),
  );
  assert.deepEqual(selectable, ["window-width", "window-height", "jvm-args", "java-path", "wrapper-command", "auth-code"]);
  await page.close();
});

test("a background image fades in over the backdrop, and one from another host leaves the gradient", async () => {
  // A second origin that serves a real picture: only the page's policy keeps it off the backdrop.
  const picture = await readFile(path.join(uiRoot, "assets/icon-Q1sBolnx.png"));
  const elsewhere = createServer((request, response) => response.writeHead(200, { "Content-Type": "image/png" }).end(picture));
  await new Promise((resolve) => elsewhere.listen(0, "127.0.0.1", resolve));
  const foreignUrl = `http://127.0.0.1:${elsewhere.address().port}/background.png`;

  const page = await harness.page();
  const corner = { x: 900, y: 0, width: 200, height: 120 };
  const setBackground = async (url) => {
    await page.evaluate((address) => {
      document.getElementById("backdrop").style.backgroundImage = `url("${address}")`;
    }, url);
    await settle(page);
    await page.waitForLoadState("networkidle");
  };
  const gradient = await page.screenshot({ clip: corner });
  assert.equal(
    await page.evaluate(() => getComputedStyle(document.getElementById("backdrop")).transition),
    "background-image 0.4s",
  );

  await setBackground(foreignUrl);
  assert.ok(gradient.equals(await page.screenshot({ clip: corner })), "the gradient stays when the image is refused");
  assert.deepEqual(await page.evaluate(() => window.policyViolations), [`img-src ${foreignUrl}`]);

  await setBackground(`${harness.server.origin}/assets/icon-Q1sBolnx.png`);
  assert.ok(!gradient.equals(await page.screenshot({ clip: corner })), "an image of the page's own origin shows");
  await page.close();
  await new Promise((resolve) => elsewhere.close(resolve));
});
