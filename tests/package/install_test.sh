#!/usr/bin/env bash
# The Debian package as a technician meets it: built with cpack, installed with apt into a
# fresh Debian 12 root made by debootstrap, started from its desktop entry's Exec command on a
# fresh user account under xvfb-run, then removed.
#
#   bash tests/package/install_test.sh BUILD_DIR
#
# Where that root can't be made (not root, no debootstrap, no Debian mirror) the package is
# installed on this machine instead, but only on a throw-away CI machine (CI=true, root); with
# neither, only the package's contents are checked and the test is reported as skipped (77),
# saying why. Environment:
#   VELDORAN_PKGTEST_MODE=chroot|host|static   force a way (default: the best that works)
#   VELDORAN_PKGTEST_CACHE=DIR                 keeps the fresh base root between runs
#                                              (default /var/cache/veldoran-pkgtest; "none" = off)
#   VELDORAN_DEBIAN_MIRROR=URL                 default http://deb.debian.org/debian
set -euo pipefail

BUILD=$(cd "${1:?usage: install_test.sh BUILD_DIR}" && pwd)
SRC=$(cd "$(dirname "$0")/../.." && pwd)
MIRROR=${VELDORAN_DEBIAN_MIRROR:-http://deb.debian.org/debian}
SECURITY_MIRROR=${VELDORAN_DEBIAN_SECURITY_MIRROR:-${MIRROR%/debian}/debian-security}
CACHE=${VELDORAN_PKGTEST_CACHE:-/var/cache/veldoran-pkgtest}
T0=$(date +%s)
STEP_START=$T0

say() { echo "package_install: $*"; }
fail() { echo "package_install: FAILED: $*" >&2; exit 1; }
skip() {
  echo "package_install: SKIPPED (the package was NOT installed or started): $*" >&2
  echo "package_install: only the package's contents were checked (dpkg-deb, desktop-file-validate)." >&2
  exit 77
}
step() {   # prints how long the previous step took
  local now; now=$(date +%s)
  say "[$((now - STEP_START)) s] $*"
  STEP_START=$now
}

WORK=$(mktemp -d /var/tmp/veldoran-pkgtest.XXXXXX 2>/dev/null || mktemp -d)
ROOT=$WORK/root
TESTUSER=""
HOST_INSTALLED=0
cleanup() {
  if [ "$HOST_INSTALLED" = 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq veldoran >/dev/null 2>&1 || true
  fi
  if [ -n "$TESTUSER" ] && [ ! -d "$ROOT" ]; then
    # the program's single-instance lock, left behind when the test ended it
    find /tmp -maxdepth 1 -user "$TESTUSER" -name 'ZEMRAVELDORANTEK.EXE*' -delete 2>/dev/null || true
    userdel -r "$TESTUSER" >/dev/null 2>&1 || true
  fi
  # mounts live in a private namespace per command: nothing is left mounted under $ROOT
  if [ -d "$WORK" ]; then
    if grep -q " $WORK" /proc/mounts; then
      echo "package_install: mounts left under $WORK, not removing it" >&2
    else
      rm -rf "$WORK"
    fi
  fi
}
trap cleanup EXIT

# ---- 1. build the package --------------------------------------------------------------------
for exe in veldoran veldoran-db; do
  [ -x "$BUILD/$exe" ] || fail "$BUILD/$exe is missing: build first (bash scripts/build)"
done
rm -f "$BUILD"/veldoran_*.deb
(cd "$BUILD" && cpack -G DEB >"$WORK/cpack.log" 2>&1) || { cat "$WORK/cpack.log" >&2; fail "cpack -G DEB failed"; }
DEB=$(ls "$BUILD"/veldoran_*.deb 2>/dev/null | head -n1)
[ -n "$DEB" ] || fail "cpack made no veldoran_*.deb"
step "built $(basename "$DEB") ($(du -k "$DEB" | cut -f1) KiB)"

# ---- 2. what the package holds (always checked) ---------------------------------------------
field() { dpkg-deb -f "$DEB" "$1"; }
[ "$(field Package)" = veldoran ] || fail "package name is '$(field Package)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture is '$(field Architecture)'"
DEPENDS=$(field Depends)
say "Depends: $DEPENDS"
for need in libqt6widgets6 libqt6gui6 libqt6printsupport6 libsqlite3-0 libxlsxwriter libfreexl1 libminizip1 \
            qt6-translations-l10n fonts-dejavu-core; do
  grep -q "$need" <<<"$DEPENDS" || fail "Depends lacks $need"
done
dpkg-deb -c "$DEB" | awk '{print $6}' | sed 's|^\./|/|' >"$WORK/contents"
FILES=$(grep -v '/$' "$WORK/contents")
for f in /usr/bin/veldoran /usr/bin/veldoran-db /usr/bin/veldoran-baslat \
         /usr/share/applications/veldoran.desktop /usr/share/veldoran/ornek/ornek_musteriler.xls \
         /usr/share/icons/hicolor/scalable/apps/veldoran.svg; do
  grep -qx "$f" <<<"$FILES" || fail "the package lacks $f"
done
for size in 16 22 24 32 48 64 128 256; do
  grep -qx "/usr/share/icons/hicolor/${size}x${size}/apps/veldoran.png" <<<"$FILES" || fail "no ${size}x${size} icon"
done
if grep -v '^/usr/' <<<"$FILES" | grep -q .; then fail "files outside /usr: $(grep -v '^/usr/' <<<"$FILES" | tr '\n' ' ')"; fi
dpkg-deb -x "$DEB" "$WORK/unpacked"
U=$WORK/unpacked
for size in 16 22 24 32 48 64 128 256; do
  dims=$(file "$U/usr/share/icons/hicolor/${size}x${size}/apps/veldoran.png")
  grep -q "PNG image data, $size x $size" <<<"$dims" || fail "icon ${size}x${size} is: $dims"
done
# the sample workbook is found from the program's folder as ../share/veldoran/ornek
[ -f "$U/usr/bin/../share/veldoran/ornek/ornek_musteriler.xls" ] || fail "sample workbook not beside the program"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$U/usr/share/applications/veldoran.desktop" || fail "desktop entry does not validate"
else
  say "desktop-file-validate missing (desktop-file-utils): desktop entry not validated"
fi
DESKTOP=$U/usr/share/applications/veldoran.desktop
EXEC=$(sed -n 's/^Exec=//p' "$DESKTOP" | head -n1 | sed 's/ *%[fFuUdDnNickvm]//g')
[ -n "$EXEC" ] || fail "desktop entry has no Exec"
grep -q '^Name=Veldoran Fındık Alım$' "$DESKTOP" || fail "desktop entry Name is not the Turkish one"
grep -q '^Categories=Office;Finance;$' "$DESKTOP" || fail "desktop entry Categories"
[ -x "$U/usr/bin/$EXEC" ] || fail "Exec command '$EXEC' is not an installed program"
for exe in veldoran veldoran-db; do
  file "$U/usr/bin/$exe" | grep -q 'stripped' || fail "$exe: $(file "$U/usr/bin/$exe")"
  file "$U/usr/bin/$exe" | grep -q 'not stripped' && fail "$exe is not stripped"
done
step "package contents, control data and desktop entry checked (Exec: $EXEC)"

# ---- 3. where to install it -----------------------------------------------------------------
mirror_reachable() {
  if command -v curl >/dev/null; then
    curl -fsS -m 20 -o /dev/null "$MIRROR/dists/bookworm/Release"
  else
    timeout 20 bash -c "exec 3<>/dev/tcp/$(sed -E 's|^[a-z]+://([^/:]+).*|\1|' <<<"$MIRROR")/80" 2>/dev/null
  fi
}
MODE=${VELDORAN_PKGTEST_MODE:-}
WHY=""
if [ -z "$MODE" ]; then
  if [ "$(id -u)" != 0 ]; then WHY="not running as root (debootstrap, chroot and apt need it)"
  elif ! command -v debootstrap >/dev/null; then WHY="debootstrap is not installed (scripts/install-deps installs it)"
  elif ! mirror_reachable; then WHY="the Debian mirror $MIRROR cannot be reached"
  else MODE=chroot
  fi
  if [ -z "$MODE" ]; then
    if [ "$(id -u)" = 0 ] && [ "${CI:-}" = true ] && command -v apt-get >/dev/null; then
      say "no throw-away root: $WHY; installing on this CI machine instead (CI=true, root)"
      MODE=host
    else
      skip "$WHY, and this is not a throw-away CI machine (CI=true as root) to install on"
    fi
  fi
fi
case "$MODE" in
  chroot|host) ;;
  static) skip "VELDORAN_PKGTEST_MODE=static" ;;
  *) fail "unknown VELDORAN_PKGTEST_MODE '$MODE'" ;;
