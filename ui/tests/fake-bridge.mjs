// A scripted stand-in for the shell's page bridge, and the test-side controls for it.
//
// The script maps a command name to its answer, `{ ok: value }` or `{ error: "text" }`, or to a
// list of answers used one per call. A call with no scripted answer left stays pending until the
// test settles it with `answer`. Every call is recorded, with its arguments, in call order.

// Runs in the page before any of its scripts, in place of the shell's injected bridge.
export function installFakeBridge(script) {
  const calls = [];
  const pending = [];
  const handlers = [];
  let nextId = 1;

  const settle = (call, answer) => ("error" in answer ? call.reject(answer.error) : call.resolve(answer.ok ?? null));

  function invoke(command, args = {}) {
    calls.push({ command, args: JSON.parse(JSON.stringify(args)) });
    return new Promise((resolve, reject) => {
      const scripted = script[command];
      const answer = Array.isArray(scripted) ? scripted.shift() : scripted;
      if (answer) settle({ resolve, reject }, answer);
      else pending.push({ command, resolve, reject });
    });
  }

  async function listen(event, handler) {
    handlers.push({ event, id: nextId++, handler });
    return async () => {};
  }

  Object.defineProperty(window, "__THORNVALE__", { value: Object.freeze({ invoke, listen }) });
  window.fakeBridge = {
    calls,
    listened: () => handlers.map((entry) => entry.event),
    pendingCommands: () => pending.map((call) => call.command),
    // Settles the oldest pending call of the command.
    answer(command, answer) {
      const index = pending.findIndex((call) => call.command === command);
      settle(pending.splice(index, 1)[0], answer);
    },
    emit(event, payload) {
      for (const entry of handlers) if (entry.event === event) entry.handler({ event, id: entry.id, payload });
    },
  };
}

// Lets every reaction of the page to what already happened run to its end: the page's own work
// runs in promise reactions, which all come before the next message task.
export function flush(page) {
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = resolve;
        channel.port2.postMessage(null);
      }),
  );
}

export async function calls(page) {
  await flush(page);
  return page.evaluate(() => window.fakeBridge.calls);
}

export async function commands(page) {
  return (await calls(page)).map((call) => call.command);
}

// Waits until the page has called the command, then answers its oldest pending call. The wait polls
// from here: playwright's own waiting evaluates strings in the page, which its security policy
// forbids.
export async function answer(page, command, reply) {
  const deadline = Date.now() + 20_000;
  while (!(await page.evaluate((name) => window.fakeBridge.pendingCommands().includes(name), command))) {
    if (Date.now() > deadline) throw new Error(`the page never called ${command}`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  await page.evaluate(([name, value]) => window.fakeBridge.answer(name, value), [command, reply]);
  await flush(page);
}

export async function emit(page, event, payload) {
  await page.evaluate(([name, value]) => window.fakeBridge.emit(name, value), [event, payload]);
  await flush(page);
}
