// The page bridge, injected at document start into the application's own pages only.
// See shell/shell.hpp for the page-side interface.
(() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.shell;
  if (!channel || window.__THORNVALE__) return;

  const listeners = new Map();
  let nextId = 1;

  async function invoke(command, args = {}) {
    const answer = JSON.parse(await channel.postMessage(JSON.stringify({ cmd: command, args })));
    if ('error' in answer) throw answer.error;
    return answer.ok;
  }

  async function listen(event, handler) {
    const id = nextId++;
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
    value: Object.freeze({ invoke, listen, deliver }),
    enumerable: false,
    writable: false,
    configurable: false,
  });
})();
