// The web page's figures: file size, engine ready time, time of one conversion per source.
//   node bench.mjs PAGE.html LOADS SOURCE...
import { readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { launch, pageUrl } from './browser.mjs';

const [pageFile, loadsText, ...sources] = process.argv.slice(2);
const loads = Number(loadsText) || 15;
const median = (values) => { const s = [...values].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

const size = statSync(pageFile).size;
console.log(`page file: ${size} bytes (${(size / 1e6).toFixed(2)} MB; goal at most 1.5 MB)`);

const { browser, close } = await launch();
try {
  const ready = [];
  const cpu = [];
  for (let i = 0; i < loads; i++) {
    // A fresh context each time: no cache or compiled code kept from an earlier load.
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(pageUrl(pageFile), { waitUntil: 'load' });
    await page.evaluate(() => pelmorin.ready);
    ready.push(await page.evaluate(() => performance.getEntriesByName('pelmorin-ready')[0].startTime));
    // The page's process is new for each context, so its processor time is what loading cost,
    // whatever else the machine runs (background compilation of faster code included).
    const cdp = await page.createCDPSession();
    await cdp.send('Performance.enable');
    const { metrics } = await cdp.send('Performance.getMetrics');
    cpu.push(metrics.find((metric) => metric.name === 'ProcessTime').value * 1000);
    await context.close();
  }
  console.log(`engine ready after the page starts loading: median ${median(ready).toFixed(0)} ms, ` +
    `best ${Math.min(...ready).toFixed(0)} ms, worst ${Math.max(...ready).toFixed(0)} ms over ${loads} loads (goal at most 1000 ms)`);
  console.log(`processor time of the page's process by then: median ${median(cpu).toFixed(0)} ms`);

  const page = await browser.newPage();
  await page.goto(pageUrl(pageFile), { waitUntil: 'load' });
  await page.evaluate(() => pelmorin.ready);
  for (const source of sources) {
    const b64 = readFileSync(source).toString('base64');
    // Batches of 200 conversions, timed as a whole (the browser's clock is coarse); the
    // median batch gives the time of one.
    const times = await page.evaluate(async (b64) => {
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const first = await pelmorin.convert(bytes, []);
      if (first.status !== 0) throw new Error(first.message);
      const batches = [];
      for (let b = 0; b < 7; b++) {
        const start = performance.now();
        for (let i = 0; i < 200; i++) await pelmorin.convert(bytes, []);
        batches.push((performance.now() - start) / 200);
      }
      return batches;
    }, b64);
    console.log(`one conversion, ${path.basename(source)}: median ${(median(times) * 1000).toFixed(0)} us ` +
      `(batches ${times.map((t) => (t * 1000).toFixed(0)).join(', ')} us; goal at most 5 ms)`);
  }
} finally {
  await close();
}
