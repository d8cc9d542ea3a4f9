// scenes: the geometry, lights and camera paths of the four object sets, in file units (up = z).
#include <cmath>
#include <string>

#include "forge/gen/fmath.h"
#include "forge/gen/noise.h"
#include "forge/gen/objsets.h"
#include "forge/gen/tracks.h"

namespace {

constexpr float twopi = 6.28318530717958647692f;

std::string numbered(const char* stem, int i) { return stem + std::to_string(i); }

vec3 oncircle(float radius, float angle, float z) { return {radius * dcos(angle), radius * dsin(angle), z}; }

// A (p, q) torus knot around the z axis: p turns around the axis while q through the hole.
vec3 torusknot(float t, int p, int q, float big, float small, float height) {
  float a = t * twopi;
  float r = big + small * dcos(static_cast<float>(q) * a);
  return {r * dcos(static_cast<float>(p) * a), r * dsin(static_cast<float>(p) * a),
          height * dsin(static_cast<float>(q) * a)};
}

}  // namespace

sceneset makebally() {
  // A chrome core inside a tilted halo, three glass balls around it, a ring of beads on a thin orbit.
  sceneset s;
  s.objects.push_back(spheremesh("core", {0, 0, 0}, {105, 105, 105}, 32, 20, 0.0f));
  const float glassz[3] = {40, -30, 10};
  for (int i = 0; i < 3; ++i) {
    float a = twopi * (0.25f + static_cast<float>(i) / 3.0f);
    s.objects.push_back(spheremesh(numbered("glass", i), oncircle(240, a, glassz[i]), {62, 62, 62}, 24, 16, 2.0f));
  }
  frame3 orbit = frameabout({0.15f, -0.1f, 1.0f});
  for (int i = 0; i < 14; ++i) {
    float a = twopi * static_cast<float>(i) / 14.0f;
    vec3 c = rotatepoint(oncircle(420, a, 0), orbit);
    float r = i % 2 ? 26.0f : 34.0f;
    s.objects.push_back(spheremesh(numbered("bead", i), c, {r, r, r}, 14, 10, i % 2 ? 1.0f : 0.0f));
  }
  s.objects.push_back(torusmesh("halo", {0, 0, 0}, frameabout({0.3f, 0.2f, 1.0f}), 165, 10, 64, 8, 6.0f));
  s.objects.push_back(torusmesh("orbit", {0, 0, 0}, orbit, 420, 5, 96, 6, 8.0f));
  for (int i = 0; i < 3; ++i) s.lights.push_back(oncircle(255, twopi * (0.25f + (static_cast<float>(i) + 0.5f) / 3.0f), 75));
  s.lights.push_back(oncircle(580, 0.3f, -40));
  s.lights.push_back(oncircle(580, 3.4f, 60));
  // From far and high, round the ring, a dive between the glass balls and the beads, and out.
  const vec3 cam[] = {{860, -240, 300}, {620, 380, 230},   {150, 640, 180},   {-470, 470, 140}, {-340, 40, 130},
                      {-60, -330, 120}, {330, -120, 140},  {520, 330, 200},   {-70, 680, 250},  {-640, 260, 210},
                      {-590, -440, 180}, {50, -700, 220}};
  const vec3 target[] = {{0, 0, 0},     {0, 0, 20},   {-40, 0, 0},  {0, 60, -10}, {-120, -120, 0}, {60, -40, 0},
                         {140, 140, 0}, {0, 0, 0},    {0, 0, 30},   {0, 0, 0},    {40, 0, -20},    {0, 0, 0}};
  s.track = splinetrack(cam, target, 1700, false, 6.0f, 3);
  return s;
}

