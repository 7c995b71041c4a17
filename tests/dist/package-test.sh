#!/usr/bin/env bash
# Builds the Debian package into a scratch folder, unpacks it into a scratch root, and runs
# what it installed from there; lintian finds no error and no warning in it. (The hardening
# tags are scripts/package's to check: this build has the developer's flags, not Debian's.)
#   package-test.sh BUILD_DIR VERSION
set -u
export VOREL_LANG=en  # the --help texts it looks for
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

[[ $(dpkg-deb -f "$deb" Suggests) == *bash-completion* ]] || fail "Suggests lacks bash-completion"
if command -v lintian >/dev/null; then
  lintian "$deb" > "$work/lintian.log" 2>&1
  grep -E '^[EW]: ' "$work/lintian.log" && fail "lintian reports errors or warnings"
fi

root=$work/root
dpkg -x "$deb" "$root"
bin=$root/usr/bin
share=$root/usr/share
[[ $("$bin/vorel-cli" --version) == "vorel-cli $version" ]] || fail "the installed vorel-cli --version"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$share/doc/vorel/copyright" \
  && grep -q '^License: GPL-3.0-or-later' "$share/doc/vorel/copyright" || fail "no machine-readable copyright"
[[ $(zcat "$share/doc/vorel/changelog.gz" | head -1) == "vorel ($version) "* ]] || fail "the changelog is not of $version"
for page in "$share"/man/man1/*.1.gz; do
  zcat "$page" | grep -q "^\.TH .* \"Vorel $version\"" || fail "$(basename "$page") is not of Vorel $version"
done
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
  recommends=$(dpkg-deb -f "$deb" Recommends)
  [[ $recommends == *qt6-translations-l10n* && $recommends == *fonts-ipafont-gothic* ]] || fail "Recommends: $recommends"
  "$bin/vorel" --help | grep -q '^usage: vorel' || fail "the installed vorel --help"
  [[ -f $share/man/man1/vorel.1.gz ]] || fail "no manual page vorel.1.gz"
  desktop=$share/applications/org.vorel.Vorel.desktop
  metainfo=$share/metainfo/org.vorel.Vorel.metainfo.xml
  grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
  grep -q "<project_license>GPL-3.0-or-later</project_license>" "$metainfo" || fail "the metainfo names no licence"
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
