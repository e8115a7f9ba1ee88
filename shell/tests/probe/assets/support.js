// What the probe's pages share: waiting, and a command's outcome as a value.
export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function settle(promise) {
  try {
    return { ok: await promise };
  } catch (error) {
    return { error };
  }
}
