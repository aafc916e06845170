// service-worker.js — keeps the page's files, so that a visit without the network plays the show.
// Each file is fetched from the network first, and what comes is kept; only when the network gives
// nothing is the kept copy served.  So a new version of the page replaces the old on the first visit
// that reaches the server, and the page never mixes files of two versions while it is online.
"use strict";

const keptFiles = "kradulf6-page";
const pageFiles = [
  "./", "index.html", "page.css", "page.js", "audio-worklet.js", "kradulf6.js", "kradulf6.wasm",
  "manifest.webmanifest", "kradulf6-48.png", "kradulf6-96.png", "kradulf6-192.png",
];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(keptFiles).then((cache) => cache.addAll(pageFiles)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) {
    return;
  }
  event.respondWith((async () => {
    const cache = await caches.open(keptFiles);
    try {
      const response = await fetch(request, { cache: "no-cache" });
      if (response.ok) {
        // Kept while the page already reads it: the program's bytes are counted as they come.
        event.waitUntil(cache.put(request, response.clone()));
      }
      return response;
    } catch (error) {
      // The address's query (?autostart, ?mute) does not make another file.
      const kept = await cache.match(request, { ignoreSearch: true });
      if (kept) {
        return kept;
      }
      throw error;
    }
  })());
});
