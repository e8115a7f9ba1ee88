import { flush } from "./fake-bridge.mjs";

// What the user sees of the page, once it has reacted to everything so far; a part that is
// hidden reads as null.
export async function pageState(page) {
  await flush(page);
  return page.evaluate(() => {
    const $ = (id) => document.getElementById(id);
    const shown = (element) => !element.classList.contains("hidden");
    const text = (id) => (shown($(id)) ? $(id).textContent : null);
    // The class's name when the element has it, else "".
    const flag = (id, name) => ($(id).classList.contains(name) ? name : "");
    const head = $("account-head");
    const ad = $("ad");
    const dialog = $("auth-modal");
    return {
      serverName: $("server-name").textContent,
      sidebarName: $("sidebar-name").textContent,
      news: text("server-news"),
      version: $("launcher-version").textContent,
      status: [$("status-stage").textContent, $("status-detail").textContent, flag("status-row", "error"), flag("status-row", "busy")],
      progress: shown($("progress")) ? flag("progress", "indeterminate") || $("progress-fill").style.width : null,
      play: [$("play-label").textContent, $("play").getAttribute("aria-disabled") === "true" ? "disabled" : "", flag("play", "busy")],
      // Name, initial, and the skin picture when the head shows one.
      account: shown($("account")) ? [$("account-name").textContent, head.textContent, flag("account-head", "skin") && head.style.backgroundImage] : null,
      signIn: shown($("sign-in")),
      updateBadge: shown($("update-badge")),
      ad: shown(ad)
        ? {
            title: text("ad-title"),
            description: text("ad-description"),
            link: ad.disabled ? null : ad.title,
            image: shown($("ad-image")) ? [$("ad-image").getAttribute("src"), $("ad-image").alt] : null,
          }
        : null,
      backdrop: $("backdrop").style.backgroundImage,
      view: shown($("view-home")) ? "home" : "settings",
      dialog: dialog.open ? ["auth-code", "auth-url", "auth-copy", "auth-note"].map((id) => $(id).textContent) : null,
      toast: shown($("toast")) ? [$("toast-message").textContent, flag("toast", "error")] : null,
    };
  });
}
