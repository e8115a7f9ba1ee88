// The launcher's page: fills the document from the launcher's answers, reacts to the user and
// drives the launcher through its commands and its two events. All state lives in memory.

const LOGO_PATH = "/assets/icon-Q1sBolnx.png";
const CREDIT_URL = "https://quorbex.com";
const FALLBACK_MAXIMUM_RAM_MB = 8192;
// Room kept between a focused settings control and the edges it is scrolled clear of.
const FOCUS_ROOM_PX = 16;
const TOAST_LIFETIME_MS = 6000;
// The launcher's answer to "play" when nobody is signed in.
const NO_ACCOUNT_ERROR = "Erreur de connexion Microsoft : aucun compte connecté";

// The only way to the launcher: the shell injects `window.__THORNVALE__` before the page runs, and
// tests put a scripted one in its place.
const launcher = {
  invoke: async (command, args = {}) => window.__THORNVALE__.invoke(command, args),
  listen: async (event, handler) => window.__THORNVALE__.listen(event, handler),
};

const ELEMENT_IDS = [
  "backdrop", "brand-logo", "sidebar-name", "update-badge", "account", "account-head", "account-name",
  "sign-out", "sign-in", "launcher-version", "credit", "view-home", "server-name", "server-news", "play",
  "play-label", "status-row", "status-stage", "status-detail", "progress", "progress-fill", "ad", "ad-image",
  "ad-title", "ad-description", "view-settings", "settings-form", "settings-note", "settings-cancel",
  "ram-value", "ram", "ram-hint", "window-width", "window-height", "fullscreen", "keep-open", "jvm-args",
  "java-path", "wrapper-command", "open-folder", "repair", "auth-modal", "auth-close", "auth-code",
  "auth-copy", "auth-open", "auth-url", "auth-note", "toast", "toast-message",
];

let bootResult = null;
let savedSettings = null;
let currentAccount = null;
let busy = false;
let signInUri = "";
let signInCode = "";
let toastTimer = 0;
// Only the newest account render may set the head's picture: a late skin must not land on another player.
let accountRender = 0;
// A second press of Play or "Se connecter" while a sign-in runs joins it instead of starting a rival one.
let signInRun = null;
// True while the dialog waits for Microsoft; however it is then closed, the launcher must stop waiting.
let dialogWaiting = false;
// True once "bootstrap" has failed: the page then cannot tell whether a player is signed in.
let startFailed = false;
const el = {};

function errorText(error) {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return "Une erreur inattendue est survenue.";
}

function show(element, shown) {
  element.classList.toggle("hidden", !shown);
}

// A CSS string keeps the address unchanged whatever quotes or backslashes it holds.
function cssUrl(address) {
  return `url("${address.replace(/["\\\n\r\f]/g, (c) => `\\${c.codePointAt(0).toString(16)} `)}")`;
}

function setStatus(stage, detail = "", error = false) {
  el["status-stage"].textContent = stage;
  el["status-detail"].textContent = detail;
  el["status-row"].title = detail === "" ? stage : `${stage} : ${detail}`;
  el["status-row"].classList.toggle("error", error);
}

function progressPercent(payload) {
  if (payload.globalPercent != null) return Math.min(100, Math.max(0, Math.round(payload.globalPercent)));
  if (payload.total > 0) return Math.min(100, Math.round((payload.current * 100) / payload.total));
  return null;
}

function percentText(percent) {
  return percent === null ? "" : `${percent}%`;
}

function showProgress(payload) {
  show(el.progress, payload !== null);
  el["status-row"].classList.toggle("busy", payload !== null);
  if (payload === null) return;
  const percent = progressPercent(payload);
  el.progress.classList.toggle("indeterminate", percent === null);
  el["progress-fill"].style.width = percentText(percent);
  if (percent === null) el.progress.removeAttribute("aria-valuenow");
  else el.progress.setAttribute("aria-valuenow", String(percent));
}

