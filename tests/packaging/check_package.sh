#!/usr/bin/env bash
# Installs a built tree into a scratch directory and checks what a user gets:
# exactly the expected files, a desktop entry, file type and metadata that
# their validators accept, icons of the sizes their folders promise, the
# desktop entry's icon and file type among them. When the Debian tools are
# there, also builds the package with CPack and checks its files, its
# computed dependencies and its version.
#
#   check_package.sh BUILD_DIR [EXTRA_FILE]...
#
# EXTRA_FILEs are further expected paths (relative to /), for programs that
# only some builds have.
set -euo pipefail

build=$(cd "$1" && pwd)
shift
extra=()
for path in "$@"; do
  [ -n "$path" ] && extra+=("$path")
done

app_id=org.orna.configurator
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
need() {
  command -v "$1" >/dev/null || { echo "FAIL: $1 is missing; install $2 (scripts/setup.sh does)" >&2; exit 1; }
}
need desktop-file-validate desktop-file-utils
need xmllint libxml2-utils
need file file

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

expected() {
  {
    cat <<EOF
usr/bin/orna-configurator
usr/bin/orna-switch-sim
usr/share/applications/$app_id.desktop
usr/share/doc/orna-configurator/changelog.gz
usr/share/doc/orna-configurator/copyright
usr/share/icons/hicolor/scalable/apps/$app_id.svg
usr/share/man/man1/orna-configurator.1.gz
usr/share/man/man1/orna-switch-sim.1.gz
usr/share/metainfo/$app_id.metainfo.xml
usr/share/mime/packages/$app_id.xml
EOF
    for size in 16 22 24 32 48 64 128 256; do
      echo "usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
    done
    for path in ${extra[@]+"${extra[@]}"}; do echo "$path"; done
  } | sort
}

# Compares a listing (one path a line, on stdin) with the expected files.
# Not at the end of a pipe: its failures must count in this shell.
check_list() {
  local what=$1 actual
  actual=$(sort)
  if [ "$actual" != "$(expected)" ]; then
    fail "$what differs from the expected files (< expected, > $what):"
    diff <(expected) <(echo "$actual") | grep '^[<>]' >&2 || true
  fi
}

# --- cmake --install ---------------------------------------------------------
root=$scratch/root
if ! DESTDIR=$root cmake --install "$build" --prefix /usr >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log" >&2
  echo "FAIL: cmake --install failed (is the tree built?)" >&2
  exit 1
fi
check_list "the installed tree" < <(cd "$root" && find . ! -type d | sed 's|^\./||')

share=$root/usr/share
desktop=$share/applications/$app_id.desktop
mime=$share/mime/packages/$app_id.xml
metainfo=$share/metainfo/$app_id.metainfo.xml