esac

# run: a command in the installed system (the throw-away root, or this machine)
if [ "$MODE" = chroot ]; then
  run() {
    unshare --mount --fork -- sh -c '
      r=$1; shift
      mount -t proc proc "$r/proc" && mount --rbind /dev "$r/dev" && mount -t sysfs sys "$r/sys" &&
      exec chroot "$r" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"' sh "$ROOT" "$@"
  }
  INSTALL_DIR=/var/tmp
  DEST=$ROOT/var/tmp
else
  run() { env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
  INSTALL_DIR=$WORK
  DEST=$WORK
  chmod 755 "$WORK"   # the test account reads its session script here
  if dpkg -s veldoran >/dev/null 2>&1; then
    skip "veldoran is already installed on this machine: not replacing someone's installation"
  fi
fi
apt_get() { run env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o Dpkg::Use-Pty=0 -o DPkg::Lock::Timeout=600 "$@"; }

# ---- 4. a fresh Debian 12 root --------------------------------------------------------------
if [ "$MODE" = chroot ]; then
  base=""
  [ "$CACHE" != none ] && base=$CACHE/bookworm-minbase.tar
  # a base older than a month is made anew: the install then fetches less
  [ -n "$base" ] && [ -n "$(find "$base" -mtime +30 2>/dev/null)" ] && rm -f "$base"
  if [ -n "$base" ] && [ -s "$base" ] && [ -z "${VELDORAN_PKGTEST_FRESH:-}" ]; then
    mkdir -p "$ROOT" && tar -C "$ROOT" -xf "$base"
    step "fresh Debian 12 root unpacked from $base (made by debootstrap $(date -r "$base" +%F))"
  else
    debootstrap --variant=minbase bookworm "$ROOT" "$MIRROR" >"$WORK/debootstrap.log" 2>&1 \
      || { tail -n 30 "$WORK/debootstrap.log" >&2; fail "debootstrap failed"; }
    if [ -n "$base" ] && mkdir -p "$CACHE" 2>/dev/null; then
      tar -C "$ROOT" -cf "$base.part" . && mv "$base.part" "$base" || rm -f "$base.part"
    fi
    step "debootstrap --variant=minbase bookworm: fresh root made"
  fi
  cat >"$ROOT/etc/apt/sources.list" <<EOF
deb $MIRROR bookworm main
deb $MIRROR bookworm-updates main
deb $SECURITY_MIRROR bookworm-security main
EOF
  # a snapshot mirror serves Release files past their Valid-Until
  echo 'Acquire::Check-Valid-Until "false";' >"$ROOT/etc/apt/apt.conf.d/99veldoran-test"
  cp -L /etc/resolv.conf "$ROOT/etc/resolv.conf" 2>/dev/null || true
  apt_get update >"$WORK/apt-update.log" 2>&1 || { tail -n 20 "$WORK/apt-update.log" >&2; fail "apt-get update in the root failed"; }
  step "apt-get update in the root"
fi

# ---- 5. install the package as a technician would ------------------------------------------
cp "$DEB" "$DEST/"
PKGFILE=$INSTALL_DIR/$(basename "$DEB")
[ "$MODE" = host ] && HOST_INSTALLED=1
# Depends alone must be enough: recommended packages are left out
apt_get install --no-install-recommends "$PKGFILE" >"$WORK/apt-install.log" 2>&1 \
  || { tail -n 30 "$WORK/apt-install.log" >&2; fail "apt-get install ./$(basename "$DEB") failed"; }
NEWPKGS=$(grep -c '^Setting up ' "$WORK/apt-install.log" || true)
step "apt-get install --no-install-recommends ./$(basename "$DEB"): $NEWPKGS packages set up"
run dpkg -s veldoran | grep -q '^Status: install ok installed' || fail "dpkg does not list veldoran as installed"

# everything the programs and the X11 platform plugin load is there, and a Turkish font
XCB=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)/qt6/plugins/platforms/libqxcb.so
run test -f "$XCB" || fail "Qt's X11 platform plugin $XCB is not installed"
for lib in /usr/bin/veldoran /usr/bin/veldoran-db "$XCB"; do
  missing=$(run ldd "$lib" | grep 'not found' || true)
  [ -z "$missing" ] || fail "$lib: libraries not found: $missing"
