// A service worker for static hosts that cannot send headers: it hands the site's own responses
// to the page with Cross-Origin-Opener-Policy and Cross-Origin-Embedder-Policy added, which makes
// the page cross-origin isolated, so that it may run the threaded build. web/page.js registers it
// when the page is not isolated, and reloads once when it has taken over.
'use strict';

self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (e) => e.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (e) => {
  const request = e.request;
  // Only the site's own files; a cache-only request for another origin cannot be made.
  if (new URL(request.url).origin !== self.location.origin) return;
  if (request.cache === 'only-if-cached' && request.mode !== 'same-origin') return;
  e.respondWith(fetch(request).then((response) => {
    if (response.status === 0) return response;
    const headers = new Headers(response.headers);
    headers.set('Cross-Origin-Opener-Policy', 'same-origin');
    headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
    return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
  }));
});
