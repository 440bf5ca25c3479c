#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds the .deb, unpacks it into a scratch
# root, and checks both: every program in bin/ with its manual page, the desktop entry,
# the AppStream metadata (both validators without a note), the icon at every size, the
# sample replay file; and of the package, its fields, its documentation, its binaries
# stripped, hardened and without RUNPATH, and lintian's verdict (no error, no warning)
# where lintian is installed. Installed under /usr/local too (into a DESTDIR), as the
# README does. Each install's manual pages name quarvel's files where that install put
# them; lintian's overrides are in the package alone.
#   check_install.sh BUILD-DIR SCRATCH-DIR
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$2
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../../.." && pwd)
rm -rf "$scratch"
mkdir -p "$scratch"

icon_sizes=(16 22 24 32 48 64 128 256)

fail() {
    echo "$*"
    exit 1
}

# Runs a validator where it is installed, or says that it is skipped. It passes with
# nothing to say: a note of any level (a hint, an info, a pedantic remark) fails too.
validate() {
    local tool=$1
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is not installed: skipped"
        return 0
    fi
    local report status=0
    report=$(LC_ALL=C.UTF-8 "$@" 2>&1) || status=$?
    report=$(grep -v '^✔ Validation was successful\.$' <<<"$report" || true)
    [ "$status" -eq 0 ] && [ -z "$report" ] || fail "$tool on ${*: -1}: $report"
}

