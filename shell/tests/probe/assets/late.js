// Commands answered long after the web engine has gone idle, as a Play or a game session is: each
// round leaves one command pending past the engine's idle time, sends other traffic (a command and
// an event), and takes the late answer. By default the traffic comes while the answer is awaited,
// just after the engine let its script context go; with `quiet` the page posts nothing while it
// waits and stays silent as long again after the answer, so that the engine goes idle twice a round
// with nothing of the page's in flight. The report carries every answer the page received.
import { settle, sleep } from "./support.js";

const bridge = window.__THORNVALE__;
const params = new URLSearchParams(location.search);
const rounds = Number(params.get('rounds') || 5);
const quiet = params.has('quiet');
const idleMs = 11500; // the engine lets its script context go after about 10 s without messages
const results = { answers: [], between: [], ticks: 0 };

async function traffic(round) {
  results.between.push(await settle(bridge.invoke('echo_text', { text: `between ${round}` })));
  await bridge.invoke('emit_from_blocking', { count: 1 });
}

try {
  await bridge.listen('probe://tick', () => results.ticks++);
  for (let round = 0; round < rounds; round++) {
    const late = settle(bridge.invoke('later', { ms: idleMs + 1500, text: `round ${round}` }));
    if (quiet) {
      results.answers.push(await late);
      await sleep(idleMs + 1500);
      await traffic(round);
    } else {
      await sleep(idleMs);
      await traffic(round);
      results.answers.push(await late);
    }
    // Failures answer late too.
    results.answers.push(await settle(bridge.invoke('later', { ms: 10, fail: true })));
  }
} catch (error) {
  results.crash = String(error);
}
await sleep(200);
await bridge.invoke('report', results);
