#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
set -euo pipefail
pkgs=(cmake ninja-build g++ make pkg-config libxxhash-dev zlib1g-dev libzip-dev libxml2-dev uuid-dev
      nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev libxml2-utils zip unzip locales
      libocct-data-exchange-dev libocct-modeling-algorithms-dev libocct-ocaf-dev
      libocct-visualization-dev libocct-foundation-dev libocct-modeling-data-dev libtbb-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages; run as root:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