// The toast is a popover: shown anew each time, it comes above whatever else is in the top layer
// (the sign-in dialog and its backdrop).
function setToastShown(shown) {
  show(el.toast, shown);
  if (el.toast.matches(":popover-open")) el.toast.hidePopover();
  if (shown) el.toast.showPopover();
}

function showToast(text, error = false) {
  el["toast-message"].textContent = text;
  el.toast.classList.toggle("error", error);
  setToastShown(true);
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => setToastShown(false), TOAST_LIFETIME_MS);
}

function showError(error) {
  showToast(errorText(error), true);
}

function playLabel() {
  if (busy) return "Démarrage…";
  // After a failed start a press plays (see play), so it reads as such.
  return currentAccount || startFailed ? "Jouer" : "Se connecter";
}

function renderAccount() {
  const signedIn = currentAccount != null;
  // Signing out (or in from the sidebar) hides the control that holds the focus: the one shown in
  // its place takes it over, rather than the focus falling to the page.
  const hadFocus = [el.account, el["sign-in"]].some((part) => part.contains(document.activeElement));
  show(el.account, signedIn);
  show(el["sign-in"], !signedIn);
  if (hadFocus) el[signedIn ? "sign-out" : "sign-in"].focus();
  el["play-label"].textContent = playLabel();
  const name = signedIn ? currentAccount.username : "";
  el["account-name"].textContent = name;
  el["account-head"].textContent = (Array.from(name)[0] ?? "").toUpperCase();

  const head = el["account-head"];
  const render = ++accountRender;
  head.classList.remove("skin");
  head.style.backgroundImage = "";
  if (!signedIn) return;
  launcher.invoke("player_skin").then(
    (skin) => {
      if (render !== accountRender) return;
      head.style.backgroundImage = cssUrl(skin);
      head.classList.add("skin");
    },
    () => {
      if (render === accountRender) head.classList.remove("skin");
    },
  );
}

function adCard() {
  return bootResult?.manifest?.ui?.ad ?? null;
}

function renderAd() {
  const ad = adCard();
  const title = (ad?.title ?? "").trim();
  const description = (ad?.description ?? "").trim();
  const imageUrl = (ad?.imageUrl ?? "").trim();
  const shown = ad?.enabled === true && (title !== "" || description !== "" || imageUrl !== "");
  show(el.ad, shown);
  show(el["ad-image"], false);
  el["ad-image"].removeAttribute("src");
  if (!shown) return;

  el["ad-title"].textContent = title;
  show(el["ad-title"], title !== "");
  el["ad-description"].textContent = description;
  show(el["ad-description"], description !== "");
  const url = (ad.url ?? "").trim();
  el.ad.disabled = url === "";
  if (url === "") el.ad.removeAttribute("title");
  else el.ad.title = `Ouvrir ${url}`;

  if (imageUrl === "") return;
  launcher.invoke("ad_image").then(
    (image) => {
      el["ad-image"].src = image;
      el["ad-image"].alt = title;
      show(el["ad-image"], true);
    },
    () => {},
  );
}

function renderManifest() {
  const manifest = bootResult.manifest;
  if (!manifest) {
    setStatus("Hors ligne", bootResult.manifestError ?? "", true);
    return;
  }
  const name = manifest.server.name ?? "Thornvale";
  el["server-name"].textContent = name;
  el["sidebar-name"].textContent = name;
  const news = (manifest.ui.news ?? "").trim();
  el["server-news"].textContent = news;
  show(el["server-news"], news !== "");
  const background = manifest.ui.backgroundUrl ?? "";
  if (background !== "") el.backdrop.style.backgroundImage = cssUrl(background);
  show(el["update-badge"], bootResult.updateAvailable === true);
  renderAd();
  const mods = manifest.mods.length;
  const plural = mods === 1 ? "" : "s";
  setStatus("Prêt", `${mods} mod${plural} suivi${plural}`);
}

