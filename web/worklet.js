// The page's sound: plays the stereo 16-bit frames the program sends, in order, and reports how
// many it has played (and when, on the context's clock) so that the page knows what has been heard.
// A render quantum that finds too few frames while the sound flows is an underrun: it plays
// silence for the rest.
class NordlysSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.offset = 0;     // frames of queue[0] already played
    this.played = 0;     // frames played since the start
    this.flowing = false;
    this.underruns = 0;
    this.quanta = 0;
    this.port.onmessage = (e) => {
      const m = e.data;
      if (m.frames) {
        this.queue.push(m.frames);
        this.flowing = true;
      } else if (m.start || m.stop) {
        this.queue = [];
        this.offset = 0;
        this.played = 0;
        this.flowing = false;
      }
    };
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0][1] || left;
    const n = left.length;
    let i = 0;
    while (i < n && this.queue.length > 0) {
      const chunk = this.queue[0];
      const take = Math.min(chunk.length / 2 - this.offset, n - i);
      for (let k = 0, s = 2 * this.offset; k < take; k++, s += 2) {
        left[i + k] = chunk[s] / 32768;
        right[i + k] = chunk[s + 1] / 32768;
      }
      i += take;
      this.offset += take;
      if (2 * this.offset >= chunk.length) {
        this.queue.shift();
        this.offset = 0;
      }
    }
    if (i < n) {
      left.fill(0, i);
      right.fill(0, i);
      if (this.flowing) this.underruns++;
    }
    this.played += i;
    if (++this.quanta % 4 === 0 || i < n) {
      // currentTime is this quantum's start: the count is reached at its end.
      this.port.postMessage({ played: this.played, time: currentTime + n / sampleRate, underruns: this.underruns });
    }
    return true;
  }
}
registerProcessor('nordlys-sound', NordlysSound);
