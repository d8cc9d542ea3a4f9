// fightscore: the score of "fight.xm", the end screen's loop. F major, laid back: a half-time beat,
// warm pads and keys, a bell melody that changes from pattern to pattern, one pattern without
// drums, so that the loop (orders 1-8, back to 1) can run for minutes without tiring.
#pragma once

// A looping score in one constant string: an intro pattern, i0, followed by eight patterns that
// repeat. Chord rows feed the pads and keys, the bass phrases follow the same roots, and the
// melody moves between bell and flute. Restart 1 is the index of l1, so i0 is heard once (7.68 s)
// and the loop lasts 8 x 7.68 = 61.44 s. Another pattern placed before l1 would need a higher
// restart.
inline constexpr const char fightscore[] = R"score(
module fight
speed 6
tempo 125
restart 1
gain 1.0

instrument kick   kick   vol=60 start=120 end=44 decay=0.4 drive=1.4 click=0.2
instrument snare  snare  vol=40 tone=170 decay=0.22 noise=0.65 bright=0.4
instrument shaker hat    vol=18 decay=0.045 bright=0.6 metal=0.1
instrument ride   hat    vol=16 decay=0.5 bright=0.5 metal=0.6
instrument crash  cymbal vol=26 decay=1.6 bright=0.5
instrument bass   tone   vol=52 wave=tri harmonic=20 pluck=0.08 pluckharmonic=48 sub=0.5 decay=0.5 sustain=0.7 release=0.1
instrument pad    tone   vol=28 wave=saw voices=3 detune=1 loop=1.0 harmonic=8 attack=1.2 decay=1.0 sustain=0.9 release=1.5
instrument keys   tone   vol=34 wave=organ voices=2 detune=1 harmonic=6 pluck=0.05 pluckharmonic=12 decay=0.8 sustain=0.35 release=0.3 low=1
instrument bell   bell   vol=44 decay=2.0 bright=0.45 low=1
instrument flute  tone   vol=32 wave=tri voices=2 detune=1 harmonic=8 attack=0.06 decay=0.3 sustain=0.8 release=0.3 vibdepth=5 vibrate=14 low=1

channel kick   kick
channel snare  snare
channel shaker shaker 150
channel ride   ride   100
channel bass   bass
channel pad1   pad    64
channel pad2   pad    192
channel pad3   pad    128
channel keys1  keys   96
channel keys2  keys   160
channel bell   bell   110
channel echo   bell   170 24
channel flute  flute  140
channel crash  crash  128

# --- chords
chords home   Fmaj7*16 Em7*16 Dm7*16 Cmaj7*16
chords away   Bb*16 Am7*16 Gm7*16 Csus4*8 C*8
chords dream  Dm7*32 Bb*32

# --- drums: half time, the snare on the third beat
phrase khalf    x . . . . . . . . . x . . . . .
phrase khalf2   x . . . . . . . . . x . . . . .  x . . . . . . xv30 . . x . . . . .
phrase shalf    . . . . . . . . x . . . . . . .
phrase sghost   . . . . . . . . x . . . . . . .  . . . . . . . . x . . . . . xv14 xv20
phrase shake    xv12 . x xv12 xv12 . x xv12 xv12 . x xv12 xv12 . x xv12
phrase ride8    x . . . xv40 . . . x . . . xv40 . . .
phrase crash1   x .*63
phrase swell    .*48 xv10 xv14 xv18 xv22 xv26 xv30 xv34 xv38 xv42 xv46 xv50 xv54 xv58 xv60 xv62 xv64

# --- bass (written on F, transposed to the chord)
phrase bwalk    f1*6 f1*2 c2*4 e2*2 f2*2
phrase bsoft    f1*12 c2*4
phrase bdream   d2*24 a1*8 bb1*24 f1*8

# --- keys: chord tones struck on the off-beats
phrase keyrhy   . . x . . . . . . . x . . . . .
phrase keyr2    . . x . . . x . . . x . . . . x

# --- melodies, one for every pattern of the loop
phrase mA       a5*6 g5*2 e5*8  g5*6 e5*2 d5*8  f5*4 e5*4 d5*4 a4*4  e5*12 . . . .
phrase mB       c6*4 a5*4 f5*8  b5*4 g5*4 e5*8  a5*4 f5*4 d5*4 f5*4  g5*8 e5*8
phrase mC       f5*6 g5*2 a5*8  d5*6 e5*2 g5*8  bb5*6 a5*2 g5*4 f5*4  f5*4 g5*4 e5*8
phrase mD       d6*8 c6*8 a5*8 f5*8  bb5*8 a5*8 f5*8 d5*8
phrase mE       a5*3 c6*3 a5*2 g5*4 e5*4  g5*3 b5*3 g5*2 e5*4 d5*4  f5*3 a5*3 f5*2 d5*4 c5*4  e5*4 [-:435]*12
phrase mF       f5*4 a5*4 c6*4 e6*4  e6*8 d6*4 b5*4  a5*4 f5*4 d5*4 f5*4  g5*8 c6*8
phrase mG       bb5*12 a5*4  a5*8 g5*4 e5*4  g5*12 f5*4  f5*8 e5*8
phrase intro    c6*16 .*16 a5*16 .*16

# --- patterns: an intro, then the loop
pattern i0   pad1=home.1~ pad2=home.2~ pad3=home.3~ bass=bsoft,bsoft-1,bsoft-3,bsoft-5 bell=intro echo=intro>3 kick=-
pattern l1   pad1=home.1~ pad2=home.2~ pad3=home.3~ bass=bwalk,bwalk-1,bwalk-3,bwalk-5 kick=khalf snare=shalf shaker=shake bell=mA echo=mA>3 crash=crash1
pattern l2   from l1 bell=mB echo=mB>3 keys1=home.3@4/keyrhy keys2=home.4@4/keyrhy crash=- kick=khalf2
pattern l3   from l2 pad1=away.1~ pad2=away.2~ pad3=away.3~ keys1=away.2@4/keyrhy keys2=away.3@4/keyrhy bass=bwalk+5,bwalk+4,bwalk+2,bwalk-5 bell=mC echo=mC>3 snare=sghost ride=ride8
pattern l4   from l1 bell=- echo=- flute=mE keys1=home.3@4/keyr2 keys2=home.4@4/keyr2 ride=ride8 crash=-
pattern l5   pad1=dream.1~ pad2=dream.2~ pad3=dream.3~ bass=bdream bell=mD echo=mD>3 keys1=dream.2@4/keyr2 keys2=dream.3@4/keyr2 crash=swell
pattern l6   from l1 flute=mF bell=- echo=- keys1=home.3@4/keyr2 keys2=home.4@4/keyr2 ride=ride8 snare=sghost kick=khalf2
pattern l7   from l3 bell=mG echo=mG>3 flute=mG-12 crash=-
pattern l8   from l2 bell=mA echo=mA>3 flute=mA+12 snare=sghost crash=swell

order i0 l1 l2 l3 l4 l5 l6 l7 l8
)score";