function fillSettingsForm(settings) {
  savedSettings = settings;
  const maximum = bootResult?.maximumRamMb ?? FALLBACK_MAXIMUM_RAM_MB;
  // The range input itself puts the value on its grid below the maximum.
  el.ram.max = String(maximum);
  el.ram.value = String(Math.min(settings.maxRamMb, maximum));
  el["ram-value"].textContent = `${el.ram.value} Mo`;
  el["ram-hint"].textContent =
    `Maximum conseillé : ${maximum} Mo (RAM détectée : ${bootResult?.totalRamMb ?? 0} Mo)`;
  const size = (value) => (typeof value === "number" && value !== 0 ? String(value) : "");
  el["window-width"].value = size(settings.windowWidth);
  el["window-height"].value = size(settings.windowHeight);
  checkSizeField(el["window-width"]);
  checkSizeField(el["window-height"]);
  el.fullscreen.checked = settings.fullscreen;
  el["keep-open"].checked = settings.keepLauncherOpen;
  el["jvm-args"].value = settings.extraJvmArgs;
  el["java-path"].value = settings.javaPath ?? "";
  el["wrapper-command"].value = settings.wrapperCommand;
}

// The browser's own messages for the size fields would be in English.
function sizeFieldMessage(field) {
  const validity = field.validity;
  if (validity.rangeUnderflow)
    return `Indique au moins ${field.min} pixels, ou laisse vide pour la taille automatique.`;
  if (validity.badInput || validity.stepMismatch)
    return "Indique un nombre entier de pixels, ou laisse vide pour la taille automatique.";
  return "";
}

function checkSizeField(field) {
  field.setCustomValidity("");
  field.setCustomValidity(sizeFieldMessage(field));
}

function readSettingsForm() {
  // The number the field holds: "1e3" is 1000, which parsing its text as an integer would make 1.
  const size = (field) => {
    const value = field.valueAsNumber;
    return Number.isFinite(value) && value > 0 ? Math.trunc(value) : null;
  };
  const javaPath = el["java-path"].value.trim();
  return {
    maxRamMb: Number.parseInt(el.ram.value, 10),
    extraJvmArgs: el["jvm-args"].value.trim(),
    javaPath: javaPath === "" ? null : javaPath,
    windowWidth: size(el["window-width"]),
    windowHeight: size(el["window-height"]),
    fullscreen: el.fullscreen.checked,
    keepLauncherOpen: el["keep-open"].checked,
    wrapperCommand: el["wrapper-command"].value.trim(),
  };
}

// True from a press of the pointer to its release.
let pointerPressed = false;

// The browser reveals a control that takes the focus anywhere in the settings view, under its
// sticky footer too, and a field going up without its label above it. Once it has, the view
// scrolls the control and its label clear. (The view's scroll padding would do the same, but
// WebKit's automation then no longer scrolls a control just below the view into sight.) A control
// focused by a press of the pointer stays where it is: moved before the release, it would lose the
// click (a checkbox would not change).
function keepFocusClear() {
  if (pointerPressed) return;
  requestAnimationFrame(() => {
    const control = document.activeElement;
    const view = el["view-settings"];
    const footer = document.querySelector(".settings-foot");
    if (!view.contains(control) || footer.contains(control)) return;
    const boxes = [control, ...(control.labels ?? [])].map((element) => element.getBoundingClientRect());
    const top = Math.min(...boxes.map((box) => box.top)) - FOCUS_ROOM_PX;
    const bottom = Math.max(...boxes.map((box) => box.bottom)) + FOCUS_ROOM_PX;
    const shown = view.getBoundingClientRect();
    const below = bottom - Math.min(shown.bottom, footer.getBoundingClientRect().top);
    if (below > 0) view.scrollTop += below;
    else if (top < shown.top) view.scrollTop -= shown.top - top;
  });
}

function showView(name) {
  const focusedView = document.activeElement.closest(".view");
  for (const view of document.querySelectorAll(".view")) show(view, view.id === `view-${name}`);
  for (const item of document.querySelectorAll(".nav-item")) {
    const current = item.dataset.view === name;
    item.classList.toggle("active", current);
    if (current) item.setAttribute("aria-current", "page");
    else item.removeAttribute("aria-current");
    // Saving or cancelling hides the view that holds the focus: rather than falling to the page,
    // the focus goes to that view's navigation item, the way back to what was just left.
    if (!current && focusedView?.id === `view-${item.dataset.view}`) item.focus();
  }
  if (name === "settings" && savedSettings) fillSettingsForm(savedSettings);
}

