// audio-worklet.js — plays the soundtrack's stream on the audio thread.  The page's thread renders it
// ahead (the program's player) and sends it here in pieces of stereo 16-bit frames; this plays them in
// order, silence where none is waiting yet, and tells the page which stream sample it rendered at which
// frame of the audio context, so that the page knows which sample is being heard: the music's clock.
"use strict";

// About every 93 ms while playing (32 blocks of 128 frames), and at once when it starts or starves.
const reportEveryBlocks = 32;

class StreamPlayer extends AudioWorkletProcessor {
  constructor() {
    super();
    this.pieces = [];    // Int16Array pieces, left and right interleaved
    this.offset = 0;     // frames of the first piece already played
    this.played = 0;     // stream frames played since the start
    this.playing = false;
    this.blocks = 0;
    this.stream = 0;     // which start the stream is from: the page drops reports of an earlier one
    this.port.onmessage = (event) => {
      const word = event.data;
      if (word.start) {
        this.stream = word.start;
        this.pieces = [];
        this.offset = 0;
        this.played = 0;
        this.playing = false;
      } else if (word.samples) {
        this.pieces.push(word.samples);
      }
    };
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    const frames = left.length;
    const first = this.played;
    let at = 0;
    while (at < frames && this.pieces.length > 0) {
      const piece = this.pieces[0];
      const n = Math.min(frames - at, piece.length / 2 - this.offset);
      for (let k = 0; k < n; k += 1) {
        left[at + k] = piece[2 * (this.offset + k)] / 32768;
        right[at + k] = piece[2 * (this.offset + k) + 1] / 32768;
      }
      at += n;
      this.offset += n;
      if (this.offset * 2 === piece.length) {
        this.pieces.shift();
        this.offset = 0;
      }
    }
    left.fill(0, at);
    right.fill(0, at);
    this.played += at;
    // The stream plays on only while it has samples: starved, the clock stops with it.
    const playing = at === frames;
    this.blocks += 1;
    if (playing !== this.playing || (playing && this.blocks % reportEveryBlocks === 0)) {
      this.port.postMessage({
        frame: currentFrame,
        sample: playing ? first : this.played,
        playing,
        underrun: this.playing && !playing,
        stream: this.stream,
      });
      this.playing = playing;
    }
    return true;
  }
}

registerProcessor("kradulf6-stream", StreamPlayer);
