// renderset: the show's pictures, textures and flow maps drawn again at a render size W x H, from
// the same definitions as the exact set, made once per size into the data folder and read back by
// the show a scene at a time.
//
//   if (!rendersizeok(w, h)) ...refuse...                              // video/rendersize.h
//   if (!makerenderset("build/data", 3840, 2160, stdout)) return 1;   // makes what is missing, over the pool
//   std::string dir = rendersetdir("build/data", 3840, 2160);          // build/data/render/3840x2160-v<version>z
//   const renderitem* sos4 = findrenderitem("sos4");
//   int32_t iw, ih;
//   renderitemsize(*sos4, 3840, 2160, iw, ih);                          // 3840 x 2160
//   readrenderpic(renderitempath(dir, *sos4).c_str(), dst, iw, ih);     // image/renderpic.h
//
// Framing. The picture's height is what the design shows and pixels are square. The 4:3 design
// area (H x 4/3 wide) sits centred: its left edge is at renderframingfor(w, h).left frame pixels
// (0 for a 4:3 frame, positive for wider ones). A design pixel is H/240 frame pixels wide and H/200
// high (320 x 200 seen at 4:3); 320 x 240 pictures fill the same height (a row of theirs is
// H/240 high). Design point (x, y), x in 0 .. 320 and y in 0 .. 200, sits at frame point
// (left + x * H/240, y * H/200).
//   - Backgrounds (skies, aurora, stars, marble, the masks) reach the frame's edges; frames and
//     borders (anus) follow the frame's edges.
//   - Titles, words and motifs keep their design position and size in the design area: centred
//     ones stay centred, at the same height.
//   - The colour-keyed overlays (love1..3, balle, balle4, balle3f) are W x H: the word and its bar
//     sit where the design puts them inside the design area, every other pixel is exactly 0
//     (transparent), every drawn pixel has all three channels at 1 or more. To slide one in from the
//     frame's edge, the show shifts it by the design offset scaled to the frame's width (for example
//     offset x W / 320 frame pixels, so that a slide over the design's 320 columns crosses the
//     whole frame); nothing of the picture lies outside the design area to slide in with it.
//
// Kinds and sizes (renderitemsize):
//   renderframe    W x H 32-bit pixels 0x00RRGGBB, top row first: every full-screen picture, mask
//                  and overlay, voxlh included (the design stretches that texture over the frame;
//                  here it is drawn at W x H directly).
//   rendertexture  T x T 32-bit pixels, T = rendertexturesize(H), a power of two; they tile. Object
//                  textures and the glow and lens images: the show scales texture coordinates and
//                  sprite sizes by T / 256 (and the sprites' screen size with H / 200).
//   rendermap      W x H unsigned 16-bit phases in 8.8 fixed point: the high byte is the design's
//                  byte phase, the low byte its fraction. In a T-texel texture the texel is
//                  phase x T / 65536, leaving 16 - log2(T) bits below it (6 at T = 1024).
//
// Files: datadir/render/WxH-v<version>z/<name>.nrz, each a compressed frame of a 16-byte header
// and the values (the format is in image/renderpic.h, which writes and reads it; the "z" in the
// folder's name is the format's, so that sets of an older format are never read as this one). A set folder that exists is whole: it is made
// in a temporary folder beside it and renamed into place once every file is written, so a run cut
// short leaves no set that could be taken for made. The version is a hash of the generators'
// sources: a change to any of them makes a new set, which replaces the other versions' sets of
// that size once it is in place.
//
// Limits: W and H even, H from 200 to 4320, W from 4/3 x H to 21/9 x H (rendersizeok). Making a
// set draws one item at a time over the worker pool (host/workers.h: its program sizes it) and
// holds at most one float canvas of W x H (12 bytes a pixel) besides its output; nothing is kept in
// memory after makerenderset returns.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

struct leveltable;  // forge/gen/finer.h

enum renderkind : int32_t { renderframe, rendertexture, rendermap };