// aria-disabled rather than disabled: a disabled button would drop the keyboard focus it holds.
function setBusy(flag) {
  busy = flag;
  el.play.setAttribute("aria-disabled", String(flag));
  el.play.classList.toggle("busy", flag);
  el["play-label"].textContent = playLabel();
}

function closeDialog() {
  dialogWaiting = false;
  el["auth-modal"].close();
}

async function runSignIn() {
  try {
    const prompt = await launcher.invoke("sign_in_start");
    signInUri = prompt.verificationUri;
    signInCode = prompt.userCode;
    el["auth-code"].textContent = signInCode;
    el["auth-url"].textContent = signInUri;
    el["auth-copy"].textContent = "Copier le code";
    el["auth-note"].textContent = "En attente de validation…";
    if (!el["auth-modal"].open) el["auth-modal"].showModal();
    dialogWaiting = true;

    currentAccount = await launcher.invoke("sign_in_wait");
    closeDialog();
    renderAccount();
    showToast(`Connecté en tant que ${currentAccount.username}.`);
    return true;
  } catch (error) {
    closeDialog();
    await launcher.invoke("sign_in_cancel").catch(() => {});
    setStatus("Connexion impossible", errorText(error), true);
    showError(error);
    return false;
  }
}

function signIn() {
  signInRun ??= runSignIn().finally(() => {
    signInRun = null;
  });
  return signInRun;
}

// Runs "play" to its answer: its failure, or null.
async function startPlay() {
  setBusy(true);
  setStatus("Préparation…");
  showProgress({ current: 0, total: 0 });
  let failure = null;
  try {
    await launcher.invoke("play");
  } catch (error) {
    failure = error;
  }
  showProgress(null);
  setBusy(false);
  return failure;
}

async function play() {
  if (busy) return;
  // After a failed start, a player who is signed in would be sent through a sign-in that waits for
  // Microsoft and ends on the same fault; the launcher knows the account, and its answer to "play"
  // says what stands in the way.
  if (!currentAccount && !startFailed && !(await signIn())) return;
  // A second press during the sign-in joined it: one of the two plays.
  if (busy) return;
  const failure = await startPlay();
  if (failure === null) return;
  // That answer is how the page learns, after a failed start, that nobody is signed in: the player
  // is then taken to the sign-in, as on any press of Play while signed out.
  if (startFailed && failure === NO_ACCOUNT_ERROR) {
    startFailed = false;
    renderAccount();
    await play();
    return;
  }
  setStatus("Échec du lancement", errorText(failure), true);
  showError(failure);
}

function openLink(address) {
  if (!address) return;
  launcher.invoke("open_external", { url: address }).catch(showError);
}

function onProgress({ payload }) {
  setStatus(payload.stage, percentText(progressPercent(payload)));
  showProgress(payload);
}

function onGame({ payload }) {
  showProgress(null);
  if (payload.status === "started") {
    setStatus("Jeu lancé", "Bon jeu !");
    return;
  }
  setBusy(false);
  const code = payload.code;
  setStatus("Partie terminée", code === 0 || code == null ? "" : `code de sortie ${code}`);
}

async function signOut() {
  try {
    await launcher.invoke("sign_out");
  } catch (error) {
    showError(error);
    return;
  }
  currentAccount = null;
  renderAccount();
  showToast("Déconnecté.");
}

async function saveSettings(event) {
  event.preventDefault();
  // Without a successful start the form holds the page's own defaults, not the player's settings:
  // saving them would replace the stored ones with values the player was never shown.
  if (!savedSettings) {
    showToast("Tes paramètres n'ont pas pu être chargés au démarrage : relance le launcher pour les modifier.", true);
    return;
  }
  try {
    fillSettingsForm(await launcher.invoke("save_settings", { settings: readSettingsForm() }));
  } catch (error) {
    showError(error);
    return;
  }
  showToast("Paramètres enregistrés.");
  showView("home");
}

