#!/usr/bin/env bash
# Builds the show as a web page into build-web/site/ (index.html, the program twice: nordlys.js
# and nordlys.wasm without threads, nordlys-mt.js and nordlys-mt.wasm with them, the asset set in
# data/ and the fonts in fonts/), and with --serve serves it on this machine only, with the two
# headers that make the page cross-origin isolated (so that it may use the threaded build).
# Usage: scripts/web.sh [--serve [PORT]]      (PORT defaults to 8070)
# Several minutes the first time (emscripten builds the libraries and the program), seconds after.
#
# Installs what is missing (Debian's emscripten; dpkg-dev to unpack a source package), builds the
# asset set with the native forge (build/data), libxmp, FreeType and zstd for WebAssembly from
# Debian's source packages of the versions installed natively (once, kept in build-web/libs), then
# the program with emcc.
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
    -h | --help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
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

# The libraries for WebAssembly (libxmp, FreeType, zstd): the source of each natively installed
# version, through a private apt configuration in build-web/apt (the machine's own sources stay
# as they are), unpacked once into build-web/src and built twice into build-web/libs: st/ for the
# build without threads, mt/ (compiled with -pthread, as a threaded link requires) for the other.
apt=$web/apt
aptopts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
         -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache")
# As root apt would hand the download to its own user, who cannot write into this folder.
if [ "$(id -u)" = 0 ]; then aptopts+=(-o APT::Sandbox::User=root); fi
aptready=0
# fetchsource BINARY: the folder of the unpacked source of the installed binary package BINARY.
fetchsource() {
  local binary=$1 name version dir
  name=$(dpkg-query -W -f='${source:Package}' "$binary" 2>/dev/null || true)
  version=$(dpkg-query -W -f='${source:Version}' "$binary" 2>/dev/null || true)
  [ -n "$name" ] || { echo "web.sh: $binary is not installed" >&2; exit 1; }
  dir=$web/src/$name
  if [ -z "$(find "$dir" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | head -n 1)" ]; then
    if [ "$aptready" = 0 ]; then
      rm -rf "$apt"
      mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
      : >"$apt/sources.list"
      # The machine's deb lines again as deb-src lines, in both of apt's formats.
      for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] && sed -n 's/^deb \(.*\)$/deb-src \1/p' "$f" >>"$apt/sources.list"
      done
      for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && sed 's/^Types:.*$/Types: deb-src/' "$f" >"$apt/sources.list.d/$(basename "$f")"
      done
      apt-get "${aptopts[@]}" update -qq
      aptready=1
    fi
    echo "Fetching the source of $name $version" >&2
    rm -rf "$dir"
    mkdir -p "$dir"
    (cd "$dir" && apt-get "${aptopts[@]}" source -qq "$name=$version" >/dev/null)
  fi
  dir=$(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [ -n "$dir" ] || { echo "web.sh: the source of $name did not unpack" >&2; exit 1; }
  echo "$dir"
}

for variant in st mt; do
  libs=$web/libs/$variant
  flags="-O2"
  if [ "$variant" = mt ]; then flags="$flags -pthread"; fi
  mkdir -p "$libs/lib" "$libs/include"
  if [ ! -f "$libs/lib/libxmp.a" ]; then
    src=$(fetchsource libxmp4)
    echo "Building libxmp for WebAssembly ($variant)"
    work=$web/work/libxmp-$variant
    rm -rf "$work" && mkdir -p "$web/work" && cp -r "$src" "$work"
    (cd "$work" && CFLAGS="$flags" emconfigure ./configure --host=wasm32-unknown-emscripten --disable-shared >/dev/null &&
       emmake make -j "$(nproc)" static >/dev/null)
    cp "$work/include/xmp.h" "$libs/include/"
    cp "$work/lib/libxmp.a" "$libs/lib/"
  fi
  # FreeType's rasterizer draws curves by forward differences on x86-64 and by halving them
  # elsewhere, which gives other coverages: -msse2 (on WebAssembly's SIMD) takes the x86-64 road,
  # so the glyphs are the native ones byte for byte. Built again when these flags change.
  ftflags="$flags -msimd128 -msse2"
  if [ ! -f "$libs/lib/libfreetype.a" ] || [ "$(cat "$libs/freetype.flags" 2>/dev/null)" != "$ftflags" ]; then
    src=$(fetchsource libfreetype6)
    echo "Building FreeType for WebAssembly ($variant)"
    work=$web/work/freetype-$variant
    rm -rf "$work"
    # Outlines only: the fonts are TrueType; no zlib, bzip2, PNG, HarfBuzz or Brotli.
    emcmake cmake -S "$src" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS="$ftflags" \
      -DCMAKE_INSTALL_PREFIX="$libs" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
      -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DBUILD_SHARED_LIBS=OFF >/dev/null
    cmake --build "$work" --target install >/dev/null
    echo "$ftflags" >"$libs/freetype.flags"
  fi
  if [ ! -f "$libs/lib/libzstd.a" ]; then
    src=$(fetchsource libzstd1)
    echo "Building zstd for WebAssembly ($variant)"
    work=$web/work/zstd-$variant
    rm -rf "$work"
    emcmake cmake -S "$src/build/cmake" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS="$flags" \
      -DCMAKE_INSTALL_PREFIX="$libs" -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_TESTS=OFF \
      -DZSTD_MULTITHREAD_SUPPORT=OFF -DZSTD_LEGACY_SUPPORT=OFF >/dev/null
    cmake --build "$work" --target install >/dev/null
  fi
done

# The program and the page.
if [ ! -f "$web/build/build.ninja" ] || ! grep -q '^NORDLYS_NATIVE:FILEPATH=.' "$web/build/CMakeCache.txt" \
    || ! grep -q '^NORDLYS_WEBLIBS:PATH=.' "$web/build/CMakeCache.txt"; then
  emcmake cmake -S "$root" -B "$web/build" -G Ninja -DNORDLYS_WEBLIBS="$web/libs" -DNORDLYS_DATA="$native/data" \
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

    # Cross-origin isolated: the page may share memory with its workers (the threaded build).
    def end_headers(self):
        self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
        self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
        super().end_headers()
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