struct renderitem {
  const char* name;  // "sos4": the exact set's file stem; the file is "<name>.nrz"
  renderkind kind;
  uint32_t scenes;   // bit n set: scene n shows it (jen1, shown between scenes 5 and 6, has bit 5)
};

// Every item of a render set, textures first, then frames, then the two maps. Not in the set:
// lava and caltex2, which the show reads but never shows.
std::span<const renderitem> renderitems();
// The item of that name, or nullptr.
const renderitem* findrenderitem(const char* name);

struct renderframing {
  double left;    // frame pixels left of the design area: (W - H x 4/3) / 2
  double xscale;  // frame pixels per design pixel across: H / 240
  double yscale;  // frame pixels per design pixel down: H / 200
};
renderframing renderframingfor(int32_t w, int32_t h);

// The textures' side for a render height: 256 x H / 200 rounded to the nearest power of two (in
// log2), 256 at least and 4096 at most: 256 at 200, 1024 at 1080, 2048 at 1440 and 2160, 4096 at 4320.
int32_t rendertexturesize(int32_t h);
// Width and height of an item at render size w x h (T x T for textures, w x h otherwise).
void renderitemsize(const renderitem& item, int32_t w, int32_t h, int32_t& iw, int32_t& ih);
// Bytes per value of an item's file: 4 (pixels) or 2 (maps).
int32_t renderitembytes(const renderitem& item);

// The generators' version: a short hex hash of their sources, fixed at build time.
const char* renderforgeversion();
// The format's mark at the end of a set folder's name.
constexpr const char* rendersetformat = "z";
// datadir/render/WxH-v<version>z
std::string rendersetdir(const std::string& datadir, int32_t w, int32_t h);
// setdir/<name>.nrz
std::string renderitempath(const std::string& setdir, const renderitem& item);
// setdir/bally.32d and the others (engine/showsetup.h's sets 0 .. 3): the object sets tessellated
// for the size (forge/gen/finer.h), as object files; their tracks are the exact set's.
std::string renderobjectpath(const std::string& setdir, int32_t set);
// The same set at a coarser level (bally.32d.1 ...; level 0 is renderobjectpath's, the finest), and
// its pick table (bally.32d.lod: forge/gen/finer.h's levelbytes): which level each frame draws.
std::string renderlevelpath(const std::string& setdir, int32_t set, int32_t level);
std::string renderpickpath(const std::string& setdir, int32_t set);
// A file of a set read whole: false with "<path>: <reason>" in why.
bool readlevelfile(const std::string& path, std::vector<uint8_t>& bytes, std::string& why);
// Set's level table read into bytes and table (forge/gen/finer.h's readlevelbytes): false with
// "<path>: <what is wrong>" in why.
bool readleveltable(const std::string& setdir, int32_t set, std::vector<uint8_t>& bytes, leveltable& table,
                      std::string& why);
// The level table and every level file it names: each file of the size and sum the table holds.
// False with the first problem in why. The set's object files are checked so when it is opened.
bool checkrenderlevels(const std::string& setdir, int32_t set, std::string& why);
// True when the set for w x h of this version is made (its folder exists).
bool rendersetmade(const std::string& datadir, int32_t w, int32_t h);

// Makes the set for w x h unless it is made already (then it returns at once, reading nothing). The
// first run at a size writes one progress line to progress (updated in place on a terminal;
// nullptr: silent). Uses the worker pool. False, after one line on stderr, for a size rendersizeok
// refuses or a folder or file that cannot be written; nothing half-made is left behind as a set.
// Its lines begin with program's name (the demo's, or nordlys-forge's). SIGINT, SIGTERM or SIGHUP
// while it draws stops it within a band's time: the half-made set is removed, it returns false
// (rendersetinterrupted() then says why) and the signal is raised again for the handler that was
// there before.
bool makerenderset(const std::string& datadir, int32_t w, int32_t h, std::FILE* progress,
                   const char* program = "nordlys");

