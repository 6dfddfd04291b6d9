// What the browser tests and the figures share: a static server of the
// built site on the loopback address, a headless browser to open it, a
// watch on the page, and the tests' start and tally.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
                 '.md': 'text/markdown' };
const kIsolation = { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' };

// Serves the site's files by their path below SITE ("/" is index.html),
// never above it. Isolated, it sends the cross-origin opener and embedder
// policies as scripts/web does, which give the room engine its threads.
// `pages` maps a path to a page of the server's own: an empty page of the
// site's origin, say, for a worker to start in. Resolves to the server and
// its origin ("http://127.0.0.1:PORT/").
export async function serveSite(site, { isolated = false, pages = {} } = {}) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const headers = isolated ? { ...kIsolation } : {};
    if (Object.hasOwn(pages, name)) {
      response.writeHead(200, { ...headers, 'Content-Type': 'text/html' });
      response.end(pages[name]);
      return;
    }
    const file = path.join(site, name === '/' ? 'index.html' : path.normalize(name).replace(/^(\.\.[/\\])+/, ''));
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404, headers);
        response.end();
        return;
      }
      response.writeHead(200, { ...headers, 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' });
      response.end(data);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, origin: `http://127.0.0.1:${server.address().port}/` };
}

// The browser tests' start: skipped (exit 77, with the reason) where the
// site lacks a file of FILES, there is no browser at BROWSER_PATH or
// puppeteer-core is not installed; else puppeteer.
export async function puppeteerFor(site, files, browserPath) {
  const skip = (why) => {
    console.log(`SKIPPED: ${why}`);
    process.exit(77);
  };
  for (const file of files)
    if (!fs.existsSync(path.join(site, file))) skip(`the web build is missing ${file} (scripts/web builds it)`);
  if (!fs.existsSync(browserPath)) skip(`no browser at ${browserPath}`);
  try {
    return (await import('puppeteer-core')).default;
  } catch {
    skip('puppeteer-core is not installed (npm ci in tests/web)');
  }
}

// Headless Chromium or Firefox (by BROWSER_PATH's name) on a profile folder
// of its own. Chromium's sandbox needs user namespaces that are not there
// when it runs as root, as the CI does; the pages it opens are our own.
export function launchBrowser(puppeteer, { browserPath, profile, viewport, firefoxPrefs = {} }) {
  const firefox = path.basename(browserPath).startsWith('firefox');
  const args = firefox ? [] : ['--no-first-run', '--no-default-browser-check', '--disable-gpu'];
  if (!firefox && process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    browser: firefox ? 'firefox' : 'chrome', executablePath: browserPath, headless: true, userDataDir: profile, args,
    extraPrefsFirefox: firefoxPrefs, defaultViewport: { deviceScaleFactor: 1, ...viewport },
  });
}

// Watches a page: the errors it throws, and every request it makes
// anywhere but its own origin (blob: and data: addresses are its own too);
// `waitFor` waits for a condition in the page within DEADLINE_MS and names
// WHAT when it does not come true, `became` says whether it did.
export function watchPage(page, origin, deadline_ms) {
  const errors = [], elsewhere = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('request', (request) => {
    const u = request.url();
    if (!u.startsWith(origin) && !u.startsWith('blob:') && !u.startsWith('data:')) elsewhere.push(u);
  });
  const waitFor = (fn, arg, what) =>
    page.waitForFunction(fn, { timeout: deadline_ms, polling: 50 }, arg).catch(() => {
      throw new Error(`timed out waiting for ${what}`);
    });
  const became = (fn, arg) => page.waitForFunction(fn, { timeout: deadline_ms, polling: 50 }, arg).then(() => true, () => false);
  return { errors, elsewhere, waitFor, became };
}

// The tests' tally: check(condition, what, detail) prints "ok: WHAT" or
// "FAIL: WHAT" with the detail, finish() the counts, and ends the test,
// failed where any check failed.
export function tally() {
  let passes = 0, failures = 0;
  const check = (condition, what, detail = '') => {
    if (condition) {
      passes++;
      console.log(`ok: ${what}`);
    } else {
      failures++;
      console.log(`FAIL: ${what}${detail ? '\n' + detail : ''}`);
    }
  };
  const finish = () => {
    console.log(`${passes} passed, ${failures} failed`);
    process.exit(failures ? 1 : 0);
  };
  return { check, finish };
}
