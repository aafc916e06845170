// audio-worklet.js — plays the soundtrack's stream.  The page's thread renders it ahead (the program's
// player) and hands it over in pieces of stereo 16-bit frames; the queue here plays them in order from
// the stream sample it was told, silence where none is waiting yet, and tells the page which stream
// sample it rendered at which frame of the audio context, so that the page knows which sample is being
// heard: the music's clock.  On the audio thread it is an AudioWorklet; where the browser has none (a page
// that is not a secure context) the page loads this file as a script and runs the same queue in a
// ScriptProcessor.
"use strict";

// About every 93 ms while playing, and at once when it starts, starves or is told where to play from.
const reportEveryFrames = 4096;
// The stream behind the sample playing that is kept: the page may ask to play from a little before it
// (after a pause the device had played past the sample the picture stopped at).
const keptFrames = 44100;
// The most kept in all: while the device plays nothing (sound refused until a click) the page goes on
// handing the stream over, and only its latest seconds can be wanted when the device plays again.
const mostKeptFrames = 4 * 44100;

class StreamQueue {
  // `report(word)` takes {frame, sample, playing, underrun, epoch}.
  constructor(report) {
    this.report = report;
    this.pieces = [];    // Int16Array pieces, left and right interleaved
    this.base = 0;       // the stream sample of pieces[0]'s first frame
    this.length = 0;     // the frames in the pieces
    this.cursor = 0;     // the stream sample to play next
    this.running = false;  // told to play (not held)
    this.playing = false;  // the latest report said so
    this.epoch = 0;      // the page's count of starts and moves, echoed so that it knows stale reports
    this.sinceReport = 0;
  }

  // {start, epoch}: a new stream from sample 0; {samples}: its next piece; {playFrom, epoch}: play on from
  // that stream sample; {hold, epoch}: play silence and keep the place.
  message(word) {
    if (word.start) {
      this.pieces = [];
      this.base = 0;
      this.length = 0;
      this.cursor = 0;
      this.running = true;
    } else if (word.samples) {
      this.pieces.push(word.samples);
      this.length += word.samples.length / 2;
      this.drop(this.length - mostKeptFrames);
      return;
    } else if (word.playFrom !== undefined) {
      this.cursor = Math.max(word.playFrom, this.base);
      this.running = true;
    } else if (word.hold) {
      this.running = false;
    }
    this.epoch = word.epoch;
    this.playing = false;
    this.sinceReport = reportEveryFrames;  // a word at the next block
  }

  // The first pieces, as long as they are no longer than `frames` together.
  drop(frames) {
    while (this.pieces.length > 0 && this.pieces[0].length / 2 <= frames) {
      const length = this.pieces.shift().length / 2;
      this.base += length;
      this.length -= length;
      frames -= length;
    }
    this.cursor = Math.max(this.cursor, this.base);
  }

  render(left, right, frame) {
    const frames = left.length;
    const first = this.cursor;
    let at = 0;
    if (this.running) {
      let index = 0;
      let start = this.base;
      while (at < frames && index < this.pieces.length) {
        const piece = this.pieces[index];
        const length = piece.length / 2;
        if (this.cursor >= start + length) {
          start += length;
          index += 1;
          continue;
        }
        const offset = this.cursor - start;
        const n = Math.min(frames - at, length - offset);
        for (let k = 0; k < n; k += 1) {
          left[at + k] = piece[2 * (offset + k)] / 32768;
          right[at + k] = piece[2 * (offset + k) + 1] / 32768;
        }
        at += n;
        this.cursor += n;
      }
      this.drop(this.cursor - keptFrames - this.base);
    }
    left.fill(0, at);
    right.fill(0, at);
    // The stream plays on only while it has samples: starved, the clock stops with it.
    const playing = this.running && at === frames;
    this.sinceReport += frames;
    if (playing !== this.playing || (playing && this.sinceReport >= reportEveryFrames)) {
      this.report({
        frame,
        sample: playing ? first : this.cursor,
        playing,
        underrun: this.running && this.playing && !playing,
        epoch: this.epoch,
      });
      this.playing = playing;
      this.sinceReport = 0;
    }
  }
}

if (typeof registerProcessor === "function") {
  class StreamPlayer extends AudioWorkletProcessor {
    constructor() {
      super();
      this.queue = new StreamQueue((word) => this.port.postMessage(word));
      this.port.onmessage = (event) => this.queue.message(event.data);
    }

    process(inputs, outputs) {
      const [left, right] = outputs[0];
      this.queue.render(left, right, currentFrame);
      return true;
    }
  }
  registerProcessor("kradulf6-stream", StreamPlayer);
} else {
  globalThis.Kradulf6StreamQueue = StreamQueue;
}
