// normals: smooth vertex normals and, for objects without file coordinates, environment-style uv.
//
// calcnormals(obj) checks every face index of objtab[obj] (an index outside 0 .. npoints - 1 ends
// the program, without switching to text mode), sums the unit face normals (x 65536) around every
// point and rescales each sum to 8257536.0 (126 x 65536). When the object has no file uv, u and v
// become 8323072.0 (127 x 65536) plus the normal's x and y. A point on no face keeps (0, 0, 0).
#pragma once

void calcnormals(int obj);
