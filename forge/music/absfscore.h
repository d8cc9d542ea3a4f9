// absfscore: the score of "absf.xm", the first module: title, ball objects, flow, jitter, yo objects.
// A minor. Orders 0-3 spacious (pads, bells, a little percussion), 4-7 a driving beat, 8-11 a rolling
// groove, 12 a one-pattern break, 13-17 the climax (15-17 under the word overlays), 18 the tail.
#pragma once

// A score as one constant string, in which small phrases are combined into 64-row patterns and the
// patterns into a song. Each group of patterns starts from one that spells out its channels (t1,
// d1, f1, c1), and the others in the group reach it through from, directly or by way of a sibling,
// naming just what differs. The order has 19 entries, t1 at index 0 to end at 18, about 146 s at
// 120 ms a row. Restart 13 is c1, so a repeat goes through the last six patterns, about 46 s, and
// leaves out the opening.
inline constexpr const char absfscore[] = R"score(
module absf
speed 6
tempo 125
restart 13
gain 1.0

instrument kick   kick   vol=64 start=140 end=46 decay=0.36
instrument snare  snare  vol=46 tone=185 decay=0.17
instrument clhat  hat    vol=26 decay=0.035
instrument ophat  hat    vol=22 decay=0.2
instrument crash  cymbal vol=30 decay=1.3
instrument bass   tone   vol=50 wave=saw harmonic=12 pluck=0.1 pluckharmonic=48 sub=0.6 decay=0.35 sustain=0.6 release=0.08
instrument pad    tone   vol=26 wave=saw voices=3 detune=1 loop=1.0 harmonic=12 attack=0.9 decay=1.0 sustain=0.85 release=1.2
instrument bell   bell   vol=40 decay=1.8 bright=0.6 low=1
instrument lead   tone   vol=34 wave=square voices=2 detune=1 harmonic=8 attack=0.01 decay=0.5 sustain=0.7 release=0.25 vibdepth=4 vibrate=18 low=1
instrument arp    tone   vol=22 wave=pulse harmonic=6 decay=0.12 sustain=0.5 release=0.05 low=1
instrument riser  noise  vol=40 bright=0.55

channel kick   kick
channel snare  snare
channel hat    clhat  150
channel ohat   ophat  110
channel bass   bass
channel pad1   pad    70
channel pad2   pad    185
channel pad3   pad    128
channel bell   bell   96
channel echo   bell   176 24
channel lead   lead   140
channel arp    arp    200
channel crash  crash  120
channel riser  riser

# --- chords, one bar (16 rows) each unless marked
chords home    Am*16 F*16 C*16 G*16
chords turn    Am*16 F*16 Dm*16 Esus4*8 E*8
chords roll    Fmaj7*16 G*16 Em7*16 Am*16
chords roll2   Fmaj7*16 G*16 Am*32
chords wait    Fmaj7*32 Esus4*16 E*16
chords lift    F*16 G*16 Em*16 Am*16
chords tail    Am*64

# --- drums
phrase one      xv20 . . . . . . . . . . . . . . .
phrase pulse    x . . . . . . . xv40 . . . . . . .
phrase four     x . . . x . . . x . . . x . . .
phrase back     . . . . x . . . . . . . x . . .
phrase backfill . . . . x . . . . . . . x . . .  . . . . x . . . . . . . x . xv30 xv40
phrase eighths  x . xv18 . x . xv18 . x . xv18 . x . xv18 .
phrase sixteens x xv14 xv22 xv14 x xv14 xv22 xv14 x xv14 xv22 xv14 x xv14 xv22 xv14
phrase offhat   . . x . . . x . . . x . . . x .
phrase softhat  . . . . . . . . xv14 . . . . . . . . . . . . . . . xv18 . . . . . . .
phrase crash1   x .*63
phrase crash2   x .*31 x .*31
phrase roll     .*48 xv12 . xv16 . xv20 . xv24 . xv28 xv32 xv36 xv40 xv44 xv50 xv56 xv62
phrase bigroll  [xv14 . xv18 .]*2 [xv22 . xv26 .]*2 [xv30 xv34 xv38 xv42]*2 [xv48 xv52 xv56 xv60]*2
phrase brkick   x . . . . . x . . . x . . . . .
phrase brsnare  . . . . x . . xv16 . . xv14 . x . . .
phrase buildk   .*48 x . . . x . . . x . x . x x x x
phrase rise     .*32 xv04 [-u1:102]*30 -:EC4
phrase rise2    xv02 [-u1:101]*62 -:EC4

# --- bass lines (written on A, transposed to the chord)
phrase bhold    a1*15 ^
phrase bpulse   a1*6 a1*2 a2*4 a1*4
phrase bdrive   a1 . a1 a2 . a1 a2 . a1 . a1 a2 . a1 e2 a2
phrase broll    a1 a1 a2 a1 e2 a1 a2 a1 a1 a1 a2 a1 e2 a1 a2 e2
phrase bwait    a1*30 ^ . a1*15 ^ b1*8 e2*6 ^ .

