// score: the parser of the score language, from statements to 64-row XM patterns and the order list.
#include "forge/music/score.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

namespace {

// Turns score text into statements, hands each to the handler its verb names, and leaves patterns,
// orders and instrument declarations in a scoremodule. One parser object passes through the
// handlers and holds the names declared so far, so an instrument, phrase, progression, channel or
// pattern must be declared before a statement refers to it. Phrases are kept as finished rows and
// progressions as chords. parseentry has expanditem turn these into rows, then lays them into one
// channel's column with its instrument, level and panning. A failure travels up as false with its
// message in the parser, and checks that need the whole score run last.
constexpr uint8_t ownnote = 0xFF;  // a phrase row's 'x': the channel's instrument note, set later

// One logical line: its own words plus those of its continuation lines. The line number is that of
// its first line, so a fault in a continuation is reported at the start of the statement.
struct statement {
  int line = 0;
  std::vector<std::string> words;
};

// Root and intervals are kept apart from the octave, which the pattern entry picks, so one
// progression can serve bass and lead voices alike.
struct chord {
  int root = 0;                // semitone above C
  std::vector<int> intervals;  // semitones above the root, first 0
  int rows = 16;
};

// What parseentry needs to finish a cell. The position in parser::channels is the pattern column,
// so the declaration order fixes the layout.
struct channel {
  std::string name;
  int instrument = 0;  // 0-based
  int pan = -1;        // 0..255, -1: the sample's own
  int ownnote = 49;    // C-4 unless the instrument names its note
  int level = 64;      // scales every struck note's volume (64: as written)
  int fullvolume = 64; // the instrument's vol=, what a note without a volume plays at
};

// State shared by the handlers during one parse. The out pointer is borrowed from parsescore's
// caller and must be set before a handler runs; the index maps hold positions in its vectors,
// which only grow during the parse.
struct parser {
  std::string where;
  std::string error;
  int line = 0;
  scoremodule* out = nullptr;
  std::map<std::string, std::vector<xmcellrecord>> phrases;
  std::map<std::string, std::vector<chord>> progressions;
  std::map<std::string, int> instrumentindex;
  std::map<std::string, int> patternindex;
  std::vector<channel> channels;

  // Returns false so that a handler can report and leave in one return statement. The first
  // message is kept: a later call cannot hide the original cause.
  bool fail(const std::string& what) {
    if (error.empty()) error = where + " line " + std::to_string(line) + ": " + what;
    return false;
  }
};

// Blank and comment lines yield no words and are skipped before the continuation test, so an
// indented line still joins the statement above across them. Each statement returned therefore has
// at least one word, which parsestatement relies on when it reads words[0].
std::vector<statement> splitstatements(const std::string& text) {
  std::vector<statement> out;
  int line = 0;
  size_t at = 0;
  // The <= lets an empty last line be visited; at becomes text.size() + 1 after the final line,
  // which ends the loop.
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string raw = text.substr(at, end - at);
    ++line;
    at = end + 1;
    std::vector<std::string> words;
    size_t i = 0;
    while (i < raw.size()) {
      while (i < raw.size() && std::isspace(static_cast<unsigned char>(raw[i]))) ++i;
      // Tested only at the start of a word, so the sharp in f#3 or F#m stays part of its word.
      if (i >= raw.size() || raw[i] == '#') break;  // a word that starts with '#' opens a comment
      size_t j = i;
      while (j < raw.size() && !std::isspace(static_cast<unsigned char>(raw[j]))) ++j;
      words.push_back(raw.substr(i, j - i));
      i = j;
    }
    if (words.empty()) continue;
    const bool continues = !raw.empty() && (raw[0] == ' ' || raw[0] == '\t');
    // An indented line with no statement above it starts one of its own.
    if (continues && !out.empty()) {
      out.back().words.insert(out.back().words.end(), words.begin(), words.end());
    } else {
      out.push_back({line, words});
    }
  }
  return out;
}