done
run fc-list ':charset=11f 130 131 15f' family | grep -q . || fail "no installed font has ğ İ ı ş"
run test -f /usr/share/qt6/translations/qtbase_tr.qm || fail "Qt's Turkish translations are missing"
step "libraries resolve (ldd), a font with Turkish letters: $(run fc-list ':charset=11f 130 131 15f' family | head -n1)"

# tools of this test only, installed after the package so they can't stand in for its needs
apt_get install --no-install-recommends xvfb xauth x11-utils x11-apps sqlite3 >"$WORK/apt-tools.log" 2>&1 \
  || { tail -n 30 "$WORK/apt-tools.log" >&2; fail "installing xvfb, xauth, x11-utils, x11-apps, sqlite3 failed"; }
step "test tools installed (xvfb xauth x11-utils x11-apps sqlite3)"

# ---- 6. first start from the desktop entry, on a fresh account ------------------------------
TESTUSER=vtest$$
run useradd -m -s /bin/sh "$TESTUSER" || fail "useradd failed"
HOMEDIR=$(run getent passwd "$TESTUSER" | cut -d: -f6)
[ -n "$HOMEDIR" ] && ! run test -e "$HOMEDIR/ZEMRAVELDORAN" || fail "the new account's home is not fresh"
DB=$HOMEDIR/ZEMRAVELDORAN/veritabani.mdb
DESKTOP_EXEC=$(run sed -n 's/^Exec=//p' /usr/share/applications/veldoran.desktop | head -n1 | sed 's/ *%[fFuUdDnNickvm]//g')
# As the user: the desktop's Exec command in a fresh X session; after a few seconds the
# windows are listed and the screen is saved, then the program is ended.
cat >"$DEST/session.sh" <<EOF
#!/bin/sh
cd "\$HOME"
$DESKTOP_EXEC >"\$HOME/start.log" 2>&1 &
pid=\$!
sleep 8
xwininfo -root -tree >"\$HOME/windows.txt" 2>&1
xwd -root -silent >"\$HOME/screen.xwd" 2>/dev/null
if kill -0 \$pid 2>/dev/null; then echo running >"\$HOME/state"; kill \$pid; else echo exited >"\$HOME/state"; fi
wait \$pid 2>/dev/null || true
EOF
chmod 755 "$DEST/session.sh"
run su - "$TESTUSER" -c "xvfb-run -a -s '-screen 0 1280x1024x24' $INSTALL_DIR/session.sh" \
  >"$WORK/session.log" 2>&1 || { cat "$WORK/session.log" >&2; fail "the X session as $TESTUSER failed"; }
