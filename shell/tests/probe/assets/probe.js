// Exercises the bridge and the page scheme, then hands every observation to the "report" command.
import { settle, sleep } from "./support.js";

const bridge = window.__THORNVALE__;
const results = {};

async function until(condition, ms) {
  for (let waited = 0; !condition() && waited < ms; waited += 20) await sleep(20);
}

try {
  results.echo = await settle(bridge.invoke('echo', { text: 'héllo ✓', n: 5, nested: { a: [1, null] } }));
  results.echoWithoutArgs = await settle(bridge.invoke('echo'));
  results.fail = await settle(bridge.invoke('fail'));
  results.notFound = await settle(bridge.invoke('nope'));
  results.missingArg = await settle(bridge.invoke('echo_text', {}));
  results.wrongArg = await settle(bridge.invoke('echo_text', { text: 5 }));
  results.arrayArgs = await settle(bridge.invoke('echo', [1, 2]));
  results.blockingThrow = await settle(bridge.invoke('blocking_throw'));
  results.dropped = await settle(bridge.invoke('drop'));
  results.notAllowed = await settle(bridge.invoke('shell:window.close'));
  results.state = [await settle(bridge.invoke('state')), await settle(bridge.invoke('state'))];

  const ticks = [];
  const others = [];
  const unlisten = await bridge.listen('probe://tick', (event) => ticks.push(event));
  await bridge.listen('probe://other', (event) => others.push(event));
  await bridge.invoke('emit_from_blocking', { count: 3 });
  await until(() => ticks.length >= 3, 5000);
  await unlisten();
  await bridge.invoke('emit_from_blocking', { count: 2 });
  await sleep(300);
  results.ticks = ticks.map((event) => ({ event: event.event, payload: event.payload }));
  results.others = others.length;

  const documentResponse = await fetch('/index.html');
  results.documentType = documentResponse.headers.get('content-type');
  results.documentPolicy = documentResponse.headers.get('content-security-policy');
  const scriptResponse = await fetch('/assets/probe.js');
  results.scriptType = scriptResponse.headers.get('content-type');
  results.scriptPolicy = scriptResponse.headers.get('content-security-policy');
  results.missingStatus = (await fetch('/nothing.js')).status;

  const inline = document.createElement('script');
  inline.textContent = 'window.inlineRan = true;';
  document.head.appendChild(inline);
  await sleep(50);
  results.inlineRan = window.inlineRan === true;

  // Window operations are posted to the main thread; the page sees them as visibility changes.
  const visibility = [];
  results.unknownWindow = await bridge.invoke('window', { op: 'hide' });
  await until(() => document.visibilityState === 'hidden', 3000);
  visibility.push(document.visibilityState);
  for (const op of ['show', 'unminimize', 'focus']) await bridge.invoke('window', { op });
  await until(() => document.visibilityState === 'visible', 3000);
  visibility.push(document.visibilityState);
  results.visibility = visibility;

  // The window keeps showing the application's page whatever the page asks for.
  location.assign('data:text/html,elsewhere');
  window.open('https://example.invalid/');
  await sleep(300);
  results.stayed = location.href;
} catch (error) {
  results.crash = String(error);
}
await bridge.invoke('report', results);
