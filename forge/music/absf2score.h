// absf2score: the score of "absf2.xm", the second module: str objects, flashes, the yoman figure,
// flashes again. D minor, harder: an acid bass in sixteenths, a clap, stabs that strobe every 16
// rows for the flashes (orders 3-4 and 12-15), a long groove with a hook for the figure (5-11, the
// sliding overlays over 5-10 at full strength), a tail at 16.
#pragma once

// A whole score kept as text in one constant string, built up in layers: instruments, the channels
// that play them, chord rows, phrases, patterns and last the order. Phrases hold rhythms or notes,
// and patterns hand phrases and chord tones to channels. A pattern opened with from starts with
// the settings of an earlier one and replaces the channels it names. The order runs from s1 at
// index 0 to out at 16, so restart 5 means g1, and a pattern inserted before g1 moves that number.
// At 120 ms a row, 64 rows last 7.68 s and one pass about 131 s.
inline constexpr const char absf2score[] = R"score(
module absf2
speed 6
tempo 125
restart 5
gain 1.0

instrument kick   kick   vol=56 start=190 end=50 sweep=0.03 decay=0.3 drive=3.5 click=0.5
instrument clap   snare  vol=44 tone=210 tonedecay=0.03 decay=0.14 noise=0.85 bright=0.75
instrument clhat  hat    vol=24 decay=0.03 bright=0.9
instrument ophat  hat    vol=22 decay=0.16
instrument crash  cymbal vol=40 decay=1.1
instrument acid   tone   vol=46 wave=saw harmonic=12 pluck=0.06 pluckharmonic=64 sub=0.3 decay=0.18 sustain=0.35 release=0.04
instrument pad    tone   vol=22 wave=saw voices=3 detune=2 loop=1.0 harmonic=10 attack=0.5 decay=1.0 sustain=0.8 release=0.8
instrument stab   tone   vol=56 wave=saw voices=2 detune=2 harmonic=8 pluck=0.1 pluckharmonic=24 decay=0.4 sustain=0 release=0.1 low=1
instrument lead   tone   vol=50 wave=saw voices=2 detune=1 harmonic=6 pluck=0.05 pluckharmonic=14 attack=0.005 decay=0.3 sustain=0.65 release=0.15 vibdepth=3 vibrate=22 low=1
instrument arp    tone   vol=20 wave=square harmonic=5 decay=0.1 sustain=0.4 release=0.04 low=1
instrument riser  noise  vol=40 bright=0.6

channel kick   kick
channel clap   clap
channel hat    clhat  160
channel ohat   ophat  100
channel bass   acid
channel pad1   pad    60
channel pad2   pad    196
channel stab1  stab   90
channel stab2  stab   128
channel stab3  stab   166
channel lead   lead   128
channel harm   lead   180 40
channel arp    arp    70
channel crash  crash  128
channel riser  riser

# --- chords
chords groove  Dm*16 Bb*16 C*16 Am*16
chords bridge  Gm*16 Bb*16 F*16 A*16
chords flash   Dm*16 Dm*16 Bb*16 C*16
chords flash2  Gm*16 Bb*16 Dm*16 A*16
chords tail    Dm*64

# --- drums
phrase four     x . . . x . . . x . . . x . . .
phrase fourpush x . . . x . . . x . . . x . . xv30
phrase clap2    . . . . x . . . . . . . x . . .
phrase clapfill . . . . x . . . . . . . x . . .  . . . . x . . . . . . . x . xv28 xv36
phrase sixteens x xv12 xv20 xv12 x xv12 xv20 xv12 x xv12 xv20 xv12 x xv12 xv20 xv12
phrase offhat   . . x . . . x . . . x . . . x .
phrase strobe   x .*15
phrase crash2   x .*31
phrase offstab  . . x . . . . . . . x . . . x .
phrase crash1   x .*63
phrase rollhalf [xv12 . xv16 .]*2 [xv20 . xv24 .]*2 [xv28 xv32 xv36 xv40]*2 [xv46 xv52 xv58 xv64]*2
phrase kroll    .*48 x . x . x . x . x x x x x x x x
phrase rise     .*32 xv04 [-u1:102]*30 -:EC4
phrase rise2    xv02 [-u1:101 -:101]*31 -:EC4