userfile() { run su - "$TESTUSER" -c "cat \"\$HOME/$1\" 2>/dev/null" || true; }
if [ "$(userfile state)" != running ]; then
  echo "--- the program's output:" >&2; userfile start.log >&2
  fail "the program started from '$DESKTOP_EXEC' ended within 8 s"
fi
userfile windows.txt >"$WORK/windows.txt"
grep -q '"VELDORAN OTOMASYON PROGRAMI"' "$WORK/windows.txt" || { cat "$WORK/windows.txt" >&2; fail "no VELDORAN window on the screen"; }
SHOT=$BUILD/package_install_screen.xwd
if run test -s "$HOMEDIR/screen.xwd"; then
  if [ "$MODE" = chroot ]; then cp "$ROOT$HOMEDIR/screen.xwd" "$SHOT"; else cp "$HOMEDIR/screen.xwd" "$SHOT"; fi
  convert -version 2>/dev/null | grep -q ImageMagick && convert "$SHOT" "${SHOT%.xwd}.png" 2>/dev/null && SHOT=${SHOT%.xwd}.png
fi
step "started as $TESTUSER from the desktop entry ('$DESKTOP_EXEC'); window shown; screen saved to $SHOT"

# ---- 7. the database was made where the README says, and it is sound ------------------------
run test -s "$DB" || fail "no database at $DB after the first start"
owner=$(run stat -c %U "$DB")
[ "$owner" = "$TESTUSER" ] || fail "$DB belongs to $owner, not to $TESTUSER"
asuser() { run su - "$TESTUSER" -c "$1"; }
# SQLite's own integrity check can't run outside the program: the text columns use the
# program's Turkish collation, which the sqlite3 shell does not have.
# The installed tool's own check judges the file; it must add nothing beside it (no -wal, no -shm).
# (veldoran-db without arguments exits 2 with its usage: never probe it inside a pipeline, which
# pipefail would take as false.)
usage=$(run veldoran-db 2>&1 || true)
grep -qw check <<<"$usage" || fail "the installed veldoran-db has no 'check' command: $usage"
beside() { run ls -A "$(dirname "$DB")"; }
before=$(beside)
asuser "veldoran-db check '$DB'" >"$WORK/check.log" 2>&1 \
  || { cat "$WORK/check.log" >&2; fail "veldoran-db check $DB reports problems"; }
