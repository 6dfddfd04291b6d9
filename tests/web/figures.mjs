// The web page's figures for the README: the gzip sizes of muravel.wasm and
// muravel.js, and the time from the start of loading to the menu in headless
// Chromium (the median of several loads from a local server). With --screenshot
// FILE it also saves a picture of the page showing the graph (1, 96, Enter, 7).
//
// node figures.mjs SITE_DIR [--loads N] [--screenshot FILE] [--chromium PATH]
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const args = process.argv.slice(2);
const site = path.resolve(args[0] || 'build/web');
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : fallback;
};
const loads = Number(option('--loads', '7'));
const screenshot = option('--screenshot', null);
const chromium = option('--chromium', '/usr/bin/chromium');

for (const file of ['muravel.wasm', 'muravel.js']) {
  const bytes = fs.readFileSync(path.join(site, file));
  const gzipped = zlib.gzipSync(bytes, { level: 9 }).length;
  console.log(`${file}: ${(bytes.length / 1024).toFixed(0)} KB, ${(gzipped / 1024).toFixed(0)} KB gzipped`);
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = http.createServer((request, response) => {
  const name = new URL(request.url, 'http://localhost').pathname;
  const file = path.join(site, name === '/' ? 'index.html' : path.basename(name));
  fs.readFile(file, (error, data) => {
    response.writeHead(error ? 404 : 200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    response.end(error ? undefined : data);
  });
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'muravel-figures-'));
// Chromium's sandbox cannot start as root.
const browser = await puppeteer.launch({
  executablePath: chromium, headless: true, userDataDir: profile,
  args: process.getuid() === 0 ? ['--no-sandbox'] : [],
  defaultViewport: { width: 1400, height: 820, deviceScaleFactor: 1 },
});
try {
  const page = await browser.newPage();
  const times = [];
  for (let i = 0; i < loads; ++i) {
    // Each load from nothing: no cached module.
    await page.setCacheEnabled(false);
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(() => document.body.dataset.ready === 'yes', { timeout: 30000, polling: 10 });
    times.push(await page.evaluate(() => Module.muravelPage.menuShownAt));
  }
  times.sort((a, b) => a - b);
  console.log(`load to menu: median ${times[times.length >> 1].toFixed(0)} ms of ${loads} loads ` +
              `(${times[0].toFixed(0)} to ${times[times.length - 1].toFixed(0)} ms)`);
  if (screenshot) {
    for (const key of ['1', '9', '6', 'Enter', '7']) await page.keyboard.press(key);
    await page.waitForFunction(() => !document.getElementById('save-png').disabled, { timeout: 30000 });
    await page.screenshot({ path: screenshot });
    console.log(`screenshot: ${screenshot}`);
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
