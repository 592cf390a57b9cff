#!/usr/bin/env bash
# Installs what the build and the tests need, only what is missing: Debian packages, and web-ifc
# (npm) for the IFC checks from its committed lockfile.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
pkgs=(cmake ninja-build g++ make pkg-config libxxhash-dev zlib1g-dev libzip-dev libxml2-dev uuid-dev
      nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev libxml2-utils zip unzip locales time
      libocct-data-exchange-dev libocct-modeling-algorithms-dev libocct-ocaf-dev
      libocct-visualization-dev libocct-foundation-dev libocct-modeling-data-dev libtbb-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node may come from another packaging than Debian's: only the commands matter.
command -v node >/dev/null && command -v npm >/dev/null || missing+=(nodejs npm)
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages; run as root:" >&2
    echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# A locale with a decimal comma, for the test that numbers are written whatever the process
# locale says.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing the de_DE.UTF-8 locale; run as root:" >&2
    echo "  localedef -i de_DE -f UTF-8 de_DE.UTF-8" >&2
    exit 1
  fi
  echo "generating the de_DE.UTF-8 locale" >&2
  localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi

# web-ifc: npm ci checks every package against the lockfile's integrity hash; no install
# scripts run. Skipped when the installed versions already match the lockfile.
ifc="$root/tests/checks/ifc"
if ! node -e '
  const dir = process.argv[1];
  const lock = require(dir + "/package-lock.json");
  for (const [path, pkg] of Object.entries(lock.packages))
    if (path && require(dir + "/" + path + "/package.json").version !== pkg.version) process.exit(1);
' "$ifc" 2>/dev/null; then
  echo "installing web-ifc into tests/checks/ifc" >&2
  npm ci --prefix "$ifc" --ignore-scripts --no-audit --no-fund --loglevel=error >&2
fi
