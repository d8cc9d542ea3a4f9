// The page's sound: plays the stereo 16-bit frames the program sends, in order, and reports how
// many it has played (and when, on the context's clock) so that the page knows what has been heard.
// A render quantum that finds too few frames while the sound flows is an underrun: it plays
// silence for the rest. Paused at a frame the page has heard, it fades out over 5 ms, goes back to
// that frame (the frames played since are kept a while) and takes no more (the count holds there)
// until resumed, when it fades back in from it; a stopped sound fades out over 5 ms too, before
// the next one starts, so that neither a pause nor a jump clicks.
class NordlysSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.fade = Math.max(1, Math.round(sampleRate * 0.005));
    this.queue = [];
    this.offset = 0;     // frames of queue[0] already played
    this.past = [];      // chunks played, newest last, kept for a pause to go back into
    this.pastframes = 0;
    this.played = 0;     // frames played since the start
    this.flowing = false;
    this.underruns = 0;
    this.quanta = 0;
    this.paused = false;
    this.gain = 0;       // moves by 1 / fade a frame towards 0 (paused) or 1
    this.tail = new Float32Array(2 * this.fade);  // the faded end of a stopped sound
    this.tailat = 0;
    this.taillength = 0;
    this.port.onmessage = (e) => {
      const m = e.data;
      if (m.frames) {
        this.queue.push(m.frames);
        this.flowing = true;
      } else if (m.start || m.stop) {
        this.fadeout();
        this.queue = [];
        this.past = [];
        this.pastframes = 0;
        this.offset = 0;
        this.played = 0;
        this.flowing = false;
        this.gain = 0;
      } else if ('pause' in m) {
        if (m.pause && !this.paused) {
          this.fadeout();
          this.gain = 0;
          this.rewind(m.at);
        }
        this.paused = m.pause;
        this.report();
      }
    };
  }

  // The next frames of the queue, faded from the present gain to silence, into the tail.
  fadeout() {
    let n = 0;
    let q = 0;
    let at = this.offset;
    let gain = this.gain;
    const step = 1 / this.fade;
    while (n < this.fade && gain > 0 && q < this.queue.length) {
      const chunk = this.queue[q];
      this.tail[2 * n] = gain * chunk[2 * at] / 32768;
      this.tail[2 * n + 1] = gain * chunk[2 * at + 1] / 32768;
      gain -= step;
      n++;
      if (2 * ++at >= chunk.length) {
        q++;
        at = 0;
      }
    }
    this.tailat = 0;
    this.taillength = n;
  }

  // Back to frame at (counted from the start) as far as the kept chunks reach; never forward.
  rewind(at) {
    let back = Math.min(this.played - Math.max(0, Math.floor(at)), this.offset + this.pastframes);
    if (!(back > 0)) return;
    this.played -= back;
    while (back > this.offset) {
      back -= this.offset;
      const chunk = this.past.pop();
      this.pastframes -= chunk.length / 2;
      this.queue.unshift(chunk);
      this.offset = chunk.length / 2;
    }
    this.offset -= back;
  }

  halted() {
    return this.paused && this.gain <= 0;
  }

  report() {
    this.port.postMessage({ played: this.played, time: currentTime, underruns: this.underruns,
                            paused: this.halted() });
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0][1] || left;
    const n = left.length;
    let i = 0;
    for (; i < n && this.tailat < this.taillength; i++, this.tailat++) {
      left[i] = this.tail[2 * this.tailat];
      right[i] = this.tail[2 * this.tailat + 1];
    }
    const first = i;
    const step = 1 / this.fade;
    while (i < n && this.queue.length > 0 && !this.halted()) {
      const chunk = this.queue[0];
      const s = 2 * this.offset;
      if (this.gain < 1) this.gain = Math.min(1, this.gain + step);
      left[i] = this.gain * chunk[s] / 32768;
      right[i] = this.gain * chunk[s + 1] / 32768;
      i++;
      if (2 * ++this.offset >= chunk.length) {
        this.past.push(this.queue.shift());
        this.pastframes += chunk.length / 2;
        this.offset = 0;
        // A second is more than the page's heard position lags behind.
        while (this.pastframes - this.past[0].length / 2 >= sampleRate) this.pastframes -= this.past.shift().length / 2;
      }
    }
    const took = i - first;
    if (i < n) {
      left.fill(0, i);
      right.fill(0, i);
      if (this.flowing && !this.halted()) this.underruns++;
    }
    this.played += took;
    if (++this.quanta % 4 === 0 || (took < n && !this.halted())) {
      // currentTime is this quantum's start: the count is reached at its end.
      this.port.postMessage({ played: this.played, time: currentTime + n / sampleRate, underruns: this.underruns,
                              paused: this.halted() });
    }
    return true;
  }
}
registerProcessor('nordlys-sound', NordlysSound);