for program in "$root"/usr/bin/*; do
  [ -x "$program" ] || fail "${program#"$root"} is not executable"
done

if [ -f "$desktop" ]; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate refused the desktop entry"
  grep -qx 'Exec=orna-configurator %f' "$desktop" || fail "the desktop entry does not start orna-configurator with its file"
  grep -qx 'MimeType=application/x-orna-config;' "$desktop" || fail "the desktop entry does not claim .onc files"
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [ -f "$share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the desktop entry's icon '$icon' is not installed"
fi
for xml in "$mime" "$metainfo"; do
  [ -f "$xml" ] && { xmllint --noout "$xml" || fail "xmllint refused ${xml#"$root"}"; }
done
if [ -f "$metainfo" ] && command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$metainfo" >"$scratch/appstream.log" 2>&1 \
    || { cat "$scratch/appstream.log" >&2; fail "appstreamcli refused the metadata"; }
fi
# The file type as the desktop's MIME database reads it: the glob and the
# magic text at offset 0.
if [ -f "$mime" ] && command -v update-mime-database >/dev/null; then
  mkdir -p "$scratch/mime/packages"
  cp "$mime" "$scratch/mime/packages/"
  # It also notes that the scratch folder is not where the desktop looks.
  if update-mime-database "$scratch/mime" 2>"$scratch/mime.log" \
      && ! grep -Eqi 'error|warn|invalid|unknown' "$scratch/mime.log"; then
    grep -q '^50:application/x-orna-config:\*\.onc$' "$scratch/mime/globs2" || fail "the MIME database has no *.onc glob"
    grep -aq 'ORNA Config File' "$scratch/mime/magic" || fail "the MIME database has no magic text for .onc"
  else
    cat "$scratch/mime.log" >&2
    fail "update-mime-database refused the file type"
  fi
fi
for png in "$share"/icons/hicolor/*/apps/*.png; do
  size=$(basename "$(dirname "$(dirname "$png")")")
  file -b "$png" | grep -q "^PNG image data, ${size/x/ x }, 8-bit/color RGBA" \
    || fail "${png#"$root"} is not an RGBA PNG of $size: $(file -b "$png")"
done
# Each size's drawing fills its canvas rather than a strip of it.
if command -v python3 >/dev/null; then
  python3 "$(dirname "$0")/icon_extent.py" "$share"/icons/hicolor/*/apps/*.png \
    || fail "an installed icon does not fill its canvas"
fi
svg=$share/icons/hicolor/scalable/apps/$app_id.svg
[ -f "$svg" ] && { xmllint --noout "$svg" || fail "xmllint refused the SVG icon"; }
# Each manual page names the other programs under SEE ALSO and carries the
# project's version in its footer; the metadata names the same release.
project_version=$("$build/bin/orna-configurator" --version | awk '{print $2}')
for page in "$share"/man/man1/*.gz; do
  name=$(basename "$page" .1.gz)
  text=$(gzip -dc "$page")
  grep -q "^\.TH .*\"ORNA Configurator $project_version\"" <<<"$text" \
    || fail "$name(1) does not carry version $project_version in its footer"
  for other in "$share"/man/man1/*.gz; do
    other=$(basename "$other" .1.gz)
    [ "$other" = "$name" ] && continue
    sed -n '/^\.SH SEE ALSO/,$p' <<<"$text" | grep -q "^\.BR $other (1)" \
      || fail "$name(1) does not name $other(1) under SEE ALSO"
  done
done
if [ -f "$metainfo" ]; then
  grep -q "<release version=\"$project_version\"" "$metainfo" \
    || fail "the metadata has no release $project_version"
  grep -q "<project_license>" "$metainfo" || fail "the metadata names no licence"
fi
if command -v groff >/dev/null; then
  for page in "$share"/man/man1/*.gz; do
    warnings=$(gzip -dc "$page" | LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 2>&1)
    [ -z "$warnings" ] || fail "${page#"$root"}: $warnings"
  done
fi

# --- cpack -G DEB ----------------------------------------------------------
if command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null; then
  if cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/deb" >"$scratch/cpack.log" 2>&1; then
    debs=("$scratch"/deb/*.deb)
    if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then
      fail "cpack made ${#debs[@]} packages: ${debs[*]}"
    else
      deb=${debs[0]}
      check_list "the package" < <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||')
      depends=$(dpkg-deb -f "$deb" Depends)
      # Only dpkg-shlibdeps knows these, from the libraries the programs link.
      for library in libc6 libstdc++6 libqt6core6 libqt6widgets6; do
        [[ ", $depends," == *", $library "* || ", $depends," == *", $library,"* ]] \
          || fail "the package's Depends lacks $library: $depends"
      done
      [[ $depends == *qt6-qpa-plugins* ]] || fail "the package's Depends lacks the Qt platform plugins: $depends"
      version=$(dpkg-deb -f "$deb" Version)
      program_version=$("$build/bin/orna-configurator" --version)
      [ "orna-configurator $version" = "$program_version" ] \
        || fail "the package's version $version is not the program's ($program_version)"
      [ "$(dpkg-deb -f "$deb" Package)" = orna-configurator ] || fail "the package is not named orna-configurator"
      # What Debian's own checker says: errors fail, warnings are shown.
      if command -v lintian >/dev/null; then
        if ! lintian --fail-on error "$deb" >"$scratch/lintian.log" 2>&1; then
          cat "$scratch/lintian.log" >&2
          fail "lintian reports errors on the package"
        fi
        grep '^W:' "$scratch/lintian.log" || true
      else
        echo "lintian missing: the package is not checked by it"
      fi
    fi
  else
    cat "$scratch/cpack.log" >&2
    fail "cpack -G DEB failed"
  fi
else
  echo "dpkg-deb or dpkg-shlibdeps missing (package dpkg-dev): the Debian package is not checked"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package contents as expected"