# --- melodies
phrase bellsparse e5*16 c5*16 d5*16 b4*8 d5*8
phrase bellA    e5*6 a5*4 b5*2 c6*4  a5*12 g5*4  e5*6 g5*4 e5*2 d5*4  d5*8 b4*8
phrase bellB    e5*6 a5*4 b5*2 c6*4  d6*6 c6*4 b5*2 a5*4  f5*6 e5*4 d5*2 c5*4  b4*8 e5*8
phrase bellroll c6*3 a5*3 f5*2 e6*3 c6*3 a5*2  d6*3 b5*3 g5*2 d6*3 b5*3 g5*2  b5*3 g5*3 e5*2 b5*3 g5*3 e5*2  c6*3 a5*3 e5*2 e6*3 c6*3 a5*2
phrase bellwait c6*8 a5*8 e5*8 c5*8  b4*8 e5*8 g#5*8 b5*8
phrase leadA    a4*3 c5*3 e5*2 a5*4 g5*2 e5*2  f5*6 e5*2 c5*4 a4*4  g4*3 c5*3 e5*2 g5*4 e5*2 d5*2  d5*8 b4*4 g4*2 a4:308*2
phrase leadB    a5*6 g5*2 f5*4 e5*4  d5*6 e5*2 g5*4 b5*4  e5*6 d5*2 b4*4 g4*4  a4 [-:446]*11 ^ . . .
phrase leadC    a5*3 c6*3 e6*2 c6*4 b5*2 a5*2  c6*6 a5*2 f5*4 c6*4  g5*3 c6*3 e6*2 d6*4 c6*2 b5*2  b5*8 d6*4 g5*2 a5:308*2
phrase leadD    a5*6 c6*2 a5*4 g5*4  b5*6 c6*2 d6*4 b5*4  g5*6 e5*2 b5*4 g5*4  a5*8 e6*8
phrase tailbell a5*32 e5*32
phrase fade     a1 [-:A08]*15 .*48

# --- patterns, in the order they play
pattern t1   pad1=home.1~ pad2=home.2~ pad3=home.3~ bell=bellsparse echo=bellsparse>3 bass=bhold,bhold-4,bhold+3,bhold-2
pattern t2   from t1 bell=bellA echo=- kick=one hat=softhat
pattern t3   from t2 pad1=turn.1~ pad2=turn.2~ pad3=turn.3~ bell=bellB bass=bhold,bhold-4,bhold+5,bhold+7 kick=pulse
pattern t4   from t2 kick=buildk snare=roll riser=rise bass=bpulse,bpulse-4,bpulse+3,bpulse-2
pattern d1   kick=four snare=back hat=eighths ohat=offhat bass=bdrive,bdrive-4,bdrive+3,bdrive-2 pad1=home.1~ pad2=home.2~ pad3=home.3~ crash=crash1
pattern d2   from d1 bell=bellA crash=-
pattern d3   from d2 bell=bellB arp=turn.arp@4 pad1=turn.1~ pad2=turn.2~ pad3=turn.3~ bass=bdrive,bdrive-4,bdrive+5,bdrive+7
pattern d4   from d1 crash=- snare=backfill,bigroll riser=rise bell=bellA arp=home.arp@4
pattern f1   kick=brkick snare=brsnare hat=sixteens bass=broll-4,broll-2,broll+7,broll arp=roll.arp@4 pad1=roll.1~ pad2=roll.2~ pad3=roll.3~ crash=crash1
pattern f2   from f1 bell=bellroll echo=bellroll>3
pattern f3   from f2 ohat=offhat arp=roll2.arp@4 pad1=roll2.1~ pad2=roll2.2~ pad3=roll2.3~ bass=broll-4,broll-2,broll,broll
pattern f4   from f2 snare=brsnare,brsnare,bigroll riser=rise
pattern w1   pad1=wait.1~ pad2=wait.2~ pad3=wait.3~ bell=bellwait echo=bellwait>3 bass=bwait riser=rise2 snare=roll
pattern c1   kick=four snare=back hat=sixteens ohat=offhat bass=bdrive,bdrive-4,bdrive+3,bdrive-2 pad1=home.1~ pad2=home.2~ pad3=home.3~ lead=leadA arp=home.arp@4 crash=crash1
pattern c2   from c1 lead=leadB pad1=lift.1~ pad2=lift.2~ pad3=lift.3~ arp=lift.arp@4 bass=bdrive-4,bdrive-2,bdrive-5,bdrive crash=-
pattern c3   from c1 bell=leadC echo=leadA+12>3 crash=crash2
pattern c4   from c2 bell=leadD echo=leadB+12>3 crash=crash2
pattern c5   from c3 snare=backfill,bigroll riser=rise
pattern end  pad1=tail.1~ pad2=tail.2~ pad3=tail.3~ bell=tailbell bass=fade crash=crash1 kick=one

order t1 t2 t3 t4 d1 d2 d3 d4 f1 f2 f3 f4 w1 c1 c2 c3 c4 c5 end
)score";
