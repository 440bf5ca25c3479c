#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds the .deb, unpacks it into a scratch
# root, and checks that both hold the program, its desktop entry, its icon and the sample
# file, and that the package declares its Qt dependencies.
#   check_install.sh BUILD-DIR SCRATCH-DIR
set -euo pipefail
build=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"

expect_files() {
    local root=$1
    for file in bin/quarvel share/applications/quarvel.desktop \
                share/icons/hicolor/64x64/apps/quarvel.png share/quarvel/sample.nmea; do
        [ -f "$root/$file" ] || { echo "missing: $root/$file"; exit 1; }
    done
    [ -x "$root/bin/quarvel" ] || { echo "not executable: $root/bin/quarvel"; exit 1; }
    cmp -s "$root/share/quarvel/sample.nmea" "$(dirname "$0")/../../resources/sample.nmea" \
        || { echo "the installed sample differs from resources/sample.nmea"; exit 1; }
}

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
expect_files "$scratch/prefix"
echo "cmake --install: files in place"

(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg" >/dev/null)
deb=$(ls "$scratch"/pkg/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6serialport6; do
    case "$depends" in
        *"$library"*) ;;
        *) echo "the package does not depend on $library: $depends"; exit 1 ;;
    esac
done
dpkg-deb -f "$deb" Package Version
dpkg -x "$deb" "$scratch/root"
expect_files "$scratch/root/usr"
echo "$(basename "$deb"): files in place, Depends: $depends"