check_man_page() {
    local page=$1
    [ -f "$page" ] || fail "missing manual page: $page"
    gzip -t "$page" || fail "not gzip'd: $page"
    grep -q '^\.SH NOME' <<<"$(zcat "$page")" || fail "no NOME section in $page"
    if command -v man >/dev/null; then
        # The pages name the install's own paths, which no line break can split: a
        # build folder deep in the file system makes the scratch prefix longer than a
        # terminal is wide. Such a line is the prefix's length, not a fault of the page.
        local warnings width=$(( ${#page} + 80 ))
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=$width man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "man complains about $page: $warnings"
    fi
}

# The installed tree under ROOT (a prefix, or usr/ of the unpacked package).
expect_files() {
    local root=$1
    for file in bin/quarvel share/applications/quarvel.desktop share/quarvel/sample.nmea \
                share/icons/hicolor/scalable/apps/quarvel.svg \
                share/doc/quarvel/copyright share/doc/quarvel/changelog.gz; do
        [ -f "$root/$file" ] || fail "missing: $root/$file"
    done
    for program in "$root"/bin/*; do
        [ -x "$program" ] || fail "not executable: $program"
        check_man_page "$root/share/man/man1/$(basename "$program").1.gz"
    done
    for size in "${icon_sizes[@]}"; do
        local png=$root/share/icons/hicolor/${size}x${size}/apps/quarvel.png
        [ -f "$png" ] || fail "missing: $png"
        grep -q "PNG image data, $size x $size," <<<"$(file "$png")" || fail "not a $size px PNG: $(file "$png")"
    done
    local metainfo
    metainfo=$(find "$root/share/metainfo" -name '*.metainfo.xml')
    [ -n "$metainfo" ] || fail "no AppStream metadata in $root/share/metainfo"
    validate appstreamcli validate --no-net --pedantic --explain $metainfo
    validate desktop-file-validate "$root/share/applications/quarvel.desktop"
    check_languages "$root/share/applications/quarvel.desktop" $metainfo
    cmp -s "$root/share/quarvel/sample.nmea" "$source_dir/resources/sample.nmea" \
        || fail "the installed sample differs from resources/sample.nmea"
}

# The window speaks Brazilian Portuguese: the desktop entry's and the AppStream metadata's
# translations are tagged pt_BR, and each has its English default beside it, which stores
# show to everyone else.
check_languages() {
    local desktop=$1 metainfo=$2
    python3 - "$desktop" "$metainfo" <<'PYTHON' || fail "see above"
import re, sys, xml.etree.ElementTree as tree
desktop, metainfo = sys.argv[1:]
problems = []
keys = [line.split("=", 1)[0] for line in open(desktop, encoding="utf-8") if "=" in line]
for key in keys:
    match = re.fullmatch(r"([A-Za-z0-9-]+)\[(.+)\]", key)
    if match and match.group(2) != "pt_BR":
        problems.append(f"{desktop}: {key} is not tagged pt_BR")
    if match and match.group(1) not in keys:
        problems.append(f"{desktop}: {key} has no English {match.group(1)}")
lang = "{http://www.w3.org/XML/1998/namespace}lang"
for parent in tree.parse(metainfo).iter():
    for child in parent:
        if child.get(lang) is None:
            continue
        if child.get(lang) != "pt_BR":
            problems.append(f"{metainfo}: <{child.tag}> is tagged {child.get(lang)}, not pt_BR")
        if not any(c.tag == child.tag and c.get(lang) is None for c in parent):
            problems.append(f"{metainfo}: <{child.tag} xml:lang=\"pt_BR\"> has no English default")
for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
PYTHON
}

# The manual pages of an install made with PREFIX, its files now under ROOT (empty, a
# DESTDIR or the unpacked package): every path they name of quarvel's own files is under
# PREFIX and there under ROOT, and each page names at least one. Read as the reader sees
# the page, roff's escapes (\-) undone.
check_named_paths() {
    local prefix=$1 root=$2
    for page in "$root$prefix"/share/man/man1/*.1.gz; do
        local shown named=0
        shown=$(LC_ALL=C.UTF-8 MANWIDTH=1000 man -E UTF-8 -l "$page" 2>/dev/null)
        while read -r path; do
            path=${path%.}
            case "$path" in
            "$prefix"/*) ;;
            *) fail "$(basename "$page") names $path, outside the install's prefix $prefix" ;;
            esac
            [ -e "$root$path" ] || fail "$(basename "$page") names $path, which this install did not put there"
            named=$((named + 1))
        done < <(grep -oE '/[^[:space:],;()“”"]*quarvel[^[:space:],;()“”"]*' <<<"$shown" || true)
        [ "$named" -gt 0 ] || fail "$(basename "$page") names none of the installed files"
    done
}

# lintian's overrides belong to the package: a plain install has none.
expect_no_lintian_files() {
    local tree=$1
    [ ! -e "$tree/share/lintian" ] || fail "a plain install put lintian's files in $tree/share/lintian"
}

# No RUNPATH, stripped, and hardened for the build types that get it. Fortification is not
# checked: it shows in a binary only where a call's buffer size is known when compiling.
check_binary() {
    local program=$1
    local dynamic
    dynamic=$(readelf -d "$program")
    if grep -qE 'R(UN)?PATH' <<<"$dynamic"; then
        fail "$program has a RUNPATH: $(grep -E 'R(UN)?PATH' <<<"$dynamic")"
    fi
    ! grep -qE '\.symtab|\.debug_' <<<"$(readelf -S "$program")" || fail "$program is not stripped"
    [ "$hardened" = yes ] || { echo "$(basename "$program"): $hardened, hardening not checked"; return 0; }
    grep -q 'Type: *DYN' <<<"$(readelf -h "$program")" || fail "$program is not position-independent"
    grep -q GNU_RELRO <<<"$(readelf -l "$program")" || fail "$program has no relro segment"
    grep -qE 'BIND_NOW|Flags:.* NOW' <<<"$dynamic" || fail "$program is not linked with -z now"
    grep -q __stack_chk_fail <<<"$(readelf --dyn-syms --wide "$program")" || fail "$program has no stack protector"
}

# The build types that ship are hardened; the sanitizer and fuzzing builds are not.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
hardened=yes
case "$(cache_value CMAKE_BUILD_TYPE)" in
Release | RelWithDebInfo) ;;
*) hardened="a $(cache_value CMAKE_BUILD_TYPE) build" ;;
esac
for option in QUARVEL_SANITIZE QUARVEL_FUZZ; do
    case "$(cache_value $option)" in
    ON | on | TRUE | true | YES | yes | 1) hardened="a $option build" ;;
    esac
done

python3 "$here/check_sample.py" "$source_dir/resources/sample.nmea" || fail "resources/sample.nmea: see above"

# One install at a time: each writes its manual pages into the build tree first.
(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg" >/dev/null)
deb=$(ls "$scratch"/pkg/*.deb)

# lintian reads the package alone and takes the longest: it runs while the installs are
# made and checked, and its verdict is read at the end.
lintian_report=$scratch/lintian.txt
lintian=
if command -v lintian >/dev/null; then
    lintian --display-info --fail-on error,warning "$deb" >"$lintian_report" 2>&1 &
    lintian=$!
    trap 'kill "$lintian" 2>/dev/null || true' EXIT
fi

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
expect_files "$scratch/prefix"
check_named_paths "$scratch/prefix" ""
expect_no_lintian_files "$scratch/prefix"
echo "cmake --install --prefix $scratch/prefix: files in place, named where they are"

DESTDIR="$scratch/destdir" cmake --install "$build" --prefix /usr/local >/dev/null
check_named_paths /usr/local "$scratch/destdir"
expect_no_lintian_files "$scratch/destdir/usr/local"
echo "cmake --install --prefix /usr/local: files named where they are"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6serialport6; do
    case "$depends" in
        *"$library"*) ;;
        *) fail "the package does not depend on $library: $depends" ;;
    esac
done
recommends=$(dpkg-deb -f "$deb" Recommends)
for package in fonts-liberation2 qt6-translations-l10n; do
    grep -qw "$package" <<<"$recommends" || fail "the package does not recommend $package: $recommends"
done
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 2 ] || fail "no extended description"
version=$(dpkg-deb -f "$deb" Version)
dpkg-deb -f "$deb" Package Version Maintainer
dpkg -x "$deb" "$scratch/root"
expect_files "$scratch/root/usr"
check_named_paths /usr "$scratch/root"
[ -f "$scratch/root/usr/share/lintian/overrides/quarvel" ] || fail "the package has no lintian overrides"
for program in "$scratch"/root/usr/bin/*; do
    check_binary "$program"
done
[ "$(head -n 1 "$scratch/root/usr/share/doc/quarvel/copyright")" \
    = 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ] \
    || fail "the copyright file is not in the machine-readable format"
[[ "$(zcat "$scratch/root/usr/share/doc/quarvel/changelog.gz")" == "quarvel ($version) "* ]] \
    || fail "the changelog's latest entry is not version $version"

if [ -n "$lintian" ]; then
    status=0
    wait "$lintian" || status=$?
    trap - EXIT
    report=$(grep -v '^running with root privileges' "$lintian_report" || true)
    [ "$status" -eq 0 ] || fail "lintian: $report"
    # lintian's hardening findings are only informational; they are failures here.
    [ "$hardened" != yes ] || ! grep -q 'hardening-' <<<"$report" || fail "lintian: $report"
    echo "lintian: no error, no warning"
    [ -z "$report" ] || echo "lintian's notes:"$'\n'"$report"
else
    echo "lintian is not installed: skipped"
fi
echo "$(basename "$deb"): files in place, Depends: $depends"
