import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

const repository = fileURLToPath(new URL("../..", import.meta.url));
const pictures = {
  "ui/assets/icon-Q1sBolnx.png": 512,
  "launcher/config/icons/32x32.png": 32,
};

// Width, height, bit depth, colour type and interlace method from a PNG's header chunk.
function pngHeader(bytes) {
  assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  assert.equal(bytes.toString("latin1", 12, 16), "IHDR");
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20), bytes[24], bytes[25], bytes[28]];
}

test("the logo and the window icon are square 8-bit RGBA pictures, not interlaced", async () => {
  for (const [file, size] of Object.entries(pictures)) {
    const header = pngHeader(await readFile(path.join(repository, file)));
    assert.deepEqual(header, [size, size, 8, 6, 0], file);
  }
});

function hasTool(name) {
  try {
    execFileSync("sh", ["-c", `command -v ${name}`], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
}

test(
  "both pictures are exactly what the brand source draws",
  { skip: !(hasTool("rsvg-convert") && hasTool("convert")) && "rsvg-convert or ImageMagick is missing (scripts/setup installs them)" },
  async () => {
    const scratch = await mkdtemp(path.join(tmpdir(), "thornvale-brand-"));
    try {
      execFileSync(path.join(repository, "ui/brand/build-icons"), [scratch]);
      for (const file of Object.keys(pictures)) {
        const drawn = await readFile(path.join(scratch, file));
        const kept = await readFile(path.join(repository, file));
        assert.ok(drawn.equals(kept), `${file} differs from ui/brand/logo.svg: run ui/brand/build-icons`);
      }
    } finally {
      await rm(scratch, { recursive: true, force: true });
    }
  },
);