async function repair() {
  try {
    await launcher.invoke("repair");
  } catch (error) {
    showError(error);
    return;
  }
  el["settings-note"].textContent = "L'installation sera entièrement revérifiée au prochain lancement.";
}

async function copyCode() {
  try {
    await navigator.clipboard.writeText(signInCode);
  } catch {
    el["auth-note"].textContent = `Copie impossible, recopie le code à la main : ${signInCode}`;
    return;
  }
  el["auth-copy"].textContent = "Code copié ✓";
  el["auth-note"].textContent = "Code copié. Passe à l'étape 2.";
}

function openSignInPage() {
  if (signInUri === "") return;
  launcher.invoke("open_external", { url: signInUri }).catch((error) => {
    el["auth-note"].textContent =
      `Ouverture impossible : ${errorText(error)}. Ouvre ${signInUri} à la main dans ton navigateur.`;
  });
}

function openUpdate() {
  const address = bootResult?.manifest?.launcher?.downloadUrl;
  if (!address) showToast("Aucun lien de téléchargement fourni par le serveur.", true);
  else openLink(address);
}

function attachHandlers() {
  for (const item of document.querySelectorAll(".nav-item")) {
    item.addEventListener("click", () => showView(item.dataset.view));
  }
  el.play.addEventListener("click", play);
  el["sign-in"].addEventListener("click", signIn);
  el["sign-out"].addEventListener("click", signOut);
  el.ad.addEventListener("click", () => openLink((adCard()?.url ?? "").trim()));
  el.credit.addEventListener("click", () => openLink(CREDIT_URL));
  el.ram.addEventListener("input", () => {
    el["ram-value"].textContent = `${el.ram.value} Mo`;
  });
  for (const field of [el["window-width"], el["window-height"]]) {
    field.addEventListener("input", () => checkSizeField(field));
    field.addEventListener("invalid", () => checkSizeField(field));
  }
  el["settings-form"].addEventListener("submit", saveSettings);
  el["view-settings"].addEventListener("focusin", keepFocusClear);
  document.addEventListener("pointerdown", () => (pointerPressed = true), true);
  for (const end of ["pointerup", "pointercancel"]) document.addEventListener(end, () => (pointerPressed = false), true);
  el["settings-cancel"].addEventListener("click", () => {
    if (savedSettings) fillSettingsForm(savedSettings);
    showView("home");
  });
  el["open-folder"].addEventListener("click", () => launcher.invoke("open_game_folder").catch(showError));
  el.repair.addEventListener("click", repair);
  el["update-badge"].addEventListener("click", openUpdate);
  el["auth-open"].addEventListener("click", openSignInPage);
  el["auth-copy"].addEventListener("click", copyCode);
  el["auth-close"].addEventListener("click", () => el["auth-modal"].close());
  // Covers the close button and Escape alike; closing on the sign-in's own outcome clears the flag first.
  el["auth-modal"].addEventListener("close", () => {
    if (!dialogWaiting) return;
    dialogWaiting = false;
    launcher.invoke("sign_in_cancel").catch(() => {});
  });
}

async function start() {
  window.addEventListener("contextmenu", (event) => event.preventDefault());
  for (const id of ELEMENT_IDS) {
    const element = document.getElementById(id);
    if (!element) throw new Error(`missing element: ${id}`);
    el[id] = element;
  }
  el["brand-logo"].src = LOGO_PATH;
  attachHandlers();
  launcher.listen("thornvale://progress", onProgress).catch(console.error);
  launcher.listen("thornvale://game", onGame).catch(console.error);

  try {
    bootResult = await launcher.invoke("bootstrap");
  } catch (error) {
    startFailed = true;
    setStatus("Démarrage impossible", errorText(error), true);
    showError(error);
    return;
  }
  currentAccount = bootResult.account;
  el["launcher-version"].textContent = `v${bootResult.launcherVersion}`;
  fillSettingsForm(bootResult.settings);
  renderAccount();
  renderManifest();
}

start();
