#!/usr/bin/env bash
# Builds the Debian package into a scratch folder, unpacks it into a scratch root, and runs
# what it installed from there.
#   package-test.sh BUILD_DIR VERSION
set -u
build_dir=$1
version=$2
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/setup installs it)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb=$work/out/vorel_${version}_amd64.deb
[[ -f $deb ]] || { ls "$work/out"; echo "FAIL: no $deb"; exit 1; }

[[ $(dpkg-deb -f "$deb" Package) == vorel ]] || fail "package name"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6; do
  [[ $depends == *"$library "* ]] || fail "Depends has no $library: $depends"
done

root=$work/root
dpkg -x "$deb" "$root"
bin=$root/usr/bin
share=$root/usr/share
# The installed vorel-cli and simulator list the same chips, the newest catalogue rows included.
chips=$("$bin/vorel-cli" devices | tail -n +2 | awk '{ print $2 }')
sim_chips=$("$bin/zentrix-sim" --list)
[[ $chips == "$sim_chips" ]] || fail "vorel-cli devices and zentrix-sim --list name different chips"
[[ $chips == *PIC18F4620* ]] || fail "the installed vorel-cli devices lacks the PIC18F4620"
for page in vorel-cli zentrix-sim; do
  [[ -f $share/man/man1/$page.1.gz ]] || fail "no manual page $page.1.gz"
done
[[ -f $share/bash-completion/completions/vorel-cli ]] || fail "no bash completion"
bash -c "source '$share/bash-completion/completions/vorel-cli' && complete -p vorel-cli" >/dev/null \
  || fail "the installed completion does not register"

if [[ -x $bin/vorel ]]; then
  [[ $depends == *libqt6widgets6* && $depends == *qt6-qpa-plugins* ]] || fail "Depends lacks Qt: $depends"
  "$bin/vorel" --help | grep -q '^usage: vorel' || fail "the installed vorel --help"
  [[ -f $share/man/man1/vorel.1.gz ]] || fail "no manual page vorel.1.gz"
  desktop=$share/applications/org.vorel.Vorel.desktop
  metainfo=$share/metainfo/org.vorel.Vorel.metainfo.xml
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [[ -f $share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "no scalable icon $icon"
  [[ -f $share/icons/hicolor/48x48/apps/$icon.png ]] || fail "no 48x48 icon $icon"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate"
  fi
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$metainfo" > "$work/appstream.log" 2>&1 || { cat "$work/appstream.log"; fail "appstreamcli validate"; }
  fi
fi

if [[ $failures -gt 0 ]]; then
  echo "$failures package checks failed"
  exit 1
fi
echo "package $(basename "$deb"): every check passed"
