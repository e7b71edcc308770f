#!/usr/bin/env bash
# Builds the page into build/web/: the module (Emscripten, through emcmake,
# into build/web-wasm) beside the page's own files. Open build/web/index.html
# in a browser, from the file system or any static host.
#   bash web/build.sh [BUILD_DIR]      another build folder than build/
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"
for tool in emcmake emcc; do
  command -v "$tool" >/dev/null || { echo "web/build.sh: $tool is missing (Debian: apt-get install emscripten)" >&2; exit 1; }
done
# Emscripten keeps its compiled system libraries in a cache; Debian's lies
# under /usr/share, which only root may write: another one is used then.
if [ -z "${EM_CACHE:-}" ] && [ ! -w /usr/share/emscripten/cache ]; then
  export EM_CACHE="$build/web-emcache"
fi
# Emscripten's tools load Debian's acorn from /usr/share/nodejs, where a
# Node.js from elsewhere (NodeSource's) does not look by itself.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
emcmake cmake -S "$root/web" -B "$build/web-wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/web-wasm"
out="$build/web"
mkdir -p "$out"
cp "$build/web-wasm/orvalis.js" "$out/"
cp "$root/web/index.html" "$root/web/page.css" "$root/web/page.js" "$root/web/charts.js" "$out/"
# The bundled example sites, as one script: a page opened from the file
# system may read no file beside it.
python3 "$root/web/bundle_examples.py" "$root/examples" > "$out/examples.js"
echo "web/build.sh: $out/index.html ($(du -cb "$out"/*.js "$out"/*.html "$out"/*.css | tail -1 | cut -f1) bytes)"
