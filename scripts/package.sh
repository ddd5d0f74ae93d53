#!/usr/bin/env bash
# Builds the Debian package in build-package/ and tries it out without
# installing it: unpacks it into a scratch root, runs the installed programs'
# --version and --help, starts the window briefly on an off-screen display,
# validates the installed desktop entry, manual pages and AppStream metadata,
# and runs lintian on the package: any error or warning fails.
#   bash scripts/package.sh        # leaves build-package/vexlume_<version>_<arch>.deb
#   JOBS=N                          parallel build jobs (default: every core)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The package's own checkers: needed here only, not by the build or the tests.
checkers=()
for p in lintian appstream; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || checkers+=("$p")
done
if [ ${#checkers[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${checkers[@]}" >/dev/null
fi

dir=build-package
rm -f "$dir"/vexlume_*.deb
# Debian's hardening flags (fortified functions, full RELRO), as its own
# packages are built.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DVEXLUME_TESTS=OFF -DVEXLUME_BENCH=OFF -DVEXLUME_FUZZ=OFF >/dev/null
cmake --build "$dir" -j "${JOBS:-$(nproc)}"
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/vexlume_*.deb)
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends

root=$(mktemp -d "${TMPDIR:-/tmp}/vexlume-root.XXXXXX")
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

fail() { echo "package check failed: $*" >&2; exit 1; }
for f in usr/bin/vexlume usr/bin/vexlume-replay usr/share/applications/vexlume.desktop \
         usr/share/icons/hicolor/scalable/apps/vexlume.svg usr/share/man/man1/vexlume.1.gz \
         usr/share/man/man1/vexlume-replay.1.gz usr/share/doc/vexlume/copyright \
         usr/share/doc/vexlume/changelog.Debian.gz usr/share/doc/vexlume/docs/protocol.md \
         usr/share/metainfo/org.vexlume.vexlume.metainfo.xml; do
    [ -e "$root/$f" ] || fail "$f is missing"
done
for size in 16 32 48 128 256; do
    png="$root/usr/share/icons/hicolor/${size}x${size}/apps/vexlume.png"
    [ -e "$png" ] || fail "the ${size}x${size} icon is missing"
    file "$png" | grep -q "$size x $size" || fail "the ${size}x${size} icon has another size"
done
# Every relative link of the installed README (pictures, the reference) is there.
readme_dir="$root/usr/share/doc/vexlume"
while IFS= read -r link; do
    [ -e "$readme_dir/$link" ] || fail "the installed README links $link, which is not installed"
done < <(grep -oE '\]\([^)#:]+\)' "$readme_dir/README.md" | sed -E 's/^\]\((.*)\)$/\1/')
# What shlibdeps found: the programs need Qt and the C++ library.
dpkg-deb --field "$deb" Depends | grep -q libqt6widgets6 || fail "Depends lacks libqt6widgets6"

# The programs use only system libraries; the path is there for a build
# whose libraries live beside it.
export LD_LIBRARY_PATH="$root/usr/lib:$root/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
"$root/usr/bin/vexlume" --version | grep -q "^vexlume [0-9]" || fail "vexlume --version"
"$root/usr/bin/vexlume" --help | grep -q "^usage: vexlume" || fail "vexlume --help"
"$root/usr/bin/vexlume-replay" --help 2>&1 | grep -q "^usage: vexlume-replay" || fail "vexlume-replay --help"
"$root/usr/bin/vexlume-replay" --version | grep -q "^vexlume-replay [0-9]" || fail "vexlume-replay --version"
printf 'hello\r\n\020LINE 0,0,10,10\r\n' | "$root/usr/bin/vexlume-replay" - | grep -q "PASS: <DLE>LINE" \
    || fail "vexlume-replay does not replay"
# The window starts and keeps running until it is told to stop.
status=0
QT_QPA_PLATFORM=offscreen timeout 3 "$root/usr/bin/vexlume" >"$root/start.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || { cat "$root/start.log"; fail "vexlume ended with $status instead of running"; }

desktop-file-validate "$root/usr/share/applications/vexlume.desktop" || fail "desktop entry"
bash tests/packaging/lint.sh man "$root/usr/share/man/man1/vexlume.1.gz" || fail "manual page"
bash tests/packaging/lint.sh man "$root/usr/share/man/man1/vexlume-replay.1.gz" || fail "vexlume-replay's manual page"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.vexlume.vexlume.metainfo.xml" || fail "AppStream metadata"
# Errors and warnings fail; the informational tags are shown for the record.
lintian_out=$(lintian --display-info "$deb" 2>&1) || true
[ -z "$lintian_out" ] || echo "$lintian_out"
if grep -qE '^[EW]: ' <<<"$lintian_out"; then fail "lintian found errors or warnings"; fi
echo "package check passed"
