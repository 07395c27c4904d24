#!/usr/bin/env bash
# A card made by scripts/make-card updates itself on a PC that has none of the tool's libraries: a
# minimal Debian 12 (debootstrap --variant=minbase, cached under the build folder) without Qt, libcurl,
# libsodium or OpenSSL, the reference server running outside it on loopback.
#   CardOnMinimalDebian.sh SOURCE BUILD
# Exit status 77 (skipped, with the reason) only where this machine cannot make or enter a chroot.
set -euo pipefail
source_dir=$1
build=$2
skip() { echo "SKIPPED: $*"; exit 77; }

[[ $(id -u) -eq 0 ]] || skip "making and entering a chroot needs root"
for tool in debootstrap chroot patchelf mount; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup installs it)"
done

root="$build/chroot/bookworm-minbase"
if [[ ! -x "$root/bin/sh" ]]; then
    mirror=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
    rm -rf "$root.partial"
    mkdir -p "$(dirname "$root")"
    echo "Making a minimal Debian 12 in $root (once)..."
    debootstrap --variant=minbase bookworm "$root.partial" "${mirror:-http://deb.debian.org/debian}" \
        >"$build/chroot/debootstrap.log" 2>&1 || skip "debootstrap failed (see $build/chroot/debootstrap.log)"
    mv "$root.partial" "$root"
fi
for library in libQt6Core.so.6 libcurl.so.4 libsodium.so.23 libcrypto.so.3; do
    if [[ -n $(find "$root/usr/lib" "$root/lib" -name "$library" 2>/dev/null) ]]; then
        echo "the minimal system has $library: it proves nothing"
        exit 1
    fi
done

work=$(mktemp -d)
server=""
cleanup() {
    [[ -n "$server" ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    umount "$root/proc" 2>/dev/null || true
    rm -rf "$root/card" "$work"
}
trap cleanup EXIT

card="$root/card"
rm -rf "$card"
"$source_dir/scripts/make-card" "$card" "$build"
printf 'serial=DEMO00001\r\r\npass=demo-pass\r\r\n' >"$card/pass.ini"

"$build/server/quelmar-server" demo "$work/data" >/dev/null
"$build/server/quelmar-server" serve "$work/data" --port 0 >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 100); do
    grep -q 'listening on' "$work/server.log" && break
    sleep 0.1 # the server process starting
done
url=$(grep -o 'http://[^ ]*/' "$work/server.log" | head -1)
[[ -n "$url" ]] || { cat "$work/server.log"; exit 1; }

# The loader finds the card's libraries through $ORIGIN, which it reads from /proc.
mount -t proc proc "$root/proc"
run() { chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root QUELMAR_SERVER_URL="$url" "$@"; }

version=$(run /bin/sh -c 'cd /card && ./quelmar --version')
[[ "$version" == "quelmar 3.1.0" ]] || { echo "--version printed: $version"; exit 1; }

status=0
run LANG=ja_JP.UTF-8 /bin/sh -c 'cd /card && ./quelmar -b' 2>"$work/tool.err" || status=$?
cat "$work/tool.err"
[[ $status -eq 0 ]] || { echo "quelmar -b ended with $status"; exit 1; }
if grep -q -i 'error' "$work/tool.err"; then
    echo "errors on standard error"
    exit 1
fi
# Every catalog file on the card, byte for byte.
(cd "$work/data/catalog" && find . -type f) | while read -r file; do
    cmp -s "$work/data/catalog/$file" "$card/$file" || { echo "not on the card: $file"; exit 1; }
done

# The self-update with the card's libraries: a newer client (the same program, stamped 3.1.1), made
# for the card as scripts/make-card makes the tool, signed and published, replaces the tool and runs
# its own update with the libraries already on the card.
next="$work/quelmar-next"
cp "$build/tests/e2e/quelmar-next" "$next"
patchelf --set-rpath '$ORIGIN/quelmar-files/lib' "$next"
key=$("$build/tools/quelmar-sign" keygen "$work/publisher.key")
"$build/tools/quelmar-sign" sign "$work/publisher.key" "$next" 311
"$build/server/quelmar-server" publish-client "$work/data" 311 "$next" >/dev/null
status=0
run QUELMAR_TRUSTED_KEYS="$key" /bin/sh -c 'cd /card && ./quelmar -b' 2>"$work/tool.err" || status=$?
[[ $status -eq 0 ]] || { cat "$work/tool.err"; echo "the hand-over ended with $status"; exit 1; }
for _ in $(seq 300); do # the successor's own update, a process of its own
    grep -q 'clientversion=311 -> L' "$work/server.log" &&
        ! pgrep -f "new_quelmar|^\./quelmar" >/dev/null && break
    sleep 0.2
done
grep -q 'clientversion=311 -> L' "$work/server.log" || { echo "the new client did not log in"; exit 1; }
cmp -s "$next" "$card/quelmar" || { echo "the card's tool is not the new client"; exit 1; }
[[ ! -e "$card/new_quelmar" && ! -e "$card/old_quelmar" ]] || { echo "hand-over files left"; exit 1; }
echo "The card updated itself on a minimal Debian 12 ($(du -sh "$card" | cut -f1)), and replaced itself."
