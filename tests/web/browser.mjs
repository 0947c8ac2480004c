// Starts Debian's chromium headless for the web page's tests, screenshot and benchmark: a fresh
// profile, no background traffic of its own, driven by puppeteer-core over a pipe.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export const chromiumPath = process.env.PELMORIN_CHROMIUM || '/usr/bin/chromium';

export async function launch({ width = 1100, height = 800 } = {}) {
  const profile = mkdtempSync(path.join(tmpdir(), 'pelmorin-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: chromiumPath,
    pipe: true,
    ignoreDefaultArgs: true,
    defaultViewport: { width, height },
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--remote-debugging-pipe', `--user-data-dir=${profile}`, `--window-size=${width},${height}`,
      'about:blank',
    ],
  });
  const close = async () => {
    await browser.close().catch(() => {});
    rmSync(profile, { recursive: true, force: true });
  };
  return { browser, profile, close };
}

// Records every request any page of the browser makes, for the check that nothing leaves it.
export function watchRequests(page) {
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  return requests;
}

export function pageUrl(file) {
  return 'file://' + path.resolve(file);
}
