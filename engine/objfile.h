// objfile: the object file reader (.32d): objects and lights of one scene into the engine store.
//
// readobjfile(name) starts a new scene: it releases the previous scene's objects, clears numobjs,
// numlights and numtracks, then reads every "3D-OBJ" chunk into objtab and every enabled "DLIGHT"
// chunk into lighttab through addlight; "CAMERA" chunks are passed over, and an unknown tag is
// skipped 6 bytes at a time. File y and z are exchanged, coordinates times loadscale, and the
// second and third corner of every face exchanged. Run calcnormals for each object afterwards.
// Limits: 260 objects and 10 enabled lights; a file that ends inside a chunk, or whose counts
// cannot fit in the rest of the file, is refused. Every error ends the program (exit status 1).
#pragma once

void readobjfile(const char* filename);

// Appends a light at (x, y, z) in engine axes with flaresize = range / 4 (integer division).
// Refuses an eleventh light.
void addlight(float x, float y, float z, int range);