sceneset makeyo() {
  // A soft trefoil knot, three rings round it and drops of colour on a wide shell.
  sceneset s;
  s.objects.push_back(tubemesh("knot", [](float t) { return torusknot(t, 2, 3, 150, 62, 70); }, 26, 200, 12, 8.0f, 1.0f));
  const vec3 axes[3] = {{0.2f, 0.1f, 1.0f}, {1.0f, 0.3f, 0.4f}, {-0.3f, 1.0f, 0.5f}};
  for (int i = 0; i < 3; ++i)
    s.objects.push_back(torusmesh(numbered("ring", i), {0, 0, 0}, frameabout(axes[i]), 300.0f + 34.0f * i, 9, 72, 8, 6.0f));
  forgerandom rng = makerandom(5);
  for (int i = 0; i < 16; ++i) {
    // Spread on a shell by the golden angle, so no two drops crowd; distance and size vary.
    float z = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / 16.0f;
    float a = static_cast<float>(i) * 2.3999632f;
    float rr = std::sqrt(1.0f - z * z);
    float radius = nextrange(rng, 460.0f, 600.0f);
    float size = nextrange(rng, 14.0f, 26.0f);
    s.objects.push_back(spheremesh(numbered("drop", i), {radius * rr * dcos(a), radius * rr * dsin(a), radius * z * 0.6f},
                                   {size, size, size}, 10, 7, 1.0f));
  }
  s.lights.push_back({0, 0, 0});
  s.lights.push_back(oncircle(400, 1.0f, 120));
  s.lights.push_back(oncircle(400, 4.0f, -100));
  const vec3 cam[] = {{820, -300, 200}, {560, 560, 60},   {-140, 700, -120}, {-620, 300, 40}, {-560, -380, 240},
                      {-40, -640, 120}, {520, -320, -60}, {640, 260, 180},   {120, 660, 300}};
  const vec3 target[] = {{0, 0, 0}, {0, 0, 20}, {0, 40, 0}, {-40, 0, 0}, {0, 0, 0},
                         {0, -40, 0}, {40, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  s.track = splinetrack(cam, target, 1300, false, 10.0f, 2);
  return s;
}

sceneset makestr() {
  // A glass lattice of 4 x 4 x 3 nodes and the struts between neighbours, turned off the axes,
  // circled by a wide trefoil knot; the camera flies through it along two rows of cells.
  sceneset s;
  const frame3 turn = frameabout({0.25f, -0.2f, 1.0f});
  const float grid[4] = {-240, -80, 80, 240}, levels[3] = {-160, 0, 160};
  auto node = [&](int i, int j, int k) { return vec3{grid[i], grid[j], levels[k]}; };
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) s.objects.push_back(spheremesh("node", node(i, j, k), {14, 14, 14}, 8, 6, 1.0f));
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) {
        if (i < 3) s.objects.push_back(capsulemesh("strut", node(i, j, k), 5, node(i + 1, j, k), 5, 6, 1, 1.0f));
        if (j < 3) s.objects.push_back(capsulemesh("strut", node(i, j, k), 5, node(i, j + 1, k), 5, 6, 1, 1.0f));
        if (k < 2) s.objects.push_back(capsulemesh("strut", node(i, j, k), 5, node(i, j, k + 1), 5, 6, 1, 1.0f));
      }
  s.objects.push_back(tubemesh("crown", [](float t) { return torusknot(t, 2, 3, 500, 60, 90); }, 22, 180, 10, 10.0f, 1.0f));
  // The camera passes the crown close by: in the render sets it comes in pieces along its length,
  // so that only those near the camera are fine.
  s.objects.back().pieces = 24;
  for (mesh& m : s.objects) rotatemesh(m, turn);
  // Lights in cell centres off the camera's rows, so their flares show between the struts.
  const vec3 lights[] = {{-160, 160, 80}, {160, 160, -80}, {0, 0, 80}, {-160, -160, -80}, {0, 160, -80}, {160, -160, 80}};
  for (vec3 l : lights) s.lights.push_back(rotatepoint(l, turn));
  // In along the row y = -160 at level 80, left along x, up the row x = -160, out; round the
  // outside and back in along x = 160 at level -80, out and up for a last look.
  const vec3 cam[] = {{900, -700, 320},  {460, -170, 90},  {160, -160, 80},  {0, -160, 80},    {-150, -140, 80},
                      {-160, 0, 80},     {-170, 160, 80},  {-200, 480, 40},  {200, 720, -60},  {460, 460, -80},
                      {170, 170, -80},   {160, 0, -80},    {160, -160, -80}, {140, -500, -40}, {600, -620, 160},
                      {820, 100, 340}};
  const vec3 target[] = {{0, 0, 0},       {160, -160, 80},  {0, -160, 80},    {-160, -160, 80}, {-160, 0, 80},
                         {-160, 160, 80}, {-180, 400, 70},  {0, 400, 0},      {200, 200, -60},  {160, 160, -80},
                         {160, 0, -80},   {160, -160, -80}, {160, -400, -80}, {40, -160, -60},  {0, 0, 0},
                         {0, 0, 0}};
  vec3 camturned[16], targetturned[16];
  for (int i = 0; i < 16; ++i) {
    camturned[i] = rotatepoint(cam[i], turn);
    targetturned[i] = rotatepoint(target[i], turn);
  }
  s.track = splinetrack(camturned, targetturned, 1800, false, 12.0f, 2);
  return s;
}

