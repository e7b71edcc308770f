#!/usr/bin/env bash
# Runs the page's tests in headless Chromium: installs puppeteer-core (the
# versions of package-lock.json, no browser) into BUILD/web-test once, then
# runs page_test.js against the page in BUILD/web.
#   bash web/test/run.sh BUILD_DIR ORVALIS_CLI
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "$1" && pwd)"
cli="$2"
work="$build/web-test"
mkdir -p "$work"
if ! cmp -s "$here/package-lock.json" "$work/package-lock.json" || [ ! -d "$work/node_modules/puppeteer-core" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$work/"
  # Node.js trusts its own list of certificate authorities; a network that
  # reaches the registry through its own authority has it in the system's.
  extra_ca=${NODE_EXTRA_CA_CERTS:-}
  if [ -z "$extra_ca" ] && [ -r /etc/ssl/certs/ca-certificates.crt ]; then extra_ca=/etc/ssl/certs/ca-certificates.crt; fi
  (cd "$work" && NODE_EXTRA_CA_CERTS="$extra_ca" PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
NODE_PATH="$work/node_modules" node "$here/page_test.js" "$build/web" "$cli" "$root/examples" "$work"
