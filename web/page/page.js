// page.js — the page around the program: the start screen, the DOS console, the VGA screen in a canvas,
// the keyboard, full screen, the sound's way to WebAudio, and the status that scripts read.
//
// The program (kradulf6.js and its .wasm, made by Emscripten from the same core as the native build)
// runs on this page's thread.  It reaches the page only through `Module.page` below, from its web
// display (web/web.cpp) and its web sound device (sound/web_audio.cpp), and its standard output is
// the DOS console below:
//   pictureMode(on)       the VGA entered (true) or left (false) the picture mode
//   frame(rgbaPointer, coloursPointer, position, frames)   a whole frame: 720 x 100 dots (one of the
//                         four scanlines of every row of cells), RGBA, at that address of the program's memory, its 16 attribute colours (0x00RRGGBB) as the
//                         DAC gives them, the music position heard (order << 8 | row) and the frames
//                         shown so far, this one included
//   nextFrame()           a promise of the browser's next animation frame, which the program waits for
//                         after each frame (and now and then while it starts up)
//   ended()               the program is ending (after "dork!")
//   soundAvailable()      whether a sound device is there (false with ?mute or when WebAudio refused)
//   soundStart()          the stream's sample 0 is the next one pushed
//   soundPush(pointer, frames)   stereo 16-bit frames to play after those pushed before
//   soundHeard()          the stream sample being heard now (the music's clock)
// and the page calls the program's export _webKey(character, down).
"use strict";