sceneset makeyoman() {
  // A dancer built of smooth parts on a round stage, a ring of moons around it.
  sceneset s;
  auto part = [&](mesh m) { s.objects.push_back(std::move(m)); };
  part(spheremesh("torso", {0, 0, 136}, {25, 16, 38}, 24, 16, 2.0f));
  part(spheremesh("head", {0, -3, 206}, {14, 15, 18}, 20, 14, 1.0f));
  part(spheremesh("pelvis", {0, 0, 98}, {22, 15, 15}, 20, 12, 1.0f));
  const vec3 lshoulder{-29, 0, 162}, lelbow{-66, -12, 194}, lwrist{-84, -22, 232};
  const vec3 rshoulder{29, 0, 162}, relbow{72, 6, 170}, rwrist{96, -10, 204};
  part(capsulemesh("arm", lshoulder, 9, lelbow, 8, 14, 4, 1.0f));
  part(capsulemesh("forearm", lelbow, 8, lwrist, 6, 14, 4, 1.0f));
  part(spheremesh("hand", {-88, -24, 243}, {7, 6, 10}, 12, 8, 1.0f));
  part(capsulemesh("arm", rshoulder, 9, relbow, 8, 14, 4, 1.0f));
  part(capsulemesh("forearm", relbow, 8, rwrist, 6, 14, 4, 1.0f));
  part(spheremesh("hand", {101, -13, 214}, {7, 6, 10}, 12, 8, 1.0f));
  const vec3 lhip{-13, 0, 94}, lknee{-20, -4, 50}, lankle{-22, 0, 10};
  const vec3 rhip{13, 0, 94}, rknee{44, -30, 74}, rankle{40, -22, 30};
  part(capsulemesh("thigh", lhip, 13, lknee, 10, 14, 4, 1.0f));
  part(capsulemesh("shin", lknee, 10, lankle, 7, 14, 4, 1.0f));
  part(spheremesh("foot", {-22, -9, 5}, {9, 18, 6}, 14, 8, 1.0f));
  part(capsulemesh("thigh", rhip, 13, rknee, 10, 14, 4, 1.0f));
  part(capsulemesh("shin", rknee, 10, rankle, 7, 14, 4, 1.0f));
  part(spheremesh("foot", {42, -30, 24}, {9, 18, 6}, 14, 8, 1.0f));
  part(capsulemesh("neck", {0, 0, 168}, 8, {0, -2, 190}, 7, 12, 3, 1.0f));
  part(spheremesh("stage", {0, 0, -8}, {120, 120, 8}, 40, 10, 3.0f));
  part(torusmesh("stagering", {0, 0, -8}, frameabout({0, 0, 1}), 134, 6, 96, 8, 8.0f));
  frame3 tilt = frameabout({0.2f, 0.35f, 1.0f});
  for (int i = 0; i < 12; ++i) {
    vec3 c = rotatepoint(oncircle(175, twopi * static_cast<float>(i) / 12.0f, 0), tilt) + vec3{0, 0, 120};
    part(spheremesh(numbered("moon", i), c, {10, 10, 10}, 12, 8, 1.0f));
  }
  s.lights.push_back({0, -110, 270});
  s.lights.push_back({-190, 70, 150});
  s.lights.push_back({180, 90, 50});
  // A closed orbit: low in front, high behind, in close past the raised arm.
  const vec3 cam[] = {{0, -280, 90},  {200, -200, 150}, {280, 20, 210}, {170, 210, 170},
                      {-50, 280, 110}, {-250, 140, 70}, {-230, -100, 140}, {-110, -240, 200}};
  const vec3 target[] = {{0, 0, 120}, {10, 0, 130}, {0, 0, 140}, {0, 0, 120},
                         {0, 0, 110}, {-10, 0, 130}, {-30, 0, 160}, {0, 0, 130}};
  s.track = splinetrack(cam, target, 1092, true, 5.0f, 2);
  return s;
}
