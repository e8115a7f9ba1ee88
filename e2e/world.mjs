// One private display and one set of fake services for a test file, served afresh before each of
// its tests: `display` and `services` are set once the file's tests start.
import { after, before, beforeEach } from "node:test";
import { startDisplay } from "./launcher.mjs";
import { startServices } from "./services.mjs";

export function sharedWorld() {
  const world = { display: null, services: null };
  before(async () => {
    [world.display, world.services] = await Promise.all([startDisplay(), startServices()]);
  });
  after(async () => {
    await world.services?.close();
    await world.display?.close();
  });
  beforeEach(() => world.services.serve());
  return world;
}
