// The page bridge, injected at document start into the application's own pages only.
// See shell/shell.hpp for the page-side interface.
(() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.shell;
  if (!channel || window.__THORNVALE__) return;

  // Answers come back as script evaluated in whatever document the window shows by then; the
  // token tells this document's calls from those of a document the window showed before.
  const page = Array.from(crypto.getRandomValues(new Uint32Array(4)), (n) => n.toString(36)).join('');
  const pending = new Map();
  const listeners = new Map();
  let nextCall = 1;
  let nextListener = 1;

  function invoke(command, args = {}) {
    return new Promise((resolve, reject) => {
      const id = nextCall++;
      pending.set(id, { resolve, reject });
      try {
        channel.postMessage(JSON.stringify({ cmd: command, args, page, id }));
      } catch (error) {
        pending.delete(id);
        reject(error);
      }
    });
  }

  // Called by the shell with the answer to one call: {"ok": value} or {"error": text}.
  function answer(to, id, envelopeText) {
    const call = to === page && pending.get(id);
    if (!call) return;
    pending.delete(id);
    const envelope = JSON.parse(envelopeText);
    if ('error' in envelope) call.reject(envelope.error);
    else call.resolve(envelope.ok);
  }

  async function listen(event, handler) {
    const id = nextListener++;
    listeners.set(id, { event, handler });
    try {
      await invoke('shell:event.listen', { event, id });
    } catch (error) {
      listeners.delete(id);
      throw error;
    }
    return () => {
      listeners.delete(id);
      return invoke('shell:event.unlisten', { event, id });
    };
  }

  // Called by the shell with the listener ids registered for the event.
  function deliver(event, ids, payloadText) {
    const payload = JSON.parse(payloadText);
    for (const id of ids) {
      const listener = listeners.get(id);
      if (!listener || listener.event !== event) continue;
      try {
        listener.handler({ event, id, payload });
      } catch (error) {
        console.error(error);
      }
    }
  }

  Object.defineProperty(window, '__THORNVALE__', {
    value: Object.freeze({ invoke, listen, deliver, answer }),
    enumerable: false,
    writable: false,
    configurable: false,
  });
})();
