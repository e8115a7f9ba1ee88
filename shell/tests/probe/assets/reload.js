// A document that leaves while its command is pending: the next document's first call has the same
// call number, and must get its own answer, not the one meant for the document gone.
import { settle } from "./support.js";

const bridge = window.__THORNVALE__;

if (!location.search.includes('second')) {
  bridge.invoke('later', { ms: 1500, text: 'meant for the first document' });
  location.replace('reload.html?second');
} else {
  const answer = await settle(bridge.invoke('later', { ms: 3000, text: 'second document' }));
  await bridge.invoke('report', { answer });
}