// A set made a scene at a time (the web page's way; makerenderset is the same done for every
// scene at once): the items made so far are files in the set's temporary folder, named as in the
// set, and the set is moved into place once every item is there. What each scene needs is the
// items' scene bits, so any item of the table (a kind added later, such as per-size object files
// for the scenes that show them) is made with its scenes' pictures.
//
//   rendermaking m;
//   beginrendermaking(m, cache, 1920, 1080, why);       // the temporary folder
//   makerenderitems(m, 1u << 2, &progress, &stop, why);  // scene 2's items not made yet
//   makerenderlevels(m, "the 3D objects", why);       // the object sets, before any scene reads them
//   ...read them from m.folder...
//   if (rendermakingleft(m, ~0u) == 0) finishrendermaking(m, why);   // the set, whole, in place
//
// Only one thread makes items at a time (the generators share their settings); a stop between
// items (stop) or within one (drawstop) leaves every item made before it whole and made.
struct rendermaking {
  std::string datadir;
  int32_t width = 0, height = 0;
  std::string folder;  // the temporary folder; empty: none begun
  uint64_t made = 0;   // bit i: item i of renderitems() is written
  bool levelsmade = false;  // the object sets' levels and tables (makerenderlevels) are written
};
enum rendermakeresult : int32_t { rendermade, renderstopped, renderfailed };
// How a making counts its items, with 0 of total before the first and after each one: on the host
// (hostprogress, the page's bar) and, given a file, as a line there. Called directly, never
// through a pointer, since the page's build without threads waits in it (ASYNCIFY).
struct renderprogress {
  const char* what;                  // "the pictures for scene 2"
  std::FILE* out = nullptr;          // the line's file, or none
  const char* program = "nordlys";   // the line's first word
  const char* size = "";             // the line's "1920x1080"
};

// Begins the making of the set for w x h, or goes on with m when it is that set's already (its
// folder still there). The temporary folders of makers that no longer run go. False with the
// reason in why (empty when a line on stderr said it).
bool beginrendermaking(rendermaking& m, const std::string& datadir, int32_t w, int32_t h, std::string& why);
// Items of the scenes (bits as renderitem::scenes) not made yet.
int32_t rendermakingleft(const rendermaking& m, uint32_t scenes);
// Makes the items of the scenes that are not made yet, in the table's order, each drawn over the
// worker pool and written, counted on progress (null: silent). Stops before an item once *stop
// (may be null) is true or drawstop was asked (renderstopped); a file that cannot be written gives
// renderfailed with the reason in why.
rendermakeresult makerenderitems(rendermaking& m, uint32_t scenes, const renderprogress* progress,
                                 const std::atomic<bool>* stop, std::string& why);
// Writes the four object sets tessellated for the size, their levels and level tables, unless
// written already: before any scene reads its objects (start-up reads the first set), counted on the
// host's progress bar as what (null: not counted). Stops between sets on drawstop (renderstopped); a
// file that cannot be written gives renderfailed and why.
rendermakeresult makerenderlevels(rendermaking& m, const char* what, std::string& why);
// Moves the whole set into place and removes the other versions' sets of its size; m is empty
// after it. False with the reason in why when items are missing or the folder cannot be moved.
bool finishrendermaking(rendermaking& m, std::string& why);
// Removes the temporary folder and what was made in it.
void droprendermaking(rendermaking& m);

// Draws one item at render size w x h (renderitemsize values, top row first) over the worker pool.
// Frames and textures into pixels; maps into phases. The wrong kind of call, or a size
// rendersizeok refuses, draws nothing.
void drawrenderitem(const renderitem& item, int32_t w, int32_t h, uint32_t* pixels);
void drawrendermap(const renderitem& item, int32_t w, int32_t h, uint16_t* phases);

// True when the last makerenderset was stopped by a signal.
bool rendersetinterrupted();