(() => {
  const query = new URLSearchParams(location.search);
  const muted = query.has("mute");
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

  const startScreen = document.getElementById("start");
  const consoleView = document.getElementById("console");
  const screen = document.getElementById("screen");
  const fullscreenButton = document.getElementById("fullscreen");
  const context2d = screen.getContext("2d", { alpha: false });

  const state = {
    phase: "start",  // "start" | "console" | "show" | "ended"
    module: null,    // the program, once its code is compiled
    started: false,
    running: false,  // main() has been called and has not ended
    position: 0,     // the music position heard at the latest frame
    frames: 0,       // frames shown so far
    image: null,     // the canvas's picture over the program's dots at imageAt
    imageAt: 0,
    // The attribute colours of the latest frames drawn, frame number modulo its length: a screenshot
    // can be held against the colours of the frames that were up while it was taken.
    recentColours: new Array(256).fill(null),
  };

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
  // Layout: the console's 80 columns fit the width; the picture is the largest 4:3 rectangle in the
  // window, in whole device pixels, centred on black.
  // ---------------------------------------------------------------------------------------------
  function layOut() {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.floor(window.innerWidth * ratio);
    const height = Math.floor(window.innerHeight * ratio);
    let w = width;
    let h = Math.floor((w * 3) / 4);
    if (h > height) {
      h = height;
      w = Math.floor((h * 4) / 3);
    }
    screen.style.width = `${w / ratio}px`;
    screen.style.height = `${h / ratio}px`;
    screen.style.left = `${Math.floor((width - w) / 2) / ratio}px`;
    screen.style.top = `${Math.floor((height - h) / 2) / ratio}px`;
    // 80 characters of a monospace font are about 48 em wide.
    const fontSize = Math.max(6, Math.min(20, Math.floor(window.innerWidth / 49)));
    document.documentElement.style.setProperty("--console-font-size", `${fontSize}px`);
  }
  window.addEventListener("resize", layOut);
  layOut();

  function showPhase(phase) {
    state.phase = phase;
    startScreen.hidden = phase !== "start";
    consoleView.hidden = phase === "start" || phase === "show";
    screen.hidden = phase !== "show";
    fullscreenButton.hidden = phase === "start";
  }

  // ---------------------------------------------------------------------------------------------
  // Full screen: F11, a double-click, or the button.
  // ---------------------------------------------------------------------------------------------
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }
  fullscreenButton.addEventListener("click", (event) => {
    event.stopPropagation();
    fullscreenButton.blur();  // the keys go on reaching the program
    toggleFullscreen();
  });
  document.addEventListener("dblclick", () => {
    if (state.phase !== "start") {
      toggleFullscreen();
    }
  });

  // ---------------------------------------------------------------------------------------------
  // The keyboard: a key by its place on a US layout, as the window's keys are, handed to the
  // program's data port.  Escape and "]" end the show there.
  // ---------------------------------------------------------------------------------------------
  const keyCharacters = new Map([
    ["Escape", 0x1b], ["Enter", 0x0d], ["NumpadEnter", 0x0d], ["Tab", 0x09], ["Backspace", 0x7f], ["Space", 0x20],
    ["Minus", 0x2d], ["Equal", 0x3d], ["BracketLeft", 0x5b], ["BracketRight", 0x5d], ["Backslash", 0x5c],
    ["Semicolon", 0x3b], ["Quote", 0x27], ["Backquote", 0x60], ["Comma", 0x2c], ["Period", 0x2e], ["Slash", 0x2f],
  ]);
  for (let i = 0; i < 26; i += 1) {
    keyCharacters.set(`Key${String.fromCharCode(65 + i)}`, 97 + i);
  }
  for (let i = 0; i < 10; i += 1) {
    keyCharacters.set(`Digit${i}`, 48 + i);
  }

  function onKey(event, down) {
    if (event.code === "F11") {
      if (down) {
        toggleFullscreen();
      }
      event.preventDefault();
      return;
    }
    if (state.phase === "start") {
      if (down && !event.repeat && !event.ctrlKey && !event.altKey && !event.metaKey) {
        event.preventDefault();
        start();
      }
      return;
    }
    const character = keyCharacters.get(event.code);
    if (character === undefined || event.ctrlKey || event.altKey || event.metaKey) {
      return;  // the browser's own keys stay the browser's
    }
    event.preventDefault();
    if (!event.repeat && state.running && state.module) {
      state.module._webKey(character, down ? 1 : 0);
    }
  }
  document.addEventListener("keydown", (event) => onKey(event, true));
  document.addEventListener("keyup", (event) => onKey(event, false));
  startScreen.addEventListener("click", () => start());

  // ---------------------------------------------------------------------------------------------
  // The sound: an AudioWorklet plays the stream the program's player renders ahead on this thread
  // (audio-worklet.js), at 44100 Hz, which the browser resamples for the device.  The worklet tells
  // which stream sample it rendered at which frame of the audio context; the output timestamp tells
  // which context frame the device plays now; together they give the sample being heard.
  // ---------------------------------------------------------------------------------------------
  const sound = {
    context: null,
    node: null,
    ready: Promise.resolve(false),
    report: { frame: 0, sample: 0, playing: false },  // the worklet's latest word
    pushed: 0,  // stream frames handed to the worklet since soundStart
    heard: 0,   // the last estimate given out: it never goes back
    stream: 0,  // soundStart calls: the stream the worklet's reports must be about
    underruns: 0,
  };

  // Made in the gesture that starts the page (a context made outside one stays suspended).
  function openSound() {
    if (muted || typeof AudioContext === "undefined") {
      return;
    }
    try {
      sound.context = new AudioContext({ sampleRate, latencyHint: "interactive" });
    } catch (error) {
      console.warn("kradulf6: no WebAudio:", error);
      return;
    }
    sound.context.resume().catch(() => {});
    sound.ready = sound.context.audioWorklet
      .addModule("audio-worklet.js")
      .then(() => {
        sound.node = new AudioWorkletNode(sound.context, "kradulf6-stream", {
          numberOfInputs: 0,
          outputChannelCount: [2],
        });
        sound.node.port.onmessage = (event) => {
          const word = event.data;
          // A report sent before the worklet saw the latest start (a seek starts the stream again)
          // speaks of the old stream.
          if (word.stream !== sound.stream) {
            return;
          }
          if (word.underrun) {
            sound.underruns += 1;
          }
          sound.report = word;
        };
        sound.node.connect(sound.context.destination);
        return true;
      })
      .catch((error) => {
        console.warn("kradulf6: no AudioWorklet:", error);
        return false;
      });
  }

  // The context frame the device plays now.
  function contextFrameNow() {
    const stamp = sound.context.getOutputTimestamp ? sound.context.getOutputTimestamp() : null;
    if (stamp && stamp.performanceTime > 0) {
      return (stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000) * sampleRate;
    }
    return sound.context.currentTime * sampleRate;
  }

  const page = {
    pictureMode(on) {
      if (state.phase !== "ended") {
        showPhase(on ? "show" : "console");
      }
    },
    frame(pointer, coloursPointer, position, frames) {
      const now = performance.now();
      if (timing.work.length === timingKept) {
        timing.work.splice(0, timingKept / 2);  // a page left playing for hours keeps the last minutes
      }
      timing.work.push(now - timing.resumedAt);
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
      state.recentColours[frames % state.recentColours.length] = {
        frame: frames,
        colours: Array.from(new Uint32Array(memory, coloursPointer, 16)),
      };
    },
    nextFrame() {
      if (timing.firstFrame === 0) {
        timing.startUpHold = Math.max(timing.startUpHold, performance.now() - timing.resumedAt);
      }
      return new Promise((resolve) => {
        requestAnimationFrame(() => {
          timing.resumedAt = performance.now();
          resolve();
        });
      });
    },
    ended() {
      state.running = false;
      // The console as it stands, "dork!" included, at once: a script that sees the phase change reads it.
      takeConsoleBytes();
      redrawConsole();
      showPhase("ended");
      if (sound.context) {
        sound.context.close().catch(() => {});
      }
    },
    soundAvailable() {
      // The stream is 44100 Hz and so must the context be (the browser resamples for the device); a
      // browser that will not make one leaves the show silent, on the same clock.
      return sound.node !== null && sound.context.state === "running" && sound.context.sampleRate === sampleRate;
    },
    soundStart() {
      sound.stream += 1;
      sound.pushed = 0;
      sound.heard = 0;
      sound.report = { frame: 0, sample: 0, playing: false };
      sound.node.port.postMessage({ start: sound.stream });
    },
    soundPush(pointer, frames) {
      const samples = new Int16Array(state.module.HEAPU8.buffer, pointer, frames * 2).slice();
      sound.node.port.postMessage({ samples }, [samples.buffer]);
      sound.pushed += frames;
    },
    soundHeard() {
      const r = sound.report;
      let heard = r.sample;
      if (r.playing) {
        heard += Math.max(0, Math.floor(contextFrameNow() - r.frame));
      }
      heard = Math.min(heard, sound.pushed);
      sound.heard = Math.max(sound.heard, heard);
      return sound.heard;
    },
  };

  // ---------------------------------------------------------------------------------------------
  // What the program's frames cost, for the benchmark (bench/web_bench.py): the time from the animation
  // frame that gave the program the thread back to its next frame, in ms; the longest it kept the
  // thread while starting up; when the program was ready, the start was asked for and the first frame
  // of the show came (performance.now()).
  // ---------------------------------------------------------------------------------------------
  const timing = { resumedAt: 0, work: [], startUpHold: 0, ready: null, startAsked: 0, firstFrame: 0 };
  const timingKept = 36000;

  // ---------------------------------------------------------------------------------------------
  // Start: the gesture opens the sound, then the program's main() runs once its code is ready.
  // ---------------------------------------------------------------------------------------------
  let moduleReady;
  const moduleIsReady = new Promise((resolve) => {
    moduleReady = resolve;
  });

  async function start() {
    if (state.started) {
      return;
    }
    state.started = true;
    timing.startAsked = performance.now();
    openSound();
    showPhase("console");
    const [module] = await Promise.all([moduleIsReady, sound.ready]);
    state.running = true;
    timing.resumedAt = performance.now();
    module.callMain(startAt !== null ? ["--from", startAt] : []);
  }

  // Emscripten reads this object when kradulf6.js loads.
  window.Module = {
    page,
    noInitialRun: true,
    preRun: [
      (module) => {
        // ULTRASND=none is the program's own way to run silent on the same clock.
        if (muted) {
          module.ENV.ULTRASND = "none";
        }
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
      moduleReady(window.Module);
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

  // What scripts (and a person in the browser's console) can read.
  window.kradulf6 = {
    // The nine phases and where each begins, [{phase, seconds, position, name}], from the program (as
    // `kradulf6 --phases` prints them); null until its code is ready.
    phases() {
      if (state.module === null) {
        return null;
      }
      const lines = state.module.UTF8ToString(state.module._webPhases()).trim().split("\n").slice(1);
      return lines.map((line) => {
        const [phase, seconds, position, name] = line.split("\t");
        return { phase: Number(phase), seconds: Number(seconds), position, name };
      });
    },
    // The show from `seconds` on, exactly as a run from the start shows it there: before the start it
    // is where the start goes; afterwards the program jumps there at its next frame.  The address
    // follows (#t=SECONDS), so that it can be shared.
    seek(seconds) {
      const text = String(seconds);
      if (!wellFormedSeconds(text)) {
        throw new RangeError(`kradulf6.seek takes seconds of the show from 0 to 86400, not ${text}`);
      }
      history.replaceState(null, "", `#t=${text}`);
      if (state.running && state.module !== null) {
        state.module._webSeek(Number(text));
      } else {
        startAt = text;
      }
    },
    // The music position heard and the frames shown, as of the latest frame.
    status() {
      return {
        phase: state.phase,
        order: state.position >> 8,
        row: state.position & 255,
        frames: state.frames,
      };
    },
    // The 16 attribute colours (0x00RRGGBB) of each frame drawn from `first` to `last` that is still
    // remembered: [{frame, colours}].
    frameColours(first, last) {
      return state.recentColours.filter((c) => c !== null && c.frame >= first && c.frame <= last);
    },
    // Whether the soundtrack plays on a WebAudio device, and how often its stream has run dry.
    sound: () => ({ playing: page.soundAvailable(), underruns: sound.underruns }),
    // For the benchmark: the program's time for each frame (ms) since the last call, the longest it kept
    // the thread while starting up (ms), when the program was compiled and ready (ms after the page's
    // request), and the time from the start to the first frame of the show (ms).
    timing() {
      return {
        work: timing.work.splice(0),
        startUpHold: timing.startUpHold,
        ready: timing.ready,
        startToFirstFrame: timing.firstFrame > 0 ? timing.firstFrame - timing.startAsked : null,
      };
    },
  };

  showPhase("start");
  // Opened from the disk, the browser fetches neither the program's WebAssembly nor the audio worklet:
  // the page says so instead of waiting for them.
  if (location.protocol === "file:") {
    state.started = true;
    startScreen.textContent = "this page runs from a web server: scripts/web.sh --serve serves it";
    startScreen.style.cursor = "default";
  }
  if (autostart) {
    start();
  }
})();