// The whole string must be a number, so "12x" is refused. A value too big for long comes back from
// strtol as the type's limit and falls to the range test, so the cast to int cannot overflow. On
// failure value is left as it was.
bool readint(const std::string& s, int& value) {
  if (s.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (*end != '\0' || v < -100000 || v > 100000) return false;
  value = static_cast<int>(v);
  return true;
}

// Names are limited to letters, digits and underscore because expanditem ends a name at the first
// other character, where the suffixes such as + or @ begin.
bool isname(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// Reads a note name at s[at..]: letter, optional # or b, octave digit. Returns the note value and
// moves at past it, or 0 (at unchanged).
int readnotename(const std::string& s, size_t& at) {
  static constexpr int semitone[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
  size_t i = at;
  if (i >= s.size()) return 0;
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
  if (letter < 'a' || letter > 'g') return 0;
  int pitch = semitone[letter - 'a'];
  ++i;
  // An accidental counts only with a digit behind it. In "bb2" the second b is therefore a flat,
  // while "b2" goes straight to its octave.
  if (i + 1 < s.size() && (s[i] == '#' || s[i] == 'b') && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
    pitch += s[i] == '#' ? 1 : -1;
    ++i;
  }
  if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return 0;
  const int octave = s[i] - '0';
  ++i;
  // Note values are 1-based semitones from C-0: c4 gives 4*12 + 0 + 1 = 49 and bb2 gives 2*12 + 10
  // + 1 = 35. The range test refuses cb0, which comes to 0, and b#7, which comes to 97.
  const int value = octave * 12 + pitch + 1;
  if (value < 1 || value > 96) return 0;
  at = i;
  return value;
}

// Effects past F go on through the alphabet, so G is 16 and Z is 35; either case of letter is
// read. The parameter digits go through hexdigit, which stops at F.
int effectnumber(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return -1;
}

int hexdigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads decimal digits at s[at..] into value; false when there are none.
bool readdigits(const std::string& s, size_t& at, int& value) {
  size_t i = at;
  value = 0;
  // The bound on value stops the loop before int can overflow: the largest result is 99999. Digits
  // beyond that stay unread at s[at], and the callers' own range limits lie far below it.
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && value < 10000)
    value = value * 10 + (s[i++] - '0');
  if (i == at) return false;
  at = i;
  return true;
}

// One row token with its modifiers, appended `*N` times (the note on the first row only).
bool parsetoken(parser& p, const std::string& t, std::vector<xmcellrecord>& rows) {
  // A default cell is an empty row. The head sets the note at most, and the modifiers then fill
  // the volume and effect columns in the order written, a later one replacing an earlier one in
  // the same column.
  xmcellrecord cell;
  size_t at = 0;
  const char head = t[0];
  if (head == '.' || head == '-') {
    at = 1;
  } else if (head == '^') {
    cell.note = xmkeyoff;
    at = 1;
  } else if (head == 'x') {
    cell.note = ownnote;
    at = 1;
  } else {
    cell.note = static_cast<uint8_t>(readnotename(t, at));
    if (cell.note == 0) return p.fail("'" + t + "' is no note");
  }
  int length = 1;
  while (at < t.size()) {
    const char m = t[at++];
    int value = 0;
    // Modifiers other than a length are refused after '.', which stands for a truly empty row. A
    // row that needs a volume or effect without a note is written with '-'.
    if (m == 'v' && head != '.') {
      if (!readdigits(t, at, value) || value > 64) return p.fail("'" + t + "': volume is 0..64");
      // The volume column holds set-volume as 0x10 to 0x50, so v40 is stored as 0x38 and v0 as
      // 0x10. A stored 0 thus means that no volume was written, a difference parseentry depends
      // on.
      cell.volume = static_cast<uint8_t>(0x10 + value);
    } else if ((m == 'u' || m == 'd') && head != '.') {
      if (!readdigits(t, at, value) || value > 15) return p.fail("'" + t + "': a fine slide is 0..15");
      // The high nibble is the direction and the low one the amount, hence the limit of 15: u2 is
      // 0x92 and d2 is 0x82.
      cell.volume = static_cast<uint8_t>((m == 'u' ? 0x90 : 0x80) | value);
    } else if (m == ':' && head != '.') {
      if (at + 3 > t.size() || effectnumber(t[at]) < 0 || hexdigit(t[at + 1]) < 0 || hexdigit(t[at + 2]) < 0)
        return p.fail("'" + t + "': an effect is a letter or digit and two hex digits");
      cell.effect = static_cast<uint8_t>(effectnumber(t[at]));
      cell.param = static_cast<uint8_t>(hexdigit(t[at + 1]) * 16 + hexdigit(t[at + 2]));
      if (cell.effect > 0x23) return p.fail("'" + t + "': no such effect");
      at += 3;
    } else if (m == '*') {
      if (!readdigits(t, at, length) || length < 1 || length > scorerows)
        return p.fail("'" + t + "': a length is 1..64 rows");
    } else {
      return p.fail("'" + t + "' is no row token");
    }
  }
  rows.push_back(cell);
  // c4*4 gives the note and three empty rows, through which the note sounds on.
  rows.insert(rows.end(), length - 1, xmcellrecord{});
  return true;
}

// Tokens from words[at..] up to a closing ']' (when nested) or the end.
bool parsetokens(parser& p, const std::vector<std::string>& words, size_t& at, bool nested,
                 std::vector<xmcellrecord>& rows) {
  // Recursive descent over one shared index: each '[' starts a nested call that collects its own
  // group and comes back with at just past the closing token. Only the caller looks at the repeat
  // count in that token.
  while (at < words.size()) {
    const std::string& w = words[at++];
    if (w == "[") {
      std::vector<xmcellrecord> group;
      if (!parsetokens(p, words, at, true, group)) return false;
      // The nested call succeeds only by consuming a token that starts with ']', so the one before
      // at is the closing bracket, either "]" or "]*N".
      const std::string& close = words[at - 1];
      int times = 1;
      if (close.size() > 1) {
        size_t i = 2;
        if (close[1] != '*' || !readdigits(close, i, times) || i != close.size() || times < 1 || times > 64)
          return p.fail("'" + close + "': a group closes with ] or ]*N");
      }
      for (int k = 0; k < times; ++k) rows.insert(rows.end(), group.begin(), group.end());
    } else if (w[0] == ']') {
      if (!nested) return p.fail("']' without '['");
      return true;
    } else if (!parsetoken(p, w, rows)) {
      return false;
    }
    // Checked after each token or group on every nesting level, so nested repeats cannot multiply
    // without bound. One group adds at most 4096 * 64 rows before this refuses it.
    if (rows.size() > 4096) return p.fail("phrase longer than 4096 rows");
  }
  if (nested) return p.fail("'[' without ']'");
  return true;
}

// Roots are capitals and qualities start in lower case or with a digit, so "Bb" is B flat and
// "Bm7" is B with quality m7.
bool parsechord(parser& p, const std::string& w, chord& c) {
  static constexpr int semitone[7] = {9, 11, 0, 2, 4, 5, 7};
  if (w.empty() || w[0] < 'A' || w[0] > 'G') return p.fail("'" + w + "' is no chord (root A..G)");
  c.root = semitone[w[0] - 'A'];
  size_t at = 1;
  if (at < w.size() && (w[at] == '#' || w[at] == 'b')) c.root += w[at++] == '#' ? 1 : -1;
  // Wraps an accidental that leaves the octave: Cb goes from -1 to 11, and B# from 12 to 0.
  // expanditem needs a root of 0..11 to keep its base note in range.
  c.root = (c.root + 12) % 12;
  const size_t star = w.find('*', at);
  const std::string quality = w.substr(at, star == std::string::npos ? std::string::npos : star - at);
  // The first three tones feed the arpeggio. Each quality has at least three, and its second and
  // third lie within 15 semitones; the "5" chord repeats its root an octave up to have a third.
  // Keep this when adding a quality, or its arp voice is refused.
  static const std::map<std::string, std::vector<int>> qualities = {
      {"", {0, 4, 7}},         {"m", {0, 3, 7}},         {"7", {0, 4, 7, 10}},
      {"m7", {0, 3, 7, 10}},   {"maj7", {0, 4, 7, 11}},  {"sus2", {0, 2, 7}},
      {"sus4", {0, 5, 7}},     {"dim", {0, 3, 6}},       {"add9", {0, 4, 7, 14}},
      {"m9", {0, 3, 7, 10, 14}}, {"madd9", {0, 3, 7, 14}}, {"5", {0, 7, 12}}};
  const auto q = qualities.find(quality);
  if (q == qualities.end()) return p.fail("'" + w + "': unknown chord quality '" + quality + "'");
  c.intervals = q->second;
  c.rows = 16;
  if (star != std::string::npos) {
    size_t i = star + 1;
    if (!readdigits(w, i, c.rows) || i != w.size() || c.rows < 1 || c.rows > 256)
      return p.fail("'" + w + "': a chord lasts 1..256 rows");
  }
  return true;
}

// One pattern entry item, a phrase or progression.voice, with its suffixes: +N / -N transpose,
// >N delay, @O the chord root's octave, ~ legato, /phrase a rhythm for the voice.
bool expanditem(parser& p, const std::string& item, std::vector<xmcellrecord>& rows) {
  size_t end = 0;
  while (end < item.size() && (std::isalnum(static_cast<unsigned char>(item[end])) || item[end] == '_')) ++end;
  const std::string name = item.substr(0, end);
  std::string voice, rhythm;
  int octave = 3, transpose = 0, delay = 0;
  bool legato = false;
  size_t at = end;
  // Suffixes may come in any order. The branches with empty bodies do their work in the condition:
  // readdigits stores the value, and a missing or too large number falls through to the final
  // failure.
  while (at < item.size()) {
    const char m = item[at++];
    int value = 0;
    if (m == '.') {
      const size_t start = at;
      while (at < item.size() && std::isalnum(static_cast<unsigned char>(item[at]))) ++at;
      voice = item.substr(start, at - start);
    } else if (m == '>' && readdigits(item, at, delay) && delay <= 63) {
    } else if (m == '~') {
      legato = true;
    } else if (m == '/') {
      const size_t start = at;
      while (at < item.size() && (std::isalnum(static_cast<unsigned char>(item[at])) || item[at] == '_')) ++at;
      rhythm = item.substr(start, at - start);
    } else if (m == '@' && readdigits(item, at, octave) && octave <= 7) {
    } else if ((m == '+' || m == '-') && readdigits(item, at, value) && value <= 48) {
      transpose = m == '+' ? value : -value;
    } else {
      return p.fail("'" + item + "': an item is phrase[+N] or chords.voice[@octave][+N]");
    }
  }
  // rows may already hold earlier items of the same comma list. Everything below works from first
  // on, so a delay or transposition touches this item alone.
  const size_t first = rows.size();
  const std::vector<xmcellrecord>* beat = nullptr;
  if (!rhythm.empty()) {
    const auto ph = p.phrases.find(rhythm);
    if (ph == p.phrases.end()) return p.fail("unknown phrase '" + rhythm + "'");
    // An arpeggio needs its effect on each row, which the rhythm's cells would overwrite.
    if (voice.empty() || voice == "arp") return p.fail("'" + item + "': a rhythm plays a chord voice");
    beat = &ph->second;
  }
  if (voice.empty()) {
    const auto ph = p.phrases.find(name);
    if (ph == p.phrases.end()) return p.fail("unknown phrase '" + name + "'");
    rows.insert(rows.end(), ph->second.begin(), ph->second.end());
  } else {
    const auto pr = p.progressions.find(name);
    if (pr == p.progressions.end()) return p.fail("unknown chords '" + name + "'");
    int tone = 0;
    const bool arp = voice == "arp";
    if (!arp && (!readint(voice, tone) || tone < 1 || tone > 8))
      return p.fail("'" + item + "': a chord voice is 1..8 or arp");
    for (const chord& c : pr->second) {
      // With octave 0..7 and root 0..11 the base lies in 1..96, which is why the arpeggio branch
      // stores it without a range test.
      const int base = octave * 12 + c.root + 1;
      const int count = static_cast<int>(c.intervals.size());
      xmcellrecord head;
      if (arp) {
        if (count < 3 || c.intervals[1] > 15 || c.intervals[2] > 15)
          return p.fail("'" + item + "': an arpeggio needs its second and third tones within 15 semitones");
        head.note = static_cast<uint8_t>(base);
        head.effect = 0;
        // Two semitone offsets packed in one byte, hence the limit of 15 for each: Am has
        // intervals 3 and 7 and gives 0x37.
        head.param = static_cast<uint8_t>(c.intervals[1] << 4 | c.intervals[2]);
      } else {
        const int k = tone - 1;
        // Voices beyond the chord's tones start over an octave higher. For Am at octave 3 the base
        // is 46: voice 2 gives 46 + 3 = 49, and voice 4 of the three tones gives 46 + 0 + 12 = 58.
        const int value = base + c.intervals[k % count] + 12 * (k / count);
        if (value < 1 || value > 96) return p.fail("'" + item + "': a chord tone leaves the note range");
        head.note = static_cast<uint8_t>(value);
        // The progression's first chord is struck normally, since a glide needs a note already
        // sounding.
        if (legato && &c != &pr->second.front()) {  // glide at once to the new tone, no new attack
          head.effect = 0x03;
          head.param = 0xFF;
        }
      }
      for (int r = 0; r < c.rows; ++r) {
        xmcellrecord cell = r == 0 ? head : xmcellrecord{};
        // An arpeggio plays only on rows that carry it, so the parameter is repeated through the
        // chord while the note stands on its first row.
        if (arp) cell.param = head.param;
        if (beat) {  // the rhythm's rows, counted from the item's start, strike the chord tone
          // The index runs on across chord changes: with an 8-row rhythm and 4-row chords, the
          // second chord begins on rhythm row 4. Volume and effect come from the rhythm and only
          // the note is replaced. The modulo is sound because parsephrase refuses a phrase without
          // rows.
          cell = (*beat)[(rows.size() - first) % beat->size()];
          if (cell.note != 0 && cell.note != xmkeyoff) cell.note = head.note;
        }
        rows.push_back(cell);
      }
    }
  }
  const size_t length = rows.size() - first;
  if (delay > 0 && length > 0) {  // an echo: the item's rows turn round by delay, its end coming first
    // The modulo handles a delay longer than the item: 20 on 16 rows acts as 4, so rows 12..15
    // come first. A full multiple leaves the order unchanged.
    std::rotate(rows.begin() + first, rows.end() - delay % length, rows.end());
  }
  for (size_t i = first; i < rows.size(); ++i) {
    uint8_t& note = rows[i].note;
    // Key off and the own-note mark are codes rather than pitches; adding to them would make a
    // different code. A transposed phrase therefore leaves its 'x' rows alone.
    if (note == 0 || note == xmkeyoff || note == ownnote || transpose == 0) continue;
    const int value = note + transpose;
    if (value < 1 || value > 96) return p.fail("'" + item + "': the transposed note leaves the note range");
    note = static_cast<uint8_t>(value);
  }
  return true;
}

// channel=items: fills the channel's column of the pattern, repeating the list to 64 rows.
bool parseentry(parser& p, const std::string& w, xmpattern& pattern) {
  const size_t eq = w.find('=');
  if (eq == std::string::npos) return p.fail("'" + w + "': a pattern entry is channel=items");
  const std::string name = w.substr(0, eq);
  int column = -1;
  for (size_t k = 0; k < p.channels.size(); ++k)
    if (p.channels[k].name == name) column = static_cast<int>(k);
  if (column < 0) return p.fail("unknown channel '" + name + "'");
  const uint16_t width = p.out->song.channels;
  std::vector<xmcellrecord> rows;
  const std::string list = w.substr(eq + 1);
  // A lone "-" leaves rows empty and so blanks the column, which is how a pattern made with "from"
  // silences a channel it copied.
  if (list != "-") {
    size_t at = 0;
    // The <= also expands the empty item after a trailing comma or in an empty list, so that
    // expanditem refuses it.
    while (at <= list.size()) {
      size_t comma = list.find(',', at);
      if (comma == std::string::npos) comma = list.size();
      if (!expanditem(p, list.substr(at, comma - at), rows)) return false;
      at = comma + 1;
    }
    // Only lengths of 1, 2, 4, 8, 16, 32 or 64 rows pass, so the list always ends on the pattern's
    // last row. The sum of the items counts, not each item's own length.
    if (rows.empty() || scorerows % rows.size() != 0)
      return p.fail("'" + w + "' lasts " + std::to_string(rows.size()) + " rows, which does not divide 64");
  }
  const channel& ch = p.channels[column];
  // Writes each of the 64 rows, empty ones too, so an entry replaces whatever a copied pattern had
  // in this column.
  for (int r = 0; r < scorerows; ++r) {
    xmcellrecord cell = rows.empty() ? xmcellrecord{} : rows[r % rows.size()];
    // Must precede the tests below, which treat the cell as an ordinary note with a real pitch.
    if (cell.note == ownnote) cell.note = static_cast<uint8_t>(ch.ownnote);
    if (cell.note != 0 && cell.note != xmkeyoff) {
      // A tone portamento slides the sounding note: with an instrument it would restart it.
      if (cell.effect != 0x03) cell.instrument = static_cast<uint8_t>(ch.instrument + 1);
      if (ch.level < 64 && cell.instrument != 0) {  // the written volume, else the sample's full one, scaled
        // The 32 rounds to nearest: volume 50 at level 24 gives (1200 + 32) / 64 = 19, stored as
        // 0x23. A tone portamento has no instrument here and keeps its volume column as written.
        const int written = cell.volume >= 0x10 && cell.volume <= 0x50 ? cell.volume - 0x10 : ch.fullvolume;
        cell.volume = static_cast<uint8_t>(0x10 + (written * ch.level + 32) / 64);
      }
      if (ch.pan >= 0) {
        // Both must be zero, because effect 0 with a parameter is an arpeggio. With the effect
        // column taken, panning goes to the volume column in 16 steps, so 176 becomes 0xCB. If
        // that is taken as well, the note gets no panning command.
        if (cell.effect == 0 && cell.param == 0) {
          cell.effect = 0x08;
          cell.param = static_cast<uint8_t>(ch.pan);
        } else if (cell.volume == 0) {
          cell.volume = static_cast<uint8_t>(0xC0 | ch.pan >> 4);
        }
      }
    }
    xmcell(pattern, width, r, column) = cell;
  }
  return true;
}

// One handler per statement kind: each reads the statement's words (words[0] is its verb) into
// the module or the parser's tables, or fails with the line's message.

bool parsemodule(parser& p, const std::vector<std::string>& w) {
  if (w.size() != 2 || !isname(w[1])) return p.fail("module takes one name");
  p.out->song.name = w[1];
  return true;
}

// speed, tempo and restart: one number 0..255 (the whole score is checked for its range).
bool parsesongnumber(parser& p, const std::vector<std::string>& w) {
  xmmodule& song = p.out->song;
  const std::string& verb = w[0];
  int value = 0;
  if (w.size() != 2 || !readint(w[1], value) || value < 0 || value > 255)
    return p.fail(verb + " takes one number 0..255");
  (verb == "speed" ? song.speed : verb == "tempo" ? song.tempo : song.restart) = static_cast<uint16_t>(value);
  return true;
}

bool parsegain(parser& p, const std::vector<std::string>& w) {
  scoremodule& m = *p.out;
  char* end = nullptr;
  if (w.size() != 2) return p.fail("gain takes one number");
  m.gain = std::strtod(w[1].c_str(), &end);
  // Written as a negated range so that a NaN, which strtod accepts as text, fails both comparisons
  // and is refused.
  if (*end != '\0' || !(m.gain > 0.0 && m.gain <= 4.0)) return p.fail("gain is a number above 0, at most 4");
  return true;
}

bool parseinstrument(parser& p, const std::vector<std::string>& w) {
  scoremodule& m = *p.out;
  if (w.size() < 3 || !isname(w[1])) return p.fail("instrument takes a name, a kind and key=value pairs");
  if (p.instrumentindex.count(w[1])) return p.fail("instrument '" + w[1] + "' declared twice");
  if (m.instruments.size() >= 128) return p.fail("more than 128 instruments");
  // Kind and parameters are stored as text for the synthesizer to judge. The line goes with them
  // so that a later fault can still name its place in the score.
  scoreinstrument in{w[1], w[2], {}, p.line};
  for (size_t k = 3; k < w.size(); ++k) {
    const size_t eq = w[k].find('=');
    if (eq == std::string::npos || eq == 0) return p.fail("'" + w[k] + "' is no key=value");
    in.params.emplace_back(w[k].substr(0, eq), w[k].substr(eq + 1));
  }
  p.instrumentindex[w[1]] = static_cast<int>(m.instruments.size());
  m.instruments.push_back(in);
  return true;
}

bool parsechannel(parser& p, const std::vector<std::string>& w) {
  scoremodule& m = *p.out;
  // Pattern cells are laid out by channel count. A channel added later would change the width and
  // make the patterns already stored, and copies made with "from", read wrongly.
  if (!m.song.patterns.empty()) return p.fail("channels are declared before the patterns");
  if (w.size() < 3 || w.size() > 5 || !isname(w[1]))
    return p.fail("channel takes a name, an instrument, a panning and a level");
  const auto in = p.instrumentindex.find(w[2]);
  if (in == p.instrumentindex.end()) return p.fail("unknown instrument '" + w[2] + "'");
  for (const channel& c : p.channels)
    if (c.name == w[1]) return p.fail("channel '" + w[1] + "' declared twice");
  if (p.channels.size() >= scoremaxchannels) return p.fail("more than 32 channels");
  channel c{w[1], in->second, -1, 49, 64, 64};
  if (w.size() >= 4 && (!readint(w[3], c.pan) || c.pan < 0 || c.pan > 255)) return p.fail("panning is 0..255");
  if (w.size() == 5 && (!readint(w[4], c.level) || c.level < 0 || c.level > 64)) return p.fail("level is 0..64");
  // Two of the instrument's parameters matter to the notes as well: note= is what 'x' plays on
  // this channel, and vol= is what level scales when a note has no volume.
  for (const auto& [key, text] : m.instruments[in->second].params) {
    size_t at = 0;
    if (key == "note" && (c.ownnote = readnotename(text, at)) == 0) return p.fail("'" + text + "' is no note");
    if (key == "vol" && (!readint(text, c.fullvolume) || c.fullvolume < 0 || c.fullvolume > 64))
      return p.fail("vol=" + text + " is no volume 0..64");
  }
  p.channels.push_back(c);
  m.channelnames.push_back(c.name);
  return true;
}

// chords NAME SYMBOL...: a chord progression.
bool parseprogression(parser& p, const std::vector<std::string>& w) {
  if (w.size() < 3 || !isname(w[1])) return p.fail("chords takes a name and chord symbols");
  std::vector<chord> prog;
  for (size_t k = 2; k < w.size(); ++k) {
    chord c;
    if (!parsechord(p, w[k], c)) return false;
    prog.push_back(c);
  }
  // A repeated name replaces the progression. Patterns already parsed hold finished cells and keep
  // the old chords; phrases behave the same way.
  p.progressions[w[1]] = prog;
  return true;
}

bool parsephrase(parser& p, const std::vector<std::string>& w) {
  if (w.size() < 3 || !isname(w[1])) return p.fail("phrase takes a name and row tokens");
  // Brackets may touch their tokens: "[x" and "x]*2" read as "[", "x" and "x", "]*2".
  std::vector<std::string> tokens(w.begin(), w.begin() + 2);
  // "[[x" splits into three tokens, but only the first ']' of a word is split off from what
  // precedes it. Closing two groups therefore takes a space, as in "x] ]*2"; "]]" is refused by
  // parsetokens.
  for (size_t k = 2; k < w.size(); ++k) {
    std::string t = w[k];
    while (t.size() > 1 && t[0] == '[') {
      tokens.push_back("[");
      t.erase(0, 1);
    }
    const size_t close = t.find(']');
    if (close != std::string::npos && close > 0) {
      tokens.push_back(t.substr(0, close));
      t.erase(0, close);
    }
    tokens.push_back(t);
  }
  std::vector<xmcellrecord> rows;
  size_t at = 2;
  if (!parsetokens(p, tokens, at, false, rows)) return false;
  if (rows.empty()) return p.fail("phrase '" + w[1] + "' has no rows");
  p.phrases[w[1]] = rows;
  return true;
}

bool parsepattern(parser& p, const std::vector<std::string>& w) {
  scoremodule& m = *p.out;
  if (w.size() < 2 || !isname(w[1])) return p.fail("pattern takes a name and channel=items entries");
  if (p.channels.empty()) return p.fail("a pattern needs its channels declared first");
  if (p.patternindex.count(w[1])) return p.fail("pattern '" + w[1] + "' declared twice");
  // Keeps each pattern number within 0..255, which parseorder stores in a byte.
  if (m.song.patterns.size() >= 256) return p.fail("more than 256 patterns");
  // Five channels become six and four stay four. The spare column has no channel and keeps its
  // blank cells.
  m.song.channels = static_cast<uint16_t>((p.channels.size() + 1) & ~size_t(1));  // trackers want an even count
  xmpattern pattern = xmblankpattern(scorerows, m.song.channels);
  size_t at = 2;
  if (w.size() >= 4 && w[2] == "from") {
    const auto base = p.patternindex.find(w[3]);
    if (base == p.patternindex.end()) return p.fail("unknown pattern '" + w[3] + "'");
    // A full copy, which the entries then overwrite column by column. The new name is registered
    // only after them, so a pattern can build on earlier ones but not on itself.
    pattern = m.song.patterns[base->second];
    at = 4;
  }
  for (; at < w.size(); ++at)
    if (!parseentry(p, w[at], pattern)) return false;
  p.patternindex[w[1]] = static_cast<int>(m.song.patterns.size());
  m.song.patterns.push_back(pattern);
  m.patternnames.push_back(w[1]);
  return true;
}

// Appends, so several order statements join into one list in the order they stand.
bool parseorder(parser& p, const std::vector<std::string>& w) {
  std::vector<uint8_t>& orders = p.out->song.orders;
  for (size_t k = 1; k < w.size(); ++k) {
    const size_t star = w[k].find('*');
    const std::string name = w[k].substr(0, star);
    int times = 1;
    if (star != std::string::npos && (!readint(w[k].substr(star + 1), times) || times < 1 || times > 64))
      return p.fail("'" + w[k] + "': a repeat is *1..*64");
    const auto pat = p.patternindex.find(name);
    if (pat == p.patternindex.end()) return p.fail("unknown pattern '" + name + "'");
    for (int t = 0; t < times; ++t) orders.push_back(static_cast<uint8_t>(pat->second));
    if (orders.size() > 256) return p.fail("more than 256 orders");
  }
  return true;
}

// Handlers share one signature so that a new statement needs just a function and a row in the
// table below. Those serving several verbs tell them apart by words[0].
struct statementkind {
  const char* verb;
  bool (*parse)(parser& p, const std::vector<std::string>& words);
};

constexpr statementkind statementkinds[] = {
    {"speed", parsesongnumber},   {"tempo", parsesongnumber},       {"restart", parsesongnumber},
    {"gain", parsegain},          {"instrument", parseinstrument},  {"channel", parsechannel},
    {"chords", parseprogression}, {"phrase", parsephrase},          {"pattern", parsepattern},
    {"order", parseorder},
};

// Every statement but the first names its kind's handler; the first is 'module NAME'.
bool parsestatement(parser& p, const statement& s) {
  const std::string& verb = s.words[0];
  // Set before any handler runs, since fail and parseinstrument take the line from here.
  p.line = s.line;
  if (verb == "module") return parsemodule(p, s.words);
  // An empty name serves as the sign that no module statement has been read, which works because
  // isname refuses an empty name.
  if (p.out->song.name.empty()) return p.fail("a score begins with 'module NAME'");
  for (const statementkind& kind : statementkinds)
    if (verb == kind.verb) return kind.parse(p, s.words);
  return p.fail("unknown statement '" + verb + "'");
}

}  // namespace

int scorenotevalue(const std::string& name) {
  size_t at = 0;
  const int value = readnotename(name, at);
  // The name must be used up: "c4" is 49, but "c4v40" stops after two characters and gives 0.
  return at == name.size() ? value : 0;
}

// Clears out first, so nothing survives from an earlier parse. On failure out holds whatever was
// read before the fault and should not be used.
bool parsescore(const std::string& text, const std::string& where, scoremodule& out, std::string& error) {
  out = scoremodule{};
  parser p;
  p.where = where;
  p.out = &out;
  const std::vector<statement> statements = splitstatements(text);
  for (const statement& s : statements) {
    if (!parsestatement(p, s)) {
      error = p.error;
      return false;
    }
  }
  // The remaining faults belong to the score as a whole, so they are reported at its last
  // statement. The order list is tested for being empty before restart is compared with its
  // length.
  p.line = statements.empty() ? 0 : statements.back().line;
  if (out.song.name.empty()) p.fail("a score begins with 'module NAME'");
  else if (out.song.orders.empty()) p.fail("no order list");
  else if (out.song.restart >= out.song.orders.size()) p.fail("restart lies past the order list");
  else if (out.song.speed < 1 || out.song.speed > 31) p.fail("speed is 1..31");
  else if (out.song.tempo < 32) p.fail("tempo is 32..255");
  // Also clears an old message in the caller's string when the score is good.
  error = p.error;
  return error.empty();
}