[ "$(beside)" = "$before" ] || fail "veldoran-db check left files beside $DB: $(beside | tr '\n' ' ')"
say "veldoran-db check: $(tr '\n' ' ' <"$WORK/check.log")"
# the same tables, indexes and schema version as a database made by the installed tool
asuser "veldoran-db create \"\$HOME/reference.mdb\"" >/dev/null || fail "veldoran-db create failed"
schema() { asuser "sqlite3 \"$1\" .schema && sqlite3 \"$1\" 'PRAGMA user_version'"; }
schema "\$HOME/reference.mdb" >"$WORK/schema.ref"
schema "$DB" >"$WORK/schema.user"
[ -s "$WORK/schema.ref" ] && diff -q "$WORK/schema.ref" "$WORK/schema.user" >/dev/null \
  || fail "$DB does not have the schema veldoran-db create makes"
# and the program opens it cleanly: messages go to stderr instead of boxes, the window closes itself
asuser "VELDORAN_ECHO_MESSAGES=1 VELDORAN_EXIT_AFTER_MS=3000 timeout 30 xvfb-run -a $DESKTOP_EXEC" \
  >"$WORK/second.log" 2>&1 || { cat "$WORK/second.log" >&2; fail "the second start did not end cleanly"; }
if grep -q '^MESAJ|' "$WORK/second.log"; then cat "$WORK/second.log" >&2; fail "the program showed a message on its second start"; fi
run test -f "$HOMEDIR/.config/ZEMRA/VELDORAN.conf" || fail "no settings file at ~/.config/ZEMRA/VELDORAN.conf (where the README says)"
step "database $DB: made for $TESTUSER, schema as veldoran-db makes it; the program reopens it without a message; settings in ~/.config/ZEMRA/VELDORAN.conf"

# ---- 8. removal -----------------------------------------------------------------------------
apt_get purge veldoran >"$WORK/apt-purge.log" 2>&1 || { tail -n 20 "$WORK/apt-purge.log" >&2; fail "apt-get purge veldoran failed"; }
HOST_INSTALLED=0
run dpkg -s veldoran >/dev/null 2>&1 && fail "dpkg still lists veldoran after purge"
left=""
while read -r f; do
  run test -e "$f" -o -L "$f" && left="$left $f"
done <<<"$FILES"
[ -z "$left" ] || fail "files left after removal:$left"
run test -s "$DB" || fail "removing the package removed the user's database"
step "apt-get purge veldoran: all $(wc -l <<<"$FILES") files gone; the user's database stays in the home folder"

say "passed ($MODE install) in $(( $(date +%s) - T0 )) s"
