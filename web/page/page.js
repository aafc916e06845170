// page.js — the page around the program: the start screen with the program's loading, the DOS console,
// the VGA screen in a canvas, the player's keys and controls, the sound's way to WebAudio and its clock,
// and the status that scripts read.
//
// The program (kradulf6.js and its .wasm, made by Emscripten from the same core as the native build)
// runs on this page's thread.  It reaches the page only through `Module.page` below, from its web
// display (web/web.cpp) and its web sound device (sound/web_audio.cpp), and its standard output is
// the DOS console below:
//   pictureMode(on)       the VGA entered (true) or left (false) the picture mode
//   frame(rgbaPointer, coloursPointer, position, frames)   a whole frame: 720 x 100 dots (one of the
//                         four scanlines of every row of cells), RGBA, at that address of the program's
//                         memory, its 16 attribute colours (0x00RRGGBB) as the DAC gives them, the music
//                         position heard (order << 8 | row) and the frames shown so far, this one included
//   nextFrame()           a promise of the browser's next animation frame, which the program waits for
//                         after each frame (and now and then while it starts up); none while paused
//   ended()               the program is ending (after "dork!")
//   soundAvailable()      whether the page takes the stream: always, as it keeps the music's clock
//                         itself where it cannot play it
//   soundStart(showSample)   the stream's sample 0 is the next one pushed; it is the show's sample
//                         showSample (0 from the start, the moment caught up with after #t or a seek)
//   soundPush(pointer, frames)   stereo 16-bit frames to play after those pushed before
//   soundHeard()          the stream sample being heard now (the music's clock)
// and the page calls the program's exports _webKey(character, down), _webSeek(seconds), _webPhases() and
// _webFirstPassSeconds().
"use strict";

