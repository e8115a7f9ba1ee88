// The fake outside services (the build's e2e_services program, see e2e/services/services_main.cpp),
// steered line by line through its standard input.
import { once } from "node:events";
import path from "node:path";
import { createInterface } from "node:readline";
import { buildDir } from "./paths.mjs";
import { spawnGroup } from "./processes.mjs";

export async function startServices() {
  const child = spawnGroup(path.join(buildDir, "e2e/services/e2e_services"), [], { stdio: ["pipe", "pipe", "inherit"] });
  const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  const next = async () => {
    const { value, done } = await lines.next();
    if (done) throw new Error("the fake services ended");
    return value;
  };
  const { env } = JSON.parse(await next());
  // One command at a time: each waits for the answer to the one before.
  let queue = Promise.resolve();
  const send = (command) => {
    const answer = queue.then(async () => {
      child.stdin.write(`${command}\n`);
      return next();
    });
    queue = answer.catch(() => {});
    return answer;
  };
  const expectOk = async (command) => {
    const answer = await send(command);
    if (answer !== "ok") throw new Error(`${command}: ${answer}`);
  };
  return {
    // THORNVALE_ENDPOINT_* and SSL_CERT_FILE for the launcher.
    env,
    serve: () => expectOk("serve"),
    approveSignIn: () => expectOk("approve"),
    holdMods: () => expectOk("hold"),
    releaseMods: () => expectOk("release"),
    holdTokens: () => expectOk("hold-tokens"),
    releaseTokens: () => expectOk("release-tokens"),
    pageLibraryOnce: () => expectOk("page-library-once"),
    cutLibraryOnce: () => expectOk("cut-library-once"),
    fail: (method, route, status) => expectOk(`fail ${method} ${route} ${status}`),
    count: async (route) => Number(await send(`count ${route}`)),
    close: async () => {
      child.stdin.end();
      await once(child, "exit");
    },
  };
}
