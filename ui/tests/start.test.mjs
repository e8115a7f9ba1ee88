import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { calls, commands, flush } from "./fake-bridge.mjs";
import { openHarness, shoot } from "./harness.mjs";
import { adPicture, backgroundPicture, bootstrap, makerOrigin, manifest, skin } from "./launcher-data.mjs";
import { pageState } from "./page-state.mjs";

let harness;
before(async () => {
  harness = await openHarness();
});
after(() => harness?.close());

const open = (script, prepare) => harness.page(1100, 660, script, prepare);

test("a start with a manifest and an account fills the page from the launcher's answers", async () => {
  const backgroundUrl = `${makerOrigin}/media/fond.svg`;
  const requested = [];
  const page = await open(
    {
      bootstrap: {
        ok: bootstrap({
          manifest: manifest({
            ui: {
              news: "  Le serveur rouvre ce soir à 21 h !  ",
              backgroundUrl,
              ad: {
                enabled: true,
                imageUrl: ` ${makerOrigin}/ads/nuage.png `,
                title: " Nuage Hébergement ",
                description: "Des serveurs de jeu rapides, hébergés en France.",
                url: " https://nuage.example/offre ",
              },
            },
          }),
          updateAvailable: true,
        }),
      },
      player_skin: { ok: skin },
      ad_image: { ok: adPicture },
    },
    (page) =>
      page.route(`${makerOrigin}/**`, (route) => {
        requested.push(route.request().url());
        return route.fulfill({ contentType: "image/svg+xml", body: backgroundPicture });
      }),
  );
  assert.deepEqual(await pageState(page), {
    serverName: "Brumeval",
    sidebarName: "Brumeval",
    news: "Le serveur rouvre ce soir à 21 h !",
    version: "v1.1.0",
    status: ["Prêt", "3 mods suivis", "", ""],
    progress: null,
    play: ["Jouer", "", ""],
    account: ["aube", "A", `url("${skin}")`],
    signIn: false,
    updateBadge: true,
    ad: {
      title: "Nuage Hébergement",
      description: "Des serveurs de jeu rapides, hébergés en France.",
      link: "Ouvrir https://nuage.example/offre",
      image: [adPicture, "Nuage Hébergement"],
    },
    backdrop: `url("${backgroundUrl}")`,
    view: "home",
    dialog: null,
    toast: null,
  });
  assert.deepEqual(await calls(page), [
    { command: "bootstrap", args: {} },
    { command: "player_skin", args: {} },
    { command: "ad_image", args: {} },
  ]);
  assert.deepEqual(await page.evaluate(() => window.fakeBridge.listened()), ["thornvale://progress", "thornvale://game"]);
  assert.equal(await page.getAttribute("#brand-logo", "src"), "/assets/icon-Q1sBolnx.png");
  await page.waitForLoadState("networkidle");
  assert.deepEqual(requested, [backgroundUrl]);
  assert.deepEqual(await page.evaluate(() => window.policyViolations), []);
  await shoot(page, "home-ready");
  await page.close();
});

test("a background address is used as it stands, quotes and backslashes included", async () => {
  const requested = [];
  const page = await open(
    { bootstrap: { ok: bootstrap({ account: null, manifest: manifest({ ui: { backgroundUrl: `${makerOrigin}/media/fond "nuit"\\2.svg` } }) }) } },
    (page) =>
      page.route(`${makerOrigin}/**`, (route) => {
        requested.push(route.request().url());
        return route.fulfill({ contentType: "image/svg+xml", body: backgroundPicture });
      }),
  );
  await page.waitForLoadState("networkidle");
  // The URL parser turns the backslash into a slash, as it does for any address.
  assert.deepEqual(requested, [`${makerOrigin}/media/fond%20%22nuit%22/2.svg`]);
  await page.close();
});

test("the manifest's name, news and mod count", async () => {
  const cases = [
    [{ mods: 0 }, ["Brumeval", null, "0 mods suivis"]],
    [{ mods: 1 }, ["Brumeval", null, "1 mod suivi"]],
    [{ mods: 12 }, ["Brumeval", null, "12 mods suivis"]],
    [{ name: null, ui: { news: " \n " } }, ["Thornvale", null, "3 mods suivis"]],
    [{ ui: { news: "Mise à jour 1.20" } }, ["Brumeval", "Mise à jour 1.20", "3 mods suivis"]],
  ];
  for (const [shape, expected] of cases) {
    const page = await open({ bootstrap: { ok: bootstrap({ manifest: manifest(shape), account: null }) } });
    const state = await pageState(page);
    assert.deepEqual([state.serverName, state.news, state.status[1]], expected, JSON.stringify(shape));
    assert.equal(state.sidebarName, state.serverName);
    await page.close();
  }
});