# --- bass (written on D, transposed to the chord)
phrase bacid    d1 d1v34 d2 d1v34 d1 a1v40 d1 d2v40 d1 d1v34 d2 d1v34 a1 d1v34 a1 d2v40
phrase bacid2   d1 . d2 d1v34 . a1v40 d1 d2v40 d1 . d2 d1v34 a1 . a1 d2:302
phrase bpedal   d1 d1v30 d1v40 d1v30 d1 d1v30 d1v40 d1v30 d1 d1v30 d1v40 d1v30 d1 d1v30 d2v50 d1v30

# --- melodies
phrase hookA    d5*3 f5*3 a5*2 g5*3 f5*3 e5*2  f5*3 d5*3 bb4*2 d5*8  e5*3 g5*3 c6*2 bb5*3 a5*3 g5*2  a5*6 e5*2 a5*4 c6*4
phrase hookA2   d5*3 f5*3 a5*2 g5*3 f5*3 e5*2  f5*3 d5*3 bb4*2 d5*8  e5*3 g5*3 c6*2 bb5*3 a5*3 g5*2  e5*4 g5*4 a5 [-:448]*7
phrase hookB    g5*6 a5*2 bb5*4 a5*4  f5*6 g5*2 a5*4 f5*4  c6*6 a5*2 f5*4 a5*4  e5*4 c#5*4 e5*4 a5*4
phrase hookB2   g5*6 a5*2 bb5*4 a5*4  f5*6 g5*2 a5*4 f5*4  c6*6 a5*2 f5*4 a5*4  e5*8 c#6 [-:448]*7
phrase flashld  d6*4 .*12 a5*4 .*12 f5*4 .*12 g5*4 e5*4 .*8
phrase tailld   d5*32 a4*32

# --- patterns, in the order they play
pattern s1   kick=four hat=sixteens bass=bacid,bacid-4,bacid-2,bacid-5 pad1=groove.1~ pad2=groove.3~ crash=crash1
pattern s2   from s1 clap=clap2 ohat=offhat bass=bacid2,bacid2-4,bacid2-2,bacid2-5 crash=-
pattern s3   from s2 arp=groove.arp@4 clap=clapfill kick=four,four,four,fourpush riser=rise
pattern x1   kick=four clap=clap2 hat=sixteens ohat=offhat bass=bpedal,bpedal,bpedal-4,bpedal-2 stab1=flash.1@4 stab2=flash.2@4 stab3=flash.3@4 crash=strobe pad1=flash.1~ pad2=flash.3~
pattern x2   from x1 lead=flashld clap=clapfill,rollhalf riser=rise kick=four,four,four,fourpush
pattern g1   kick=four clap=clap2 hat=sixteens ohat=offhat bass=bacid,bacid-4,bacid-2,bacid-5 pad1=groove.1~ pad2=groove.3~ lead=hookA arp=groove.arp@4 crash=crash1
   stab1=groove.1@4/offstab stab2=groove.2@4/offstab stab3=groove.3@4/offstab
pattern g2   from g1 lead=hookA2 crash=crash2
pattern g3   from g1 lead=hookB bass=bacid-7,bacid-4,bacid-9,bacid-5 pad1=bridge.1~ pad2=bridge.3~ arp=bridge.arp@4 stab1=bridge.1@4/offstab stab2=bridge.2@4/offstab stab3=bridge.3@4/offstab
pattern g4   from g3 lead=hookB2 crash=crash2 clap=clapfill
pattern g5   from g1 harm=hookA-5 stab1=groove.1@4 stab2=groove.2@4 stab3=groove.3@4
pattern g6   from g2 harm=hookA2-5 stab1=groove.1@4 stab2=groove.2@4 stab3=groove.3@4 clap=clapfill
pattern g7   pad1=bridge.1~ pad2=bridge.3~ arp=bridge.arp@4 bass=bpedal-7,bpedal-4,bpedal-9,bpedal-5 kick=kroll clap=clap2,clap2,rollhalf riser=rise2 hat=offhat
pattern x3   from x1 lead=flashld pad1=flash2.1~ pad2=flash2.3~ stab1=flash2.1@4 stab2=flash2.2@4 stab3=flash2.3@4 bass=bpedal-7,bpedal-4,bpedal,bpedal-5
pattern x4   from x1 harm=flashld-12
pattern x5   from x3 harm=flashld+12
pattern x6   from x1 lead=flashld clap=clapfill,rollhalf riser=rise kick=four,four,four,fourpush
pattern out  pad1=tail.1~ pad2=tail.3~ lead=tailld kick=strobe crash=crash1 stab1=tail.1@4 stab2=tail.2@4 stab3=tail.3@4

order s1 s2 s3 x1 x2 g1 g2 g3 g4 g5 g6 g7 x3 x4 x5 x6 out
)score";
