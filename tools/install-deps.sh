#!/usr/bin/env bash
# Installs the Debian packages the build needs. Idempotent: packages already installed are
# skipped, and apt-get runs (after one update) only when something is missing.
# Usage: tools/install-deps.sh [test|bench|fuzz]...   (default: test)
set -euo pipefail

test_pkgs=(
    build-essential cmake ninja-build pkg-config
    zlib1g-dev libpng-dev libjpeg62-turbo-dev libgif-dev libfreetype-dev
    libopenal-dev libalut-dev libogg-dev libvorbisidec-dev
    libjson-c-dev libbox2d-dev
    libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri libimgui-dev
    libcurl4-openssl-dev libffi-dev libmpg123-dev
    libgtest-dev libgmock-dev
    fonts-dejavu-core fonts-bebas-neue python3
)
bench_pkgs=(libbenchmark-dev liblua5.4-dev love)
fuzz_pkgs=(clang libclang-rt-14-dev)

groups=("$@")
if [ ${#groups[@]} -eq 0 ]; then groups=(test); fi

wanted=()
for group in "${groups[@]}"; do
    case "$group" in
    test) wanted+=("${test_pkgs[@]}") ;;
    bench) wanted+=("${test_pkgs[@]}" "${bench_pkgs[@]}") ;;
    fuzz) wanted+=("${test_pkgs[@]}" "${fuzz_pkgs[@]}") ;;
    *)
        echo "install-deps: unknown group '$group' (test, bench, fuzz)" >&2
        exit 2
        ;;
    esac
done

# One dpkg-query for all packages keeps the no-op run fast.
installed=$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${wanted[@]}" 2>/dev/null |
    awk '$2 == "installed" { print $1 }' | sed 's/:.*//' | sort -u || true)
missing=()
for pkg in $(printf '%s\n' "${wanted[@]}" | sort -u); do
    grep -qx "$pkg" <<<"$installed" || missing+=("$pkg")
done

if [ ${#missing[@]} -eq 0 ]; then exit 0; fi

echo "install-deps: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
