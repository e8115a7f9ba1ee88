// The programs the suite starts, each the leader of a process group of its own that also holds
// whatever it starts in turn (the launcher, WebKit's web and network processes). The groups still
// running when the test process ends, on a test's time limit or a signal, are killed with it.
import { spawn } from "node:child_process";
import { readFile, readdir } from "node:fs/promises";
import { constants } from "node:os";

// How long a group has to end when asked before it is killed.
const endBound = 20_000;

const groups = new Set();

function signalGroup(group, signal) {
  try {
    process.kill(-group, signal);
  } catch {
    // nothing left in it
  }
}

function killGroups() {
  for (const group of groups) signalGroup(group, "SIGKILL");
}
process.on("exit", killGroups);
for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"])
  process.once(signal, () => {
    killGroups();
    process.exit(128 + constants.signals[signal]);
  });

export const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The processes of the group that have not ended (an ended one may wait a while for its reaper).
async function groupMembers(group) {
  const members = [];
  for (const entry of await readdir("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = await readFile(`/proc/${entry}/stat`, "utf8").catch(() => "");
    // After the command's name, which may hold anything: state, parent, group.
    const [state, , pgrp] = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    if (Number(pgrp) === group && state !== "Z") members.push(Number(entry));
  }
  return members;
}

// Starts the program as the leader of a new group.
export function spawnGroup(command, args, options) {
  const child = spawn(command, args, { ...options, detached: true });
  groups.add(child.pid);
  return child;
}

// Ends the group and waits until none of its processes runs: only then is what they write done
// with. Those that ignore the request are killed.
export async function endGroup(group) {
  signalGroup(group, "SIGTERM");
  const deadline = Date.now() + endBound;
  while ((await groupMembers(group)).length > 0) {
    if (Date.now() > deadline) signalGroup(group, "SIGKILL");
    await pause(20);
  }
  groups.delete(group);
}
