// Loads the page, picks the given images through its file input and saves a screenshot.
//   node screenshot.mjs PAGE.html OUTPUT.png IMAGE...
import { launch, pageUrl } from './browser.mjs';

const [pageFile, output, ...images] = process.argv.slice(2);
const { browser, close } = await launch({ width: 1100, height: 900 });
try {
  const page = await browser.newPage();
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);
  await page.goto(pageUrl(pageFile), { waitUntil: 'load' });
  await page.waitForFunction(() => document.documentElement.dataset.engine === 'ready');
  await (await page.$('#sources')).uploadFile(...images);
  await page.waitForFunction((count) => {
    const results = document.querySelectorAll('#results > li');
    return results.length === count && Array.from(results).every((li) => !li.classList.contains('working'))
      && Array.from(document.querySelectorAll('img.preview')).every((img) => img.complete && img.naturalWidth > 0);
  }, { timeout: 30000 }, images.length);
  await page.screenshot({ path: output, fullPage: true });
} finally {
  await close();
}