test("the sponsored card shows what the manifest gives it, and asks for its image only when it has one", async () => {
  const full = { enabled: true, imageUrl: "https://x.example/a.png", title: "Titre", description: "Texte", url: "https://x.example" };
  const textOnly = { title: "Titre", description: "Texte", link: "Ouvrir https://x.example", image: null };
  const cases = [
    // name, card, answer of "ad_image", card shown, whether the image is asked for
    ["disabled", { ...full, enabled: false }, { ok: adPicture }, null, false],
    ["only a link", { enabled: true, imageUrl: null, title: " ", description: null, url: "https://x.example" }, { ok: adPicture }, null, false],
    [
      "only an image",
      { enabled: true, imageUrl: "https://x.example/a.png", title: null, description: "", url: null },
      { ok: adPicture },
      { title: null, description: null, link: null, image: [adPicture, ""] },
      true,
    ],
    ["no image", { ...full, imageUrl: "  " }, { ok: adPicture }, textOnly, false],
    ["an image the launcher cannot fetch", full, { error: "Erreur réseau : délai dépassé" }, textOnly, true],
  ];
  for (const [name, ad, image, expected, asksImage] of cases) {
    const page = await open({ bootstrap: { ok: bootstrap({ manifest: manifest({ ui: { ad } }), account: null }) }, ad_image: image });
    assert.deepEqual((await pageState(page)).ad, expected, name);
    assert.equal((await commands(page)).includes("ad_image"), asksImage, name);
    await page.close();
  }
});

test("an offline start without an account says so and still offers to sign in", async () => {
  const manifestError = "Erreur réseau : impossible de joindre le serveur";
  const page = await open({ bootstrap: { ok: bootstrap({ manifest: null, manifestError, account: null }) } });
  const state = await pageState(page);
  assert.deepEqual(
    [state.serverName, state.news, state.status, state.play, state.account, state.signIn, state.updateBadge, state.ad, state.backdrop, state.toast],
    ["Thornvale", null, ["Hors ligne", manifestError, "error", ""], ["Se connecter", "", ""], null, true, false, null, "", null],
  );
  assert.deepEqual(await commands(page), ["bootstrap"]);
  await shoot(page, "home-offline");
  await page.close();
});

test("a failed start shows the launcher's error in the status and a toast", async () => {
  const cases = [
    ["Erreur d'entrée/sortie : permission refusée", "Erreur d'entrée/sortie : permission refusée"],
    [{ code: 7 }, "Une erreur inattendue est survenue."],
  ];
  for (const [error, shown] of cases) {
    const page = await open({ bootstrap: { error } });
    const state = await pageState(page);
    assert.deepEqual([state.status, state.toast, state.version], [["Démarrage impossible", shown, "error", ""], [shown, "error"], "v—"]);
    if (typeof error === "string") await shoot(page, "start-failed");
    await page.close();
  }
});

test("a document without one of the page's elements stops the script before it asks the launcher anything", async () => {
  const errors = [];
  const page = await open({ bootstrap: { ok: bootstrap() } }, async (page) => {
    page.on("pageerror", (error) => errors.push(error.message));
    await page.route("**/index.html", async (route) => {
      const served = await route.fetch();
      await route.fulfill({ response: served, body: (await served.text()).replace(' id="status-detail"', "") });
    });
  });
  await flush(page);
  assert.deepEqual(errors, ["missing element: status-detail"]);
  assert.deepEqual(await commands(page), []);
  assert.equal(await page.textContent("#status-stage"), "Chargement…");
  await page.close();
});

test("links open through the launcher, and a refused one shows its error", async () => {
  const ad = { enabled: true, imageUrl: null, title: "Nuage", description: null, url: "  https://nuage.example/offre " };
  const page = await open({
    bootstrap: { ok: bootstrap({ manifest: manifest({ ui: { ad } }), updateAvailable: true }) },
    open_external: [{ ok: null }, { ok: null }, { error: "Lien refusé : ftp://x" }],
  });
  for (const id of ["update-badge", "credit", "ad"]) await page.click(`#${id}`);
  assert.deepEqual(
    (await calls(page)).filter((call) => call.command === "open_external").map((call) => call.args),
    [{ url: `${makerOrigin}/launcher` }, { url: "https://quorbex.com" }, { url: "https://nuage.example/offre" }],
  );
  assert.deepEqual((await pageState(page)).toast, ["Lien refusé : ftp://x", "error"]);
  await page.close();

  const noLink = await open({ bootstrap: { ok: bootstrap({ manifest: manifest({ downloadUrl: "" }), updateAvailable: true }) } });
  await noLink.click("#update-badge");
  assert.deepEqual((await pageState(noLink)).toast, ["Aucun lien de téléchargement fourni par le serveur.", "error"]);
  assert.ok(!(await commands(noLink)).includes("open_external"));
  await noLink.close();
});

test("the page has no context menu", async () => {
  const page = await open({});
  const prevented = await page.evaluate(() => {
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    document.getElementById("server-name").dispatchEvent(event);
    return event.defaultPrevented;
  });
  assert.equal(prevented, true);
  await page.close();
});