(() => {
  const query = new URLSearchParams(location.search);
  const autostart = query.has("autostart");
  // #t=SECONDS: the show starts at that moment, exactly as a run from the start shows it there (the
  // program's --from); a malformed one is left out, and said so.
  let startAt = null;
  const timeInAddress = /^#t=(.*)$/.exec(location.hash);
  const wellFormedSeconds = (text) => /^\d{1,5}(\.\d{1,9})?$/.test(text) && Number(text) <= 86400;
  if (timeInAddress !== null) {
    if (wellFormedSeconds(timeInAddress[1])) {
      startAt = timeInAddress[1];
    } else {
      console.warn(`kradulf6: #t takes seconds of the show (at most 86400), not ${timeInAddress[1]}: starting at the start`);
    }
  }
  const sampleRate = 44100;
  // The VGA's 720 x 400 dots, a scanline a cell row: each row of cells is four scanlines the same.
  const rasterWidth = 720;
  const canvasHeight = 100;
  // Nothing more of the program for this long while it loads is a connection that has stopped.
  const stalledMs = 30000;
  // The controls hide after this long without the mouse moving or a touch.
  const controlsIdleMs = 2500;

  const element = (id) => document.getElementById(id);
  const startScreen = element("start");
  const beginButton = element("begin");
  const loadingBar = element("loading");
  const messageView = element("message");
  const consoleView = element("console");
  const screen = element("screen");
  const controls = element("controls");
  const playButton = element("play");
  const muteButton = element("mute");
  const volumeControl = element("volume");
  const timeView = element("time");
  const timeline = element("timeline");
  const phasesView = element("phases");
  const playedView = element("played");
  const positionView = element("position");
  const copyButton = element("copy-link");
  const copiedView = element("copied");
  const linkFallback = element("link-fallback");
  const linkView = element("link");
  const soundOffButton = element("sound-off");
  const noteView = element("note");
  const fullscreenButton = element("fullscreen");
  const againButton = element("again");
  const context2d = screen.getContext("2d", { alpha: false });

  const state = {
    phase: "start",  // "start" | "failed" | "console" | "show" | "ended"
    module: null,    // the program, once its code is compiled
    ready: false,    // the program is compiled and can start
    started: false,
    running: false,  // main() has been called and has not ended
    position: 0,     // the music position heard at the latest frame
    frames: 0,       // frames shown so far
    image: null,     // the canvas's picture over the program's dots at imageAt
    imageAt: 0,
    shownSeconds: -1,  // the show's time as the controls show it
  };

  // The show's time: the stream the page is handed starts at a moment of the show (its start, #t or a
  // seek), so the show's sample heard is that moment plus the stream's sample heard.  A seek asked for
  // and not yet reached is where the next key's move counts from.
  const show = {
    streamStart: 0,  // the show's sample at the stream's sample 0
    pending: null,   // the show's sample a seek goes to, until its stream starts
    phases: null,    // kradulf6.phases(), with each start as the sample a seek to it lands on
    firstPass: 0,    // samples of the music's first time through, which 0 to 9 divide in tenths
    dragging: false, // the timeline's position is held by the pointer
  };
  // The frames a seek lands on: the VGA's refresh, 28322000 / 404100 Hz, as a fraction.
  const frameRate = { numerator: 283220, denominator: 4041 };
  const frameMoment = (n) => Math.floor((n * sampleRate * frameRate.denominator) / frameRate.numerator);
  const firstFrameFrom = (sample) => Math.ceil((sample * frameRate.numerator) / (sampleRate * frameRate.denominator));
  // A seek's seconds rounded up to a sample, as the program takes them.
  const sampleOfSeconds = (seconds) => Math.max(0, Math.ceil(Number(seconds) * sampleRate - 1e-6));
  // A sample as seconds, truncated to `digits` decimals: to the nanosecond (the default) a seek takes them
  // back to the same sample.
  function secondsOfSample(sample, digits = 9) {
    const unit = 10n ** BigInt(digits);
    const parts = (BigInt(Math.max(0, Math.round(sample))) * unit) / BigInt(sampleRate);
    return `${parts / unit}.${String(parts % unit).padStart(digits, "0")}`.replace(/\.?0+$/, "");
  }

  // The attribute colours of the latest frames drawn, frame number modulo their count: a screenshot can
  // be held against the colours of the frames that were up while it was taken.  Kept in place: a page
  // left on for hours allocates nothing for them.
  const recentKept = 256;
  const recent = { frames: new Float64Array(recentKept).fill(-1), colours: new Uint32Array(recentKept * 16) };

  // ---------------------------------------------------------------------------------------------
  // The DOS console: an 80-column text screen that the program wraps itself ("\n\r" after column 80).
  // Line feed moves down, carriage return to the start of the line, every other character is put
  // at the cursor.
  // ---------------------------------------------------------------------------------------------
  const text = {
    decoder: new TextDecoder("utf-8"),
    pending: [],   // bytes written and not yet taken in (they come one at a time)
    lines: [""],
    row: 0,
    column: 0,
    shown: false,  // a redraw is queued
  };

  // A byte of standard output; the bytes of one write are taken in together once the program pauses.
  function consoleByte(byte) {
    text.pending.push(byte);
    if (text.pending.length === 1) {
      queueMicrotask(takeConsoleBytes);
    }
  }

  function takeConsoleBytes() {
    if (text.pending.length > 0) {
      consoleWrite(text.decoder.decode(new Uint8Array(text.pending.splice(0)), { stream: true }));
    }
  }

  function redrawConsole() {
    text.shown = false;
    consoleView.textContent = text.lines.join("\n");
  }

  function consoleWrite(characters) {
    for (const c of characters) {
      if (c === "\n") {
        text.row += 1;
        if (text.row === text.lines.length) {
          text.lines.push("");
        }
      } else if (c === "\r") {
        text.column = 0;
      } else {
        const line = text.lines[text.row].padEnd(text.column, " ");
        text.lines[text.row] = line.slice(0, text.column) + c + line.slice(text.column + 1);
        text.column += 1;
      }
    }
    if (!text.shown) {
      text.shown = true;
      requestAnimationFrame(redrawConsole);
    }
  }

  // ---------------------------------------------------------------------------------------------
  // Layout: the picture is the largest 4:3 rectangle in the window, in whole device pixels, centred on
  // black; the controls lie over its foot while they are shown.  A window taller than the picture by
  // the controls' height or more (a phone held upright) has the picture at the top and the controls
  // below it, always shown.  The console's 80 columns fit the width, in letters no smaller than a
  // phone can be read at: below that the lines wrap.
  // ---------------------------------------------------------------------------------------------
  const smallestText = 14;
  function layOut() {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.floor(window.innerWidth * ratio);
    const height = Math.floor(window.innerHeight * ratio);
    const controlsHeight = Math.ceil(controls.offsetHeight || 60) * ratio;
    let w = width;
    let h = Math.floor((w * 3) / 4);
    const below = height - h >= controlsHeight + 8 * ratio;
    if (h > height) {
      h = height;
      w = Math.floor((h * 4) / 3);
    }
    const top = below ? Math.floor((height - h - controlsHeight) / 2) : Math.floor((height - h) / 2);
    screen.style.width = `${w / ratio}px`;
    screen.style.height = `${h / ratio}px`;
    screen.style.left = `${Math.floor((width - w) / 2) / ratio}px`;
    screen.style.top = `${top / ratio}px`;
    document.body.classList.toggle("controls-below", below);
    controls.style.top = below ? `${(top + h) / ratio}px` : "";
    // 80 characters of a monospace font are about 48 em wide.
    const fontSize = Math.min(20, Math.floor(window.innerWidth / 49));
    document.documentElement.style.setProperty("--console-font-size", `${Math.max(smallestText, fontSize)}px`);
    document.body.classList.toggle("console-wraps", fontSize < smallestText);
  }
  window.addEventListener("resize", layOut);

  function showPhase(phase) {
    state.phase = phase;
    document.body.dataset.phase = phase;
    startScreen.hidden = phase !== "start" && phase !== "failed";
    consoleView.hidden = phase === "start" || phase === "failed" || phase === "show";
    screen.hidden = phase !== "show";
    controls.hidden = phase !== "show" && phase !== "console";
    againButton.hidden = phase !== "ended";
    if (phase === "ended") {
      againButton.focus();
    }
    layOut();
    showControls();
  }

  // The message on the start screen, and the start control taken away: the page cannot go on.
  function fail(message) {
    if (state.phase !== "start") {
      console.warn(`kradulf6: ${message}`);
      return;
    }
    messageView.textContent = message;
    messageView.hidden = false;
    loadingBar.hidden = true;
    beginButton.hidden = true;
    showPhase("failed");
  }

  // ---------------------------------------------------------------------------------------------
  // The controls: shown on the mouse's movement or a touch, hidden after a while without, never over
  // the picture otherwise; always shown where they lie below it, while paused and after the end.
  // ---------------------------------------------------------------------------------------------
  // A note of why there is no sound keeps them up for the show's first seconds.
  const overlay = { timer: 0, noteUntil: 0 };
  const noteShownMs = 10000;
  function controlsStay() {
    return document.body.classList.contains("controls-below") || clock.paused || state.phase !== "show" ||
      show.dragging ||
      !soundOffButton.hidden || performance.now() < overlay.noteUntil ||
      controls.contains(document.activeElement) && document.activeElement !== document.body;
  }
  function showControls() {
    controls.classList.remove("idle");
    document.body.classList.remove("idle");
    clearTimeout(overlay.timer);
    overlay.timer = setTimeout(hideControls, controlsIdleMs);
  }
  function hideControls() {
    if (controlsStay()) {
      overlay.timer = setTimeout(hideControls, controlsIdleMs);  // looked at again a while later
      return;
    }
    controls.classList.add("idle");
    document.body.classList.add("idle");
  }
  document.addEventListener("mousemove", showControls);
  document.addEventListener("pointerdown", showControls);
  // A tap on the picture on a touch screen shows the controls (a mouse's click does nothing there).
  screen.addEventListener("pointerup", (event) => {
    if (event.pointerType === "touch") {
      showControls();
    }
  });

  function formatTime(seconds) {
    const s = Math.max(0, Math.floor(seconds));
    return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
  }

  function showPlaying() {
    document.body.classList.toggle("paused", clock.paused);
    playButton.title = clock.paused ? "Play (Space or K)" : "Pause (Space or K)";
    playButton.setAttribute("aria-label", clock.paused ? "Play" : "Pause");
  }

  function showSound() {
    const muted = sound.muted || sound.volume === 0;
    document.body.classList.toggle("muted", muted);
    muteButton.title = muted ? "Unmute (M)" : "Mute (M)";
    muteButton.setAttribute("aria-label", muted ? "Unmute" : "Mute");
    volumeControl.value = String(sound.muted ? 0 : sound.volume);
    const blocked = sound.node !== null && sound.context.state !== "running" && state.running;
    soundOffButton.hidden = !blocked;
    if (noteView.textContent !== sound.note) {
      noteView.textContent = sound.note;
      overlay.noteUntil = performance.now() + noteShownMs;
    }
    noteView.hidden = sound.note === "";
    if (!soundOffButton.hidden || !noteView.hidden) {
      showControls();
    }
    if (sound.gain) {
      sound.gain.gain.value = sound.muted ? 0 : sound.volume * sound.volume;
    }
  }

  // ---------------------------------------------------------------------------------------------
  // Full screen: F, a double-click, or the button.
  // ---------------------------------------------------------------------------------------------
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }
  document.addEventListener("dblclick", (event) => {
    if ((state.phase === "show" || state.phase === "console") && !controls.contains(event.target)) {
      toggleFullscreen();
    }
  });

  // A control keeps no focus after a click with the mouse: Space goes on pausing, not clicking it again.
  function control(button, action) {
    button.addEventListener("click", (event) => {
      event.stopPropagation();
      if (event.detail > 0) {
        button.blur();
      }
      action();
      showControls();
    });
  }
  control(playButton, () => togglePause());
  control(muteButton, () => toggleMute());
  control(fullscreenButton, () => toggleFullscreen());
  control(soundOffButton, () => unblockSound());
  control(againButton, () => playAgain());
  control(copyButton, () => copyLink());
  volumeControl.addEventListener("input", () => {
    sound.volume = Number(volumeControl.value);
    sound.muted = false;
    keepSoundChoice();
    showSound();
  });
  volumeControl.addEventListener("change", () => volumeControl.blur());

  // ---------------------------------------------------------------------------------------------
  // The keyboard, as video players have it: Escape and "]" end the show (in full screen the browser
  // keeps Escape for itself), Space or K pause, M mutes, F is full screen; ← and → go back and forward
  // 5 s, J and L 10 s, Page Up and Page Down to the previous and the next phase's start, 0 to 9 to that
  // tenth of the music's first time through, "," and "." a frame back and forward while paused; on the
  // start screen Space, Enter or K start.  Every other key, and any with Ctrl, Alt or Meta, is the
  // browser's.  The moves repeat while their key is held.
  // ---------------------------------------------------------------------------------------------
  const endKeys = new Set(["Escape", "BracketRight"]);
  const keyActions = new Map([
    ["Space", { action: () => togglePause() }],
    ["KeyK", { action: () => togglePause() }],
    ["KeyM", { action: () => toggleMute() }],
    ["KeyF", { action: () => toggleFullscreen() }],
    ["ArrowLeft", { action: () => seekBy(-5), repeats: true, moves: true }],
    ["ArrowRight", { action: () => seekBy(5), repeats: true, moves: true }],
    ["KeyJ", { action: () => seekBy(-10), repeats: true, moves: true }],
    ["KeyL", { action: () => seekBy(10), repeats: true, moves: true }],
    ["PageUp", { action: () => seekPhase(-1), moves: true }],
    ["PageDown", { action: () => seekPhase(1), moves: true }],
    ["Comma", { action: () => stepFrame(-1), repeats: true, moves: true }],
    ["Period", { action: () => stepFrame(1), repeats: true, moves: true }],
  ]);
  for (let digit = 0; digit <= 9; digit += 1) {
    keyActions.set(`Digit${digit}`, { action: () => seekTenth(digit), moves: true });
    keyActions.set(`Numpad${digit}`, { action: () => seekTenth(digit), moves: true });
  }
  function onKey(event, down) {
    if (event.ctrlKey || event.altKey || event.metaKey) {
      return;
    }
    if (event.target === linkView) {
      return;  // the link shown to be copied by hand takes its keys
    }
    const code = event.code;
    if (state.phase === "start") {
      if (code === "Space" || code === "Enter" || code === "NumpadEnter" || code === "KeyK") {
        event.preventDefault();
        if (down && !event.repeat) {
          start();
        }
      }
      return;
    }
    if (state.phase !== "show" && state.phase !== "console") {
      return;
    }
    if (endKeys.has(code)) {
      event.preventDefault();
      if (!event.repeat && state.running && state.module) {
        // The program's own key to end: Escape.
        state.module._webKey(0x1b, down ? 1 : 0);
      }
      return;
    }
    const key = keyActions.get(code);
    if (key === undefined || (event.shiftKey && key.moves) || (event.target === volumeControl && key.moves)) {
      return;
    }
    event.preventDefault();
    // The moves are the show's: before its picture (the DOS console) there is nothing to move in.
    if (down && (!event.repeat || key.repeats) && (!key.moves || state.phase === "show")) {
      key.action();
      showControls();
    }
  }
  document.addEventListener("keydown", (event) => onKey(event, true));
  document.addEventListener("keyup", (event) => onKey(event, false));
  beginButton.addEventListener("click", () => start());

  // ---------------------------------------------------------------------------------------------
  // The sound: the stream the program's player renders ahead on this thread, at 44100 Hz, which the
  // browser resamples for the device, played by the queue of audio-worklet.js: in an AudioWorklet, or
  // where the browser gives none (a page that is not a secure context: plain HTTP from an address other
  // than localhost) in a ScriptProcessor; where neither can be had the show plays silent and says why.
  // The queue tells which stream sample it rendered at which frame of the audio context; the output
  // timestamp tells which context frame the device plays now; together they give the sample heard.
  // ---------------------------------------------------------------------------------------------
  const sound = {
    context: null,
    node: null,    // the AudioWorkletNode or the ScriptProcessorNode
    gain: null,
    way: "none",   // "worklet" | "script-processor" | "none"
    queue: null,   // the ScriptProcessor's queue, on this thread
    note: "",      // why there is no sound, shown on the page
    ready: Promise.resolve(),
    report: { frame: 0, sample: 0, playing: false, epoch: 0 },  // the queue's latest word
    epoch: 0,
    underruns: 0,
    muted: false,
    volume: 1,
  };

  // The listener's mute and volume, kept for the next visit; ?mute in the address starts muted.
  try {
    const kept = JSON.parse(localStorage.getItem("kradulf6.sound") || "{}");
    sound.volume = typeof kept.volume === "number" && kept.volume >= 0 && kept.volume <= 1 ? kept.volume : 1;
    sound.muted = kept.muted === true;
  } catch (error) {
    // No storage (a private window may refuse it): the defaults.
  }
  if (query.has("mute")) {
    sound.muted = true;
  }
  function keepSoundChoice() {
    try {
      localStorage.setItem("kradulf6.sound", JSON.stringify({ volume: sound.volume, muted: sound.muted }));
    } catch (error) {
      // Not kept: the choice holds for this visit.
    }
  }

  function onReport(word) {
    if (word.epoch !== sound.epoch) {
      return;  // about the stream before the latest start or move
    }
    if (word.underrun) {
      sound.underruns += 1;
    }
    sound.report = word;
  }

  function toPlayer(word, transfer) {
    if (sound.way === "worklet") {
      sound.node.port.postMessage(word, transfer || []);
    } else if (sound.way === "script-processor") {
      sound.queue.message(word);
    }
  }

  // A word that starts, moves or holds the stream: the queue's reports from before it are stale, and
  // until its first one the stream stands at the sample it plays from (0 for a start).
  function redirectPlayer(word) {
    sound.epoch += 1;
    sound.report = { frame: 0, sample: word.playFrom ?? 0, playing: false, epoch: sound.epoch };
    toPlayer({ ...word, epoch: sound.epoch });
  }

  function noSound(why) {
    sound.note = why;
    sound.way = "none";
    sound.node = null;
    showSound();
  }

  async function openWorklet() {
    await sound.context.audioWorklet.addModule("audio-worklet.js");
    sound.node = new AudioWorkletNode(sound.context, "kradulf6-stream", { numberOfInputs: 0, outputChannelCount: [2] });
    sound.node.port.onmessage = (event) => onReport(event.data);
    sound.way = "worklet";
  }

  function openScriptProcessor() {
    sound.queue = new window.Kradulf6StreamQueue(onReport);
    sound.node = sound.context.createScriptProcessor(2048, 0, 2);
    sound.node.onaudioprocess = (event) => {
      const output = event.outputBuffer;
      sound.queue.render(output.getChannelData(0), output.getChannelData(1),
        Math.round(event.playbackTime * sampleRate));
    };
    sound.way = "script-processor";
  }

  // Made in the gesture that starts the page (a context made outside one stays suspended).
  function openSound() {
    if (typeof AudioContext === "undefined") {
      noSound("no sound: this browser has no Web Audio");
      return;
    }
    try {
      sound.context = new AudioContext({ sampleRate, latencyHint: "interactive" });
    } catch (error) {
      noSound("no sound: the browser would not play 44100 Hz");
      return;
    }
    sound.context.resume().catch(() => {});
    sound.context.addEventListener("statechange", showSound);
    sound.ready = (async () => {
      try {
        if (window.isSecureContext && sound.context.audioWorklet) {
          try {
            await openWorklet();
          } catch (error) {
            console.warn("kradulf6: no AudioWorklet, a ScriptProcessor plays the sound:", error);
          }
        }
        if (sound.node === null) {
          openScriptProcessor();
        }
        sound.gain = sound.context.createGain();
        sound.node.connect(sound.gain);
        sound.gain.connect(sound.context.destination);
        showSound();
      } catch (error) {
        console.warn("kradulf6:", error);
        noSound("no sound: the browser gave the page no way to play it");
      }
    })();
  }

  // A click gives the page the sound that the browser refused to start without one.
  function unblockSound() {
    if (sound.context) {
      sound.context.resume().then(showSound, () => {});
    }
  }

  function toggleMute() {
    if (sound.muted || sound.volume === 0) {
      sound.muted = false;
      sound.volume = sound.volume === 0 ? 1 : sound.volume;
    } else {
      sound.muted = true;
    }
    keepSoundChoice();
    unblockSound();  // a key or a click is a gesture: sound the browser refused is sound now
    showSound();
  }

  // The context frame the device plays now.
  function contextFrameNow() {
    const stamp = sound.context.getOutputTimestamp ? sound.context.getOutputTimestamp() : null;
    if (stamp && stamp.performanceTime > 0) {
      return (stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000) * sampleRate;
    }
    return sound.context.currentTime * sampleRate;
  }

  // ---------------------------------------------------------------------------------------------
  // The music's clock: the stream sample heard.  While the device plays it follows the queue's reports;
  // while it cannot (no sound, sound refused until a click, a tab coming back) it runs on
  // performance.now() from the sample it had reached, and a device that plays again is told to play
  // from there, so that the sound rejoins the picture in step.  Paused, it stands, and the program waits
  // for its next animation frame until the show plays on.  It never passes the stream handed over and
  // never goes back.
  // ---------------------------------------------------------------------------------------------
  const clock = {
    pushed: 0,         // stream frames handed over since soundStart
    heard: 0,          // the last sample given out
    following: false,  // following the device
    freeSample: 0,     // the clock on its own: this sample at performance.now() freeAt
    freeAt: 0,
    paused: false,
    hiddenPause: false,  // paused because the tab was hidden, to play on when it is shown
    waiting: null,       // the program's next frame, held while paused
    step: null,          // paused, a seek's frames are let through: "seeking" until its stream starts,
                         // "drawing" until its first frame is up
  };

  function devicePlays() {
    return sound.node !== null && sound.context.state === "running";
  }

  function runFree(now) {
    clock.following = false;
    clock.freeSample = clock.heard;
    clock.freeAt = now;
  }

  function heardNow() {
    if (clock.paused) {
      return clock.heard;
    }
    const now = performance.now();
    let heard;
    if (devicePlays()) {
      if (!clock.following) {
        clock.following = true;
        redirectPlayer({ playFrom: clock.heard });
      }
      const r = sound.report;
      heard = r.sample + (r.playing ? Math.max(0, Math.floor(contextFrameNow() - r.frame)) : 0);
    } else {
      if (clock.following) {
        runFree(now);
        redirectPlayer({ hold: true });
      }
      heard = clock.freeSample + Math.floor(((now - clock.freeAt) * sampleRate) / 1000);
      if (heard > clock.pushed) {
        heard = clock.pushed;
        runFree(now);  // the program is late: the clock waits for it and goes on from there
        clock.freeSample = heard;
      }
    }
    clock.heard = Math.max(clock.heard, Math.min(heard, clock.pushed));
    return clock.heard;
  }

  function pause(hidden) {
    if (clock.paused || state.phase !== "show") {
      return;
    }
    heardNow();
    clock.paused = true;
    clock.hiddenPause = hidden;
    clock.following = false;
    redirectPlayer({ hold: true });
    releaseWakeLock();
    showPlaying();
    showControls();
  }

  function play() {
    if (!clock.paused) {
      return;
    }
    clock.paused = false;
    clock.hiddenPause = false;
    runFree(performance.now());
    unblockSound();
    keepAwake();
    showPlaying();
    showControls();
    letFrameThrough();
  }

  function letFrameThrough() {
    if (clock.waiting !== null) {
      const resume = clock.waiting;
      clock.waiting = null;
      requestAnimationFrame(resume);
    }
  }

  function togglePause() {
    if (clock.paused) {
      play();
    } else {
      pause(false);
    }
  }

  // A hidden tab gets no animation frames: the show pauses rather than let the sound run dry, and plays
  // on when the tab is shown again, unless it was paused before.
  document.addEventListener("visibilitychange", () => {
    if (document.hidden) {
      pause(true);
    } else if (clock.paused && clock.hiddenPause) {
      play();
    } else if (!clock.paused) {
      keepAwake();
    }
  });

  // ---------------------------------------------------------------------------------------------
  // The screen stays on while the show plays, where the browser has a wake lock (the browser lets it
  // go when the tab is hidden; it is asked for again when the show plays on).
  // ---------------------------------------------------------------------------------------------
  const wake = { lock: null, asking: false };
  function keepAwake() {
    if (!navigator.wakeLock || wake.lock !== null || wake.asking || !state.running || document.hidden) {
      return;
    }
    wake.asking = true;
    navigator.wakeLock.request("screen").then((lock) => {
      wake.asking = false;
      wake.lock = lock;
      lock.addEventListener("release", () => {
        if (wake.lock === lock) {
          wake.lock = null;
        }
      });
      if (clock.paused || !state.running) {
        releaseWakeLock();
      }
    }, () => {
      wake.asking = false;  // refused (no permission, battery saver): the device's own timeout holds
    });
  }
  function releaseWakeLock() {
    if (wake.lock !== null) {
      const lock = wake.lock;
      wake.lock = null;
      lock.release().catch(() => {});
    }
  }

  // ---------------------------------------------------------------------------------------------
  // What the program's frames cost, for the benchmark (bench/web_bench.py): the time from the animation
  // frame that gave the program the thread back to its next frame, in ms, for the latest frames, kept in
  // place; the longest it kept the thread while starting up; when the program was ready, the start was
  // asked for and the first frame of the show came (performance.now()).
  // ---------------------------------------------------------------------------------------------
  const workKept = 36000;  // ten minutes at 60 frames a second
  const timing = {
    resumedAt: 0, work: new Float64Array(workKept), workCount: 0,
    startUpHold: 0, ready: null, startAsked: 0, firstFrame: 0,
  };

  const page = {
    pictureMode(on) {
      if (state.phase !== "ended") {
        showPhase(on ? "show" : "console");
      }
    },
    frame(pointer, coloursPointer, position, frames) {
      const now = performance.now();
      timing.work[timing.workCount % workKept] = now - timing.resumedAt;
      timing.workCount += 1;
      if (timing.firstFrame === 0) {
        timing.firstFrame = now;
      }
      const memory = state.module.HEAPU8.buffer;
      // The program's memory never grows, so the picture over its dots is made once.
      if (state.image === null || state.imageAt !== pointer) {
        state.image = new ImageData(new Uint8ClampedArray(memory, pointer, rasterWidth * canvasHeight * 4),
          rasterWidth, canvasHeight);
        state.imageAt = pointer;
      }
      context2d.putImageData(state.image, 0, 0);
      state.position = position;
      state.frames = frames;
      const slot = frames % recentKept;
      recent.frames[slot] = frames;
      recent.colours.set(new Uint32Array(memory, coloursPointer, 16), slot * 16);
      if (clock.step === "drawing") {
        clock.step = null;  // the moment a seek while paused went to is up: the show stands again
      }
      if (!show.dragging) {
        showTime(showSample());
      }
    },
    nextFrame() {
      if (timing.firstFrame === 0) {
        timing.startUpHold = Math.max(timing.startUpHold, performance.now() - timing.resumedAt);
      }
      return new Promise((resolve) => {
        const resume = () => {
          timing.resumedAt = performance.now();
          resolve();
        };
        requestAnimationFrame(() => {
          if (clock.paused && clock.step === null) {
            clock.waiting = resume;
          } else {
            resume();
          }
        });
      });
    },
    ended() {
      state.running = false;
      // The console as it stands, "dork!" included, at once: a script that sees the phase change reads it.
      takeConsoleBytes();
      redrawConsole();
      releaseWakeLock();
      showPhase("ended");
      if (sound.context) {
        sound.context.close().catch(() => {});
      }
    },
    soundAvailable() {
      return true;
    },
    soundStart(showSample) {
      show.streamStart = showSample;
      show.pending = null;
      if (clock.step === "seeking") {
        clock.step = "drawing";
      }
      clock.pushed = 0;
      clock.heard = 0;
      runFree(performance.now());
      redirectPlayer({ start: true });
      if (devicePlays()) {
        clock.following = true;
      }
    },
    soundPush(pointer, frames) {
      if (sound.way !== "none") {
        const samples = new Int16Array(state.module.HEAPU8.buffer, pointer, frames * 2).slice();
        toPlayer({ samples }, [samples.buffer]);
      }
      clock.pushed += frames;
    },
    soundHeard() {
      return heardNow();
    },
  };

  // ---------------------------------------------------------------------------------------------
  // Moving in the show: every move is a seek (the program's _webSeek: the song from its start, caught
  // up with to the moment, exactly as a run from the start shows it there).  The address follows
  // (#t=SECONDS), so that it can be shared.  Paused, the show still goes to the moment and shows its
  // first frame there, and stands again.
  // ---------------------------------------------------------------------------------------------
  function readPhases() {
    const lines = state.module.UTF8ToString(state.module._webPhases()).trim().split("\n").slice(1);
    return lines.map((line) => {
      const [phase, seconds, position, name] = line.split("\t");
      return { phase: Number(phase), seconds: Number(seconds), position, name };
    });
  }

  // The show's sample heard now (as of the latest reading of the clock).
  function showSample() {
    return show.streamStart + clock.heard;
  }

  // Where a move counts from: the seek on its way, else the moment heard.
  function movingFrom() {
    return show.pending !== null ? show.pending : showSample();
  }

  function seekTo(text) {
    history.replaceState(null, "", `#t=${text}`);
    if (state.running && state.module !== null) {
      show.pending = sampleOfSeconds(text);
      if (clock.paused) {
        clock.step = "seeking";
        letFrameThrough();
      }
      state.module._webSeek(Number(text));
    } else {
      startAt = text;
    }
  }

  function seekSample(sample) {
    seekTo(secondsOfSample(Math.min(Math.max(0, sample), 86400 * sampleRate)));
  }

  function seekBy(seconds) {
    seekSample(movingFrom() + seconds * sampleRate);
  }

  // The phase the show is in at a sample: the latest that begins at or before it.
  function phaseAt(sample) {
    let found = 0;
    show.phases.forEach((phase, k) => {
      if (phase.start <= sample) {
        found = k;
      }
    });
    return found;
  }

  function seekPhase(direction) {
    const next = phaseAt(movingFrom()) + direction;
    if (next < show.phases.length) {
      seekTo(show.phases[Math.max(0, next)].text);  // back from the first phase is to its start
    }
  }

  function seekTenth(tenth) {
    seekSample(Math.floor((show.firstPass * tenth) / 10));
  }

  // Paused, the frame before the moment or the next after it, at the frames a seek lands on.
  function stepFrame(direction) {
    if (!clock.paused) {
      return;
    }
    const from = movingFrom();
    seekSample(frameMoment(direction > 0 ? firstFrameFrom(from + 1) : Math.max(0, firstFrameFrom(from) - 1)));
  }

  // ---------------------------------------------------------------------------------------------
  // The timeline: the nine phases across the music's first time through, each where it begins, with
  // the show's position on them (at the end once the music goes round again in the last phase); a
  // click or a drag seeks, a click within a few pixels of a phase's start to that start exactly.
  // ---------------------------------------------------------------------------------------------
  const snapPx = 8;
  function buildTimeline() {
    show.firstPass = Math.round(state.module._webFirstPassSeconds() * sampleRate);
    show.phases = readPhases().map((phase) => {
      const text = String(phase.seconds.toFixed(9)).replace(/\.?0+$/, "");
      return { ...phase, text, start: sampleOfSeconds(text) };
    });
    phasesView.replaceChildren(...show.phases.map((phase, k) => {
      const mark = document.createElement("span");
      const end = k + 1 < show.phases.length ? show.phases[k + 1].start : show.firstPass;
      mark.className = "phase";
      mark.dataset.phase = String(phase.phase);
      mark.style.left = `${(100 * phase.start) / show.firstPass}%`;
      mark.style.width = `${(100 * (end - phase.start)) / show.firstPass}%`;
      mark.textContent = phase.name;
      mark.title = `${phase.phase}. ${phase.name}, from ${formatTime(phase.seconds)}`;
      return mark;
    }));
    timeline.setAttribute("aria-valuemax", String(Math.floor(show.firstPass / sampleRate)));
    timeline.hidden = false;
  }

  function showTime(sample) {
    const seconds = sample / sampleRate;
    if (Math.floor(seconds) !== Math.floor(state.shownSeconds)) {
      timeView.textContent = formatTime(seconds);
      if (show.phases !== null) {
        const phase = show.phases[phaseAt(sample)];
        timeline.setAttribute("aria-valuenow", String(Math.floor(seconds)));
        timeline.setAttribute("aria-valuetext", `${formatTime(seconds)}, ${phase.name}`);
      }
    }
    state.shownSeconds = seconds;
    if (show.firstPass > 0) {
      const at = `${Math.min(100, (100 * sample) / show.firstPass)}%`;
      playedView.style.width = at;
      positionView.style.left = at;
    }
  }

  // The show's sample under the pointer, at a phase's start when it is that close to it.
  function timelineSample(event) {
    const box = phasesView.getBoundingClientRect();
    const x = Math.min(Math.max(event.clientX - box.left, 0), box.width);
    for (const phase of show.phases) {
      if (Math.abs(x - (phase.start / show.firstPass) * box.width) <= snapPx) {
        return phase.start;
      }
    }
    return Math.round((x / box.width) * show.firstPass);
  }

  timeline.addEventListener("pointerdown", (event) => {
    if (show.phases === null || state.phase !== "show" || event.button !== 0) {
      return;
    }
    event.preventDefault();
    timeline.setPointerCapture(event.pointerId);
    show.dragging = true;
    showTime(timelineSample(event));
  });
  timeline.addEventListener("pointermove", (event) => {
    if (show.dragging) {
      showTime(timelineSample(event));
      showControls();
    }
  });
  const endDrag = (event, seeks) => {
    if (!show.dragging) {
      return;
    }
    show.dragging = false;
    timeline.blur();
    if (seeks) {
      const sample = timelineSample(event);
      const phase = show.phases.find((p) => p.start === sample);
      if (phase !== undefined) {
        seekTo(phase.text);
      } else {
        seekSample(sample);
      }
    } else {
      showTime(showSample());
    }
  };
  timeline.addEventListener("pointerup", (event) => endDrag(event, true));
  timeline.addEventListener("pointercancel", (event) => endDrag(event, false));

  // ---------------------------------------------------------------------------------------------
  // A link to this moment: the page's address with #t=SECONDS (to the millisecond, truncated: it
  // lands on the frame shown) on the clipboard, or, where the page may not write there (a page that
  // is not a secure context has no navigator.clipboard), shown selected to be copied by hand.
  // ---------------------------------------------------------------------------------------------
  const copiedShownMs = 2000;
  function momentLink() {
    const address = new URL(location.href);
    address.hash = `t=${secondsOfSample(movingFrom(), 3)}`;
    return address.href;
  }
  function showLinkByHand(link) {
    linkView.value = link;
    linkFallback.hidden = false;
    linkView.focus();
    linkView.select();
  }
  function copyLink() {
    const link = momentLink();
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(link).then(() => {
        copiedView.hidden = false;
        setTimeout(() => {
          copiedView.hidden = true;
        }, copiedShownMs);
      }, () => showLinkByHand(link));
    } else {
      showLinkByHand(link);
    }
  }
  linkView.addEventListener("blur", () => {
    linkFallback.hidden = true;
  });

  // ---------------------------------------------------------------------------------------------
  // Start: the gesture opens the sound, then the program's main() runs.  The start control is there
  // only once the program is compiled.
  // ---------------------------------------------------------------------------------------------
  async function start() {
    if (state.started || !state.ready) {
      return;
    }
    state.started = true;
    timing.startAsked = performance.now();
    openSound();
    showPhase("console");
    await sound.ready;
    state.running = true;
    timing.resumedAt = performance.now();
    showSound();
    keepAwake();
    state.module.callMain(startAt !== null ? ["--from", startAt] : []);
  }

  // After "dork!": the program has exited, so the page is loaded again and starts at once (the click is
  // the gesture its sound needs).
  function playAgain() {
    const again = new URLSearchParams(location.search);
    again.set("autostart", "");
    location.search = again.toString().replace(/=(&|$)/g, "$1");
  }

  // ---------------------------------------------------------------------------------------------
  // Loading: the program's WebAssembly fetched here with its bytes counted for the progress bar, then
  // compiled; a file that does not come, a module that does not compile or a connection that stops
  // says so on the page.
  // ---------------------------------------------------------------------------------------------
  const loading = { received: 0, total: 0, lastArrival: 0 };

  function showProgress() {
    if (loading.total > 0) {
      loadingBar.value = Math.min(1, loading.received / loading.total);
    }
    const kb = (bytes) => Math.round(bytes / 1024);
    beginButton.textContent = loading.total > loading.received
      ? `loading… ${kb(loading.received)} of ${kb(loading.total)} KB` : `loading… ${kb(loading.received)} KB`;
  }

  // The program's module, compiled as it streams in where the browser can, its bytes counted on the way.
  async function compileProgram(url, imports) {
    let response;
    try {
      response = await fetch(url);
    } catch (error) {
      throw new Error(`the program (${url}) could not be loaded: ${error.message}`);
    }
    if (!response.ok) {
      throw new Error(`the program (${url}) could not be loaded: ${response.status} ${response.statusText}`.trim());
    }
    loading.total = Number(response.headers.get("Content-Length")) || 0;
    const count = (chunk) => {
      loading.received += chunk.length;
      loading.lastArrival = performance.now();
      // A body sent compressed is longer than its length said: the bar then tells only that it grows.
      loading.total = Math.max(loading.total, loading.received);
      showProgress();
    };
    let bytes = null;
    let counted = null;
    if (response.body && typeof TransformStream === "function" && WebAssembly.instantiateStreaming) {
      counted = new Response(response.body.pipeThrough(new TransformStream({
        transform(chunk, controller) {
          count(chunk);
          controller.enqueue(chunk);
        },
      })), { headers: { "Content-Type": "application/wasm" } });
    } else {
      bytes = new Uint8Array(await response.arrayBuffer());
      count(bytes);
    }
    try {
      return await (counted ? WebAssembly.instantiateStreaming(counted, imports) : WebAssembly.instantiate(bytes, imports));
    } catch (error) {
      if (error instanceof WebAssembly.CompileError || error instanceof WebAssembly.LinkError) {
        throw new Error(`the program could not be compiled by this browser (${error.message})`);
      }
      throw new Error(`the program (${url}) could not be loaded: ${error.message}`);
    }
  }

  function watchForStall() {
    const timer = setInterval(() => {
      if (state.ready || state.phase !== "start") {
        clearInterval(timer);
      } else if (performance.now() - loading.lastArrival >= stalledMs) {
        clearInterval(timer);
        fail(`nothing of the program has arrived for ${stalledMs / 1000} s: the connection may be down; ` +
          "reload the page to try again");
      }
    }, 1000);
  }

  // Emscripten reads this object when kradulf6.js loads.
  window.Module = {
    page,
    noInitialRun: true,
    instantiateWasm(imports, done) {
      compileProgram("kradulf6.wasm", imports).then((result) => done(result.instance, result.module),
        (error) => fail(error.message));
      return {};
    },
    preRun: [
      (module) => {
        // Standard error goes to the browser's console a line at a time.
        const errorDecoder = new TextDecoder("utf-8");
        const errorLine = [];
        module.FS.init(
          null,
          (byte) => {
            if (byte !== null) {
              consoleByte(byte);
            }
          },
          (byte) => {
            if (byte === null || byte === 10) {
              if (errorLine.length > 0) {
                console.warn(errorDecoder.decode(new Uint8Array(errorLine.splice(0))));
              }
            } else {
              errorLine.push(byte);
            }
          },
        );
      },
    ],
    onRuntimeInitialized() {
      timing.ready = performance.now();
      state.module = window.Module;
      state.ready = true;
      loadingBar.value = 1;
      loadingBar.hidden = true;
      beginButton.disabled = false;
      beginButton.textContent = "click, or press Space, to start";
      buildTimeline();
      if (state.phase === "start") {
        beginButton.focus();
      }
      if (autostart) {
        start();
      }
    },
  };

  // The program's exit after "dork!" ends its run by throwing Emscripten's ExitStatus out of the
  // animation frame it was resumed in: the end of the show, not an error to report.
  const isExit = (error) => error !== null && typeof error === "object" && error.name === "ExitStatus";
  window.addEventListener("error", (event) => {
    if (isExit(event.error)) {
      event.preventDefault();
    }
  });
  window.addEventListener("unhandledrejection", (event) => {
    if (isExit(event.reason)) {
      event.preventDefault();
    }
  });

  // What scripts (and a person in the browser's console) can read and do.
  window.kradulf6 = {
    // The nine phases and where each begins, [{phase, seconds, position, name}], from the program (as
    // `kradulf6 --phases` prints them); null until its code is ready.
    phases() {
      if (state.module === null) {
        return null;
      }
      return readPhases();
    },
    // Seconds of the music's first time through (the song's orders once each); null until ready.
    firstPass: () => (state.module === null ? null : state.module._webFirstPassSeconds()),
    // The show from `seconds` on, exactly as a run from the start shows it there: before the start it
    // is where the start goes; afterwards the program jumps there at its next frame.  The address
    // follows (#t=SECONDS), so that it can be shared.
    seek(seconds) {
      const text = String(seconds);
      if (!wellFormedSeconds(text)) {
        throw new RangeError(`kradulf6.seek takes seconds of the show from 0 to 86400, not ${text}`);
      }
      seekTo(text);
    },
    // The phase, the music position heard and the frames shown as of the latest frame, the show's
    // time (s, the moment the stream started at plus what was heard of it), whether it is paused, whether its sound is heard, and whether
    // the program is loaded and can start.
    status() {
      return {
        phase: state.phase,
        order: state.position >> 8,
        row: state.position & 255,
        frames: state.frames,
        time: showSample() / sampleRate,
        paused: clock.paused,
        soundOn: devicePlays() && state.running && !sound.muted && sound.volume > 0,
        ready: state.ready,
      };
    },
    // The 16 attribute colours (0x00RRGGBB) of each frame drawn from `first` to `last` that is still
    // remembered: [{frame, colours}].
    frameColours(first, last) {
      const found = [];
      for (let slot = 0; slot < recentKept; slot += 1) {
        const frame = recent.frames[slot];
        if (frame >= first && frame <= last) {
          found.push({ frame, colours: Array.from(recent.colours.subarray(slot * 16, slot * 16 + 16)) });
        }
      }
      return found.sort((a, b) => a.frame - b.frame);
    },
    // How the soundtrack plays ("worklet", "script-processor" or "none", with the note shown why),
    // whether the device plays it now, how often its stream has run dry, and the listener's mute and
    // volume.
    sound: () => ({
      way: sound.way, note: sound.note, playing: devicePlays(), underruns: sound.underruns,
      muted: sound.muted, volume: sound.volume,
    }),
    pause: () => pause(false),
    play,
    // For the benchmark: the program's time (ms) for each frame after the `since`-th (the latest ten
    // minutes' at most) and the count of frames timed, to be given as `since` next time; the longest it
    // kept the thread while starting up (ms); when the program was compiled and ready (ms after the
    // page's request); and the time from the start to the first frame of the show (ms).
    timing(since = 0) {
      const first = Math.max(since, timing.workCount - workKept, 0);
      const work = [];
      for (let n = first; n < timing.workCount; n += 1) {
        work.push(timing.work[n % workKept]);
      }
      return {
        work,
        frames: timing.workCount,
        startUpHold: timing.startUpHold,
        ready: timing.ready,
        startToFirstFrame: timing.firstFrame > 0 ? timing.firstFrame - timing.startAsked : null,
      };
    },
  };

  timeline.hidden = true;
  showPhase("start");
  showPlaying();
  showSound();
  // Opened from the disk, the browser fetches neither the program's WebAssembly nor the audio worklet:
  // the page says so instead of waiting for them.
  if (location.protocol === "file:") {
    fail("this page runs from a web server: scripts/web.sh --serve serves it");
    return;
  }
  loading.lastArrival = performance.now();
  watchForStall();
  const program = document.createElement("script");
  program.src = "kradulf6.js";
  program.async = true;
  program.addEventListener("error", () => fail("the program (kradulf6.js) could not be loaded"));
  document.body.appendChild(program);

  // The page's files kept for a visit without the network.
  if ("serviceWorker" in navigator && window.isSecureContext) {
    navigator.serviceWorker.register("service-worker.js").catch((error) => {
      console.warn("kradulf6: the page will not be kept for offline visits:", error);
    });
  }
})();
