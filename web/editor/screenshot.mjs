// The README's picture of the editor: kiln serve on examples/, a graph open, a node chosen.
//   KILN=build/apps/kiln/kiln node screenshot.mjs GRAPH NODE-TITLE OUT.png
import { cpSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { freshFolder, node, removeFolder, startBrowser, startServer } from "./e2e/support.mjs";

const [graph, title, out] = process.argv.slice(2);
const folder = freshFolder();
cpSync(fileURLToPath(new URL("../../examples", import.meta.url)), folder, { recursive: true });
const server = await startServer(folder);
const browser = await startBrowser();
try {
  const page = browser.context.pages()[0] ?? (await browser.context.newPage());
  await page.setViewportSize({ width: 1500, height: 860 });
  await page.goto(`${server.url}&graph=${encodeURIComponent(graph)}`);
  await page.locator(node(title)).click();
  await page.waitForFunction(() => [...document.images].every((img) => img.complete && img.naturalWidth > 0));
  await page.waitForTimeout(300);
  await page.screenshot({ path: out });
} finally {
  await browser.close();
  await server.stop();
  removeFolder(folder);
}
