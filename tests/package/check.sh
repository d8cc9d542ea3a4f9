#!/usr/bin/env bash
# The Debian package as a user meets it (run as root on a Debian 12 machine, as CI does):
#  1. builds it (scripts/package.sh, reusing the build folder) and installs it with apt-get;
#  2. as an ordinary user, from an empty folder with a fresh HOME: the bench finds the installed
#     asset set, a render-mode recording makes its set in ~/.cache/nordlys and writes nothing
#     under /usr, the viewer writes a PNG;
#  3. checks the metadata: the menu entry, the AppStream file, every man page, lintian;
#  4. purges the package and checks that nothing of it is left.
# Usage: tests/package/check.sh [--data-stand-in] [BUILD_DIR]
#   --data-stand-in  give the programs --data /usr/share/nordlys instead of letting them find it
# Prints a line per check and a count at the end; status 1 when any check failed (the logs of a
# failed run are kept in the folder it names).
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
standin=0
if [ "${1:-}" = --data-stand-in ]; then standin=1; shift; fi
case ${1:-} in -h | --help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
build=${1:-$root/build}
if [ "$(id -u)" != 0 ]; then
  echo "check.sh: run as root (it installs and purges the package)" >&2
  exit 2
fi

passed=0 failed=0
check() {  # check NAME COMMAND...: runs the command, its output kept in the log
  local name=$1; shift
  if "$@" >"$work/$name.log" 2>&1; then
    echo "ok    $name"; passed=$((passed + 1))
  else
    echo "FAIL  $name (its output:)"; tail -n 30 "$work/$name.log" | sed 's/^/      /'; failed=$((failed + 1))
  fi
}

. "$root/scripts/needpackages.sh"
needpackages lintian desktop-file-utils appstream man-db || exit 1
work=$(mktemp -d /tmp/nordlys-package.XXXXXX)
chmod 755 "$work"

# 1. The package, installed.
echo "Building the package (reusing $build)"
"$root/scripts/package.sh" "$build" >"$work/package.log" 2>&1 || { tail -n 40 "$work/package.log"; exit 1; }
deb=$(find "$build/package" -maxdepth 1 -name 'nordlys_*_amd64.deb' | head -n 1)
cp "$deb" "$work/"
deb=$work/$(basename "$deb")
check install env DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb"
dpkg -L nordlys >"$work/files.txt"

# 2. As an ordinary user.
user=nordlys-check
id "$user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /bin/sh "$user"
home=$work/home
mkdir -p "$home/empty"
chown -R "$user" "$home"
data=()
[ "$standin" = 1 ] && data=(--data /usr/share/nordlys)
asuser() {
  (cd "$home/empty" && runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 \
     SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$@")
}
touch "$work/before"
check bench asuser nordlys "${data[@]}" --bench --threads 2
rendered() {
  asuser nordlys "${data[@]}" --frames out --render 640x480 --from 100 --to 100.1 || return 1
  ls "$home/empty/out"/*.png >/dev/null || { echo "no frames in out/"; return 1; }
  [ -n "$(find "$home/.cache/nordlys" -type f 2>/dev/null)" ] || { echo "nothing in ~/.cache/nordlys"; return 1; }
  local written
  written=$(find /usr -newer "$work/before" -path '*nordlys*' -not -type d 2>/dev/null)
  [ -z "$written" ] || { echo "written under /usr: $written"; return 1; }
}
check render-cache rendered
viewed() {
  local d=/usr/share/nordlys
  asuser nordlys-view "$d/yo.32d" "$d/yo.tja" --texture "$d/nogsf.bmp" --mode 4 --frame 100 --png view.png || return 1
  [ "$(head -c 8 "$home/empty/view.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || { echo "view.png is no PNG"; return 1; }
}
check view viewed

# 3. The metadata.
check desktop-entry desktop-file-validate /usr/share/applications/io.github.nordlys_demo.Nordlys.desktop
check metainfo appstreamcli validate --no-net /usr/share/metainfo/io.github.nordlys_demo.Nordlys.metainfo.xml
manpages() {
  local page out ok=0
  for page in $(grep '^/usr/share/man/.*\.gz$' "$work/files.txt"); do
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$out" ] || { echo "$page: $out"; ok=1; }
    [ -n "$(MANWIDTH=80 man -l "$page" 2>/dev/null | head -n 3)" ] || { echo "$page renders nothing"; ok=1; }
  done
  [ "$(grep -c '^/usr/share/man/.*\.gz$' "$work/files.txt")" -ge 4 ] || { echo "fewer than four man pages"; ok=1; }
  return $ok
}
check man-pages manpages
lintianclean() {
  lintian --allow-root "$deb" | tee "$work/lintian.txt"
  ! grep -q '^E:' "$work/lintian.txt"
}
check lintian lintianclean

# 4. Purged, nothing left.
check purge env DEBIAN_FRONTEND=noninteractive apt-get purge -y nordlys
leftovers() {
  local f left=0
  while read -r f; do
    [ -d "$f" ] && continue
    [ -e "$f" ] && { echo "left: $f"; left=1; }
  done <"$work/files.txt"
  for f in /usr/share/nordlys /usr/share/doc/nordlys; do [ -e "$f" ] && { echo "left: $f"; left=1; }; done
  return $left
}
check nothing-left leftovers

echo "package checks: $passed passed, $failed failed"
if [ "$failed" = 0 ]; then rm -rf "$work"; else echo "The logs are in $work"; fi
[ "$failed" = 0 ]
