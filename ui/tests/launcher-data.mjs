// Small launcher answers for the page tests, in the shapes the launcher sends them.

export const makerOrigin = "https://selbor.quorbex.com";

export const settings = {
  maxRamMb: 6144,
  extraJvmArgs: "-XX:+UseG1GC",
  javaPath: null,
  windowWidth: 1280,
  windowHeight: null,
  fullscreen: false,
  keepLauncherOpen: true,
  wrapperCommand: "",
};

export function manifest({ ui = {}, mods = 3, name = "Brumeval", downloadUrl = `${makerOrigin}/launcher` } = {}) {
  return {
    manifestVersion: 1,
    launcher: { version: "1.2.0", downloadUrl, message: null },
    auth: { azureClientId: null },
    minecraft: { version: "1.20.1", loader: { kind: "fabric", version: "0.15.11" } },
    server: { host: "play.brumeval.example", port: 25565, name },
    ui: { backgroundUrl: null, news: null, ad: null, ...ui },
    java: { defaultMaxRamMb: 4096, minimumRamMb: 2048, extraJvmArgs: "" },
    mods: Array.from({ length: mods }, (_, index) => ({ path: `mods/mod-${index}.jar`, url: null, sha1: null, size: null, overwrite: "always" })),
    files: [],
  };
}

export const account = { uuid: "069a79f444e94726a5befca90e38aaf5", username: "aube" };

export function bootstrap(overrides = {}) {
  return {
    launcherVersion: "1.1.0",
    manifest: manifest(),
    manifestError: null,
    account,
    settings,
    maximumRamMb: 14336,
    totalRamMb: 16384,
    updateAvailable: false,
    gameDirectory: "/home/aube/.local/share/com.quorbex.selbor.launcher/instance",
    ...overrides,
  };
}

function svgUrl(svg) {
  return `data:image/svg+xml;base64,${Buffer.from(svg).toString("base64")}`;
}

// A 64 × 64 skin texture whose face square (8 to 15 both ways) is drawn and everything else is red.
export const skin = svgUrl(
  `<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" shape-rendering="crispEdges">
    <rect width="64" height="64" fill="#ff0000"/>
    <rect x="8" y="8" width="8" height="8" fill="#8a5a3c"/>
    <rect x="9" y="11" width="2" height="1" fill="#ffffff"/><rect x="13" y="11" width="2" height="1" fill="#ffffff"/>
    <rect x="10" y="11" width="1" height="1" fill="#3050a0"/><rect x="13" y="11" width="1" height="1" fill="#3050a0"/>
    <rect x="8" y="8" width="8" height="2" fill="#3b2414"/><rect x="10" y="14" width="4" height="1" fill="#5a3020"/>
  </svg>`,
);

export const adPicture = svgUrl(
  `<svg xmlns="http://www.w3.org/2000/svg" width="84" height="84">
    <rect width="84" height="84" rx="14" fill="#2b6cb0"/><circle cx="42" cy="42" r="22" fill="#ffce6b"/>
  </svg>`,
);

// What the maker's server would send as the background picture.
export const backgroundPicture = `<svg xmlns="http://www.w3.org/2000/svg" width="1600" height="900" viewBox="0 0 1600 900">
  <defs><linearGradient id="sky" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#1d3b5a"/><stop offset="1" stop-color="#e8926a"/></linearGradient></defs>
  <rect width="1600" height="900" fill="url(#sky)"/>
  <path d="M0 620 L260 380 L430 520 L700 260 L980 560 L1200 400 L1600 640 L1600 900 L0 900 Z" fill="#1b2a35"/>
  <path d="M0 760 L300 600 L620 720 L900 610 L1250 740 L1600 660 L1600 900 L0 900 Z" fill="#0f1a20"/>
</svg>`;

export const progressEvent = "thornvale://progress";
export const gameEvent = "thornvale://game";

export function progress(stage, { globalPercent = null, current = 0, total = 0 } = {}) {
  return { stage, detail: "", current, total, indeterminate: total === 0, globalPercent };
}
