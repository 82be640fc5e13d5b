#!/usr/bin/env bash
# package_check.sh BUILD_DIR VERSION: makes the packages of BUILD_DIR with CPack, checks them
# (lintian with no errors, the desktop entry, the AppStream metadata, the files they hold and
# must not hold), unpacks them and runs the installed programs from the unpacked tree, then
# installs them into a clean root with dpkg and removes them again. Exit 77 (skipped) when a
# tool is missing.
set -euo pipefail
build="$1"
version="$2"
for tool in cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli fakeroot; do
  command -v "$tool" >/dev/null || { echo "package: $tool is missing (scripts/install-deps)"; exit 77; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "package: FAILED: $*" >&2; exit 1; }

# 1. The packages, from the build tree as it is.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
arch="$(dpkg --print-architecture)"
client="$work/out/vedra_${version}_${arch}.deb"
tools="$work/out/vedra-tools_${version}_${arch}.deb"
[ -f "$client" ] && [ -f "$tools" ] || { ls -l "$work/out"; fail "vedra_${version}_${arch}.deb and vedra-tools_${version}_${arch}.deb expected"; }
dpkg-deb --info "$client"

# 2. What the client's package holds, and what it must not (the test modules, the simulator).
dpkg-deb -c "$client" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
for want in /usr/bin/vedra /usr/bin/vedra-cli /usr/lib/vedra/libvedra_core.so \
            /usr/share/applications/vedra.desktop /usr/share/metainfo/org.example.Vedra.metainfo.xml \
            /usr/share/icons/hicolor/scalable/apps/vedra.svg /usr/share/icons/hicolor/16x16/apps/vedra.png \
            /usr/share/icons/hicolor/256x256/apps/vedra.png /usr/share/man/man1/vedra.1.gz \
            /usr/share/man/man1/vedra-cli.1.gz /usr/share/vedra/Images/b3.ico \
            /usr/share/vedra/Images/b3b.ico /usr/share/doc/vedra/copyright; do
  grep -qx "$want" "$work/files" || fail "the package lacks $want"
done
if grep -E 'testmodule|/foreign|nameless|impostor|unresolved|gtest|vedra-gwsim|_test' "$work/files"; then
  fail "the client's package holds files of the tests or the simulator"
fi
dpkg-deb -c "$tools" >"$work/tools-files"
grep -q '/usr/bin/vedra-gwsim$' "$work/tools-files" || fail "vedra-tools lacks vedra-gwsim"
depends="$(dpkg-deb -f "$client" Depends)"
echo "package: Depends: $depends"
[[ "$depends" == *libqt6widgets6* && "$depends" == *libc6* ]] || fail "dependencies not computed"

# 3. The checks a Debian user's tools make.
lintian --fail-on error --no-tag-display-limit "$client" "$tools" | tee "$work/lintian.log" ||
  fail "lintian reports errors"
dpkg-deb -x "$client" "$work/root"
dpkg-deb -x "$tools" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/vedra.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.example.Vedra.metainfo.xml" ||
  fail "appstreamcli validate"

# 4. The unpacked programs run and find their files under the unpacked /usr; the user's files go
# to the per-user data folder, not beside the executable.
export HOME="$work/home" XDG_DATA_HOME="" QT_QPA_PLATFORM=offscreen
unset VEDRA_HOME
mkdir -p "$HOME"
[ "$("$work/root/usr/bin/vedra" --version)" = "vedra $version" ] || fail "vedra --version"
"$work/root/usr/bin/vedra-cli" --help | grep -q '^usage: vedra-cli' || fail "vedra-cli --help"
"$work/root/usr/bin/vedra-cli" config | grep -qx "appver=$version" || fail "vedra-cli config"
[ -d "$HOME/.local/share/Vedra/datas" ] || fail "the per-user data folder was not used"
[ ! -e "$work/root/usr/bin/datas" ] || fail "user files were written beside the executable"
"$work/root/usr/bin/vedra-cli" --home "$work/elsewhere" config >/dev/null
[ -d "$work/elsewhere/datas" ] || fail "--home is not honoured"
"$work/root/usr/bin/vedra-gwsim" --help >/dev/null || fail "vedra-gwsim --help"

# 5. Installed into a clean root and removed again: nothing of the packages is left behind.
clean="$work/clean"
mkdir -p "$clean/var/lib/dpkg/info" "$clean/var/lib/dpkg/updates" "$clean/var/log"
touch "$clean/var/lib/dpkg/status" "$clean/var/lib/dpkg/available"
dpkgroot=(dpkg --root="$clean" --log=/dev/null --force-depends --force-script-chrootless)
"${dpkgroot[@]}" -i "$client" "$tools" >/dev/null
[ -x "$clean/usr/bin/vedra" ] && [ -x "$clean/usr/bin/vedra-gwsim" ] || fail "dpkg -i"
"${dpkgroot[@]}" -r vedra-tools vedra >/dev/null
left="$(cd "$clean" && find . -path ./var/lib/dpkg -prune -o ! -type d -print)"
[ -z "$left" ] || fail "dpkg -r left $left"
leftdirs="$(cd "$clean" && find usr -mindepth 0 2>/dev/null || true)"
[ -z "$leftdirs" ] || fail "dpkg -r left the folders $leftdirs"
echo "package: $(basename "$client") and $(basename "$tools") pass"
