// The page and its service worker (sw.js). The programs' reads need a
// SharedArrayBuffer, which a browser gives only a cross-origin isolated page:
// one served with the headers Cross-Origin-Opener-Policy: same-origin and
// Cross-Origin-Embedder-Policy: require-corp, or given them by the service
// worker once it controls the page, on a server that sends none of its own.
// The service worker also keeps the page for offline use. A page that loads
// itself once more to come under the worker's control marks its address
// (?isolating), and drops the mark once isolated: a load that is marked and
// still not isolated stops there and says so, rather than loading for ever.
// Nothing of this is kept in the session's storage, which a page of another
// isolation does not share.

const MARK = 'isolating';
// Long enough for a loaded machine; a worker starts in milliseconds.
const START_LIMIT_MS = 15000;
const headers = 'Cross-Origin-Opener-Policy: same-origin and Cross-Origin-Embedder-Policy: require-corp';

function marked() {
  return new URL(location.href).searchParams.has(MARK);
}

function dropMark() {
  if (!marked()) return;
  const url = new URL(location.href);
  url.searchParams.delete(MARK);
  history.replaceState(history.state, '', url);
}

function loadMarked() {
  const url = new URL(location.href);
  url.searchParams.set(MARK, '');
  location.replace(url);
}

function register() {
  return navigator.serviceWorker.register('sw.js');
}

// True once the page can run programs; otherwise it has said why, or loads
// itself again under its service worker.
export async function isolate(showProblem) {
  if (crossOriginIsolated) {
    dropMark();
    // For offline use; a page served with the headers runs without it.
    if ('serviceWorker' in navigator) register().catch(() => {});
    return true;
  }
  if (!('serviceWorker' in navigator)) {
    showProblem(`This page must be cross-origin isolated: serve it with the headers ${headers}, or over https `
      + '(or from localhost), where its service worker adds them.');
    return false;
  }
  if (marked()) {
    showProblem(`The page\u2019s service worker ${navigator.serviceWorker.controller ? 'runs' : 'did not take over'}`
      + ` but the page is still not cross-origin isolated: reload it, or serve it with the headers ${headers}.`);
    return false;
  }
  try {
    await register();
  } catch (error) {
    showProblem(`The page\u2019s service worker (sw.js) could not be registered (${error.message}): put sw.js `
      + `beside index.html, or serve the page with the headers ${headers}.`);
    return false;
  }
  // A browser may take the worker and never start it (one set to refuse them).
  const started = await Promise.race([navigator.serviceWorker.ready.then(() => true),
    new Promise((done) => { setTimeout(() => done(false), START_LIMIT_MS); })]);
  if (!started) {
    showProblem(`The page\u2019s service worker did not start within ${START_LIMIT_MS / 1000} s: this browser may `
      + `refuse service workers here (allow them for this site, or leave a private window), or serve the page `
      + `with the headers ${headers}.`);
    return false;
  }
  // A hard reload leaves the page outside the worker's control: the next
  // load is inside it.
  loadMarked();
  return false;
}

// Files the page used before its service worker kept them (the first
// program of the first visit): fetched once more through it, for offline use.
export function keepForOffline(urls) {
  navigator.serviceWorker?.ready.then((registration) => {
    registration.active?.postMessage({ type: 'keep', urls: urls.map((url) => new URL(url, location.href).href) });
  }).catch(() => {});
}

// A new version of the page, once its service worker is installed, waits
// until asked to take over: the page as loaded goes on with its own files.
export function watchForUpdates() {
  navigator.serviceWorker?.getRegistration().then((registration) => {
    if (!registration) return;
    const offer = (worker) => {
      const note = document.getElementById('update');
      note.hidden = false;
      note.querySelector('button').onclick = () => {
        navigator.serviceWorker.addEventListener('controllerchange', () => location.reload());
        worker.postMessage({ type: 'take-over' });
      };
    };
    // One installed, or installing when the page looks, or found later.
    const watch = (incoming) => {
      if (!incoming || !navigator.serviceWorker.controller) return;
      if (incoming.state === 'installed') offer(incoming);
      else incoming.addEventListener('statechange', () => incoming.state === 'installed' && offer(incoming));
    };
    watch(registration.waiting);
    watch(registration.installing);
    registration.addEventListener('updatefound', () => watch(registration.installing));
  }).catch(() => {});
}
