#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmark need.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
    g++ cmake ninja-build pkgconf git ca-certificates \
    juce-modules-source libgtest-dev libbenchmark-dev libebur128-dev \
    fonts-roboto-unhinted xvfb xauth xdotool libx11-dev libpng-dev \
    qemu-user \
    libjack-jackd2-dev jackd2 jack-tools libasound2-plugins
