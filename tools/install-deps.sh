#!/usr/bin/env bash
# Installs, with apt-get, the Debian 12 packages the workbench needs to build, test and run.
# Only packages that are missing are installed, so a prepared machine starts at once.
set -euo pipefail

packages=(
  g++ clang cmake ninja-build pkg-config git
  qt6-base-dev libqscintilla2-qt6-dev libgl-dev qt6-translations-l10n
  libxlsxwriter-dev libfreexl-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool desktop-file-utils man-db
  # Times New Roman, Arial and Courier New widths for the charts' labels (metric-compatible faces)
  fonts-liberation2
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
