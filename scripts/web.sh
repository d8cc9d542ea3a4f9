#!/usr/bin/env bash
# Builds the show as a web page into build-web/site/ (index.html, nordlys.js, nordlys.wasm and the
# asset set in data/), and with --serve serves it on this machine only.
# Usage: scripts/web.sh [--serve [PORT]]      (PORT defaults to 8070)
# Several minutes the first time (emscripten builds libxmp and the program), seconds after that.
#
# Installs what is missing (Debian's emscripten; dpkg-dev to unpack a source package), builds the
# asset set with the native forge (build/data), libxmp for WebAssembly from Debian's source package
# of the version installed natively (once, kept in build-web/libxmp), then the program with emcc.
# Everything is incremental.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
web=$root/build-web
native=${NORDLYS_NATIVE_BUILD:-$root/build}
serve=0
port=8070
while [ $# -gt 0 ]; do
  case $1 in
    --serve)
      serve=1
      if [ $# -gt 1 ] && [[ $2 =~ ^[0-9]+$ ]]; then port=$2; shift; fi
      ;;
    -h | --help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web.sh: unknown argument $1 (usage: scripts/web.sh [--serve [PORT]])" >&2; exit 1 ;;
  esac
  shift
done
if [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
  echo "web.sh: the port must be 1..65535" >&2
  exit 1
fi

# Serving, standard output carries only the address: everything else goes to standard error.
if [ "$serve" = 1 ]; then exec 3>&1 1>&2; fi

. "$root/scripts/needpackages.sh"
needpackages emscripten dpkg-dev cmake ninja-build g++ pkg-config

# emcc finds its JavaScript modules (acorn, ...) through NODE_PATH.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
mkdir -p "$web"

# The asset set, made by the native forge, and the native program, whose bench run times the
# scenes for the page's chapters.
if [ ! -f "$native/build.ninja" ]; then
  "$root/scripts/setup.sh" "$native"
fi
cmake --build "$native" --target nordlys-data nordlys

# libxmp for WebAssembly: the source of the natively installed version, through a private apt
# configuration in build-web/apt (the machine's own sources stay as they are), built once.
xmp=$web/libxmp
if [ ! -f "$xmp/lib/libxmp.a" ]; then
  version=$(dpkg-query -W -f='${source:Version}' libxmp4 2>/dev/null || true)
  apt=$web/apt
  rm -rf "$apt" "$web/libxmp-src"
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$web/libxmp-src"
  : >"$apt/sources.list"
  # The machine's deb lines again as deb-src lines, in both of apt's formats.
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n 's/^deb \(.*\)$/deb-src \1/p' "$f" >>"$apt/sources.list"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed 's/^Types:.*$/Types: deb-src/' "$f" >"$apt/sources.list.d/$(basename "$f")"
  done
  aptopts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
           -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache")
  # As root apt would hand the download to its own user, who cannot write into this folder.
  if [ "$(id -u)" = 0 ]; then aptopts+=(-o APT::Sandbox::User=root); fi
  echo "Fetching the source of libxmp ${version:-(latest)}"
  apt-get "${aptopts[@]}" update -qq
  (cd "$web/libxmp-src" && apt-get "${aptopts[@]}" source -qq "libxmp${version:+=$version}" >/dev/null)
  src=$(find "$web/libxmp-src" -mindepth 1 -maxdepth 1 -type d -name 'libxmp-*' | head -n 1)
  [ -n "$src" ] || { echo "web.sh: the source of libxmp did not unpack" >&2; exit 1; }
  echo "Building libxmp for WebAssembly"
  (cd "$src" && emconfigure ./configure --host=wasm32-unknown-emscripten --disable-shared >/dev/null &&
     emmake make -j "$(nproc)" static >/dev/null)
  mkdir -p "$xmp/lib" "$xmp/include"
  cp "$src/include/xmp.h" "$xmp/include/"
  cp "$src"/lib/libxmp.a "$xmp/lib/"
fi

# The program and the page.
if [ ! -f "$web/build/build.ninja" ] || ! grep -q '^NORDLYS_NATIVE:FILEPATH=.' "$web/build/CMakeCache.txt"; then
  emcmake cmake -S "$root" -B "$web/build" -G Ninja -DNORDLYS_XMP_ROOT="$xmp" -DNORDLYS_DATA="$native/data" \
    -DNORDLYS_SITE="$web/site" -DNORDLYS_NATIVE="$native/nordlys" >/dev/null
fi
cmake --build "$web/build"
if [ "$serve" = 0 ]; then
  echo "The page is in $web/site"
  exit 0
fi
needpackages python3
# This machine only. The address goes out once the port is bound; requests are not logged.
exec python3 - "$web/site" "$port" >&3 3>&- <<'EOF_SERVER'
import functools, http.server, sys
folder, port = sys.argv[1], int(sys.argv[2])
class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
try:
    server = http.server.ThreadingHTTPServer(('127.0.0.1', port), functools.partial(Quiet, directory=folder))
except OSError as e:
    sys.exit('web.sh: cannot serve on 127.0.0.1:%d: %s' % (port, e.strerror))
print('http://127.0.0.1:%d/' % port, flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
EOF_SERVER
