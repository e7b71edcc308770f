#!/usr/bin/env bash
# Proves that README's two commands work on a fresh Debian 12: makes a clean
# bookworm root with debootstrap (minbase, the smallest root apt can work
# in), copies the source into it and runs, as root in a chroot,
#   bash scripts/run-examples.sh
#   bash scripts/run-tests.sh
# so a package that install-deps.sh forgets fails here even when the
# machine running this check happens to have it. Needs root and debootstrap.
#
# Usage: bash scripts/clean-root-check.sh [options]
#   --keep             keep the root afterwards (its path is printed), to
#                      look around in it: chroot ROOT bash
#   --root DIR         make the root in DIR (new or empty) instead of a new
#                      folder under /var/tmp
#   --base-cache FILE  reuse a pristine debootstrap tarball: unpack FILE
#                      when it exists, otherwise debootstrap and save the
#                      untouched result as FILE for next time. FILE must be
#                      outside the clone. The tarball only saves the
#                      download; remove it now and then, because a fresh
#                      machine gets today's base packages, not last month's.
#   --worktree         copy the work tree (tracked files and untracked ones
#                      that .gitignore does not exclude) instead of HEAD, to
#                      check changes before committing them
#
# Prints how long each stage took, also when a stage fails.
set -euo pipefail

SUITE=bookworm
MIRROR=http://deb.debian.org/debian
SECURITY_MIRROR=http://deb.debian.org/debian-security

usage() { sed -n '2,/^set -euo/{/^#/s/^# \{0,1\}//p}' "$0"; }
die() { echo "clean-root-check: $*" >&2; exit 2; }

repo=$(cd "$(dirname "$0")/.." && pwd)
keep=0 root="" base_cache="" worktree=0
while [ $# -gt 0 ]; do
  case "$1" in
    --keep) keep=1 ;;
    --root) root=${2:?--root needs a folder}; shift ;;
    --base-cache) base_cache=${2:?--base-cache needs a file}; shift ;;
    --worktree) worktree=1 ;;
    -h|--help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
  shift
done

[ "$(id -u)" -eq 0 ] || die "needs root (debootstrap, mount and chroot)"
command -v debootstrap >/dev/null || die "needs debootstrap: apt-get install -y debootstrap"
if [ -n "$base_cache" ]; then
  base_cache=$(realpath -m "$base_cache")
  case "$base_cache/" in "$repo"/*) die "keep the base cache outside the clone: $base_cache" ;; esac
fi
if [ -z "$root" ]; then
  root=$(mktemp -d /var/tmp/orvalis-clean-root.XXXXXX)
else
  mkdir -p "$root"
  root=$(realpath "$root")
  [ -z "$(ls -A "$root")" ] || die "$root is not empty"
fi
case "$root" in *[[:space:]]*) die "the root's path may not contain spaces: $root" ;; esac
chmod 755 "$root"   # mktemp makes it 0700; apt's _apt user must get through /

# Stage times: every line "==> NAME" (from here or from the scripts in the
# root) starts a stage; the summary gives each stage's wall time.
stages=$(mktemp)
export stages
stage() { echo "==> $1"; printf '%(%s)T %s\n' -1 "$1" >>"$stages"; }
record_stages() {
  local line
  while IFS= read -r line; do
    printf '%s\n' "$line"
    case "$line" in "==> "*) printf '%(%s)T %s\n' -1 "${line#==> }" >>"$stages" ;; esac
  done
}
export -f record_stages
print_stages() {
  echo "Stage times (wall clock):"
  printf '%(%s)T end\n' -1 >>"$stages"
  awk 'NR > 1 { printf "  %5d s  %s\n", $1 - t, name }
       { t = $1; $1 = ""; name = substr($0, 2) }' "$stages"
  echo "  total $SECONDS s"
}

# /proc, /sys, /dev, /dev/pts and a private /dev/shm inside the root, for
# the builds and the tests. Whatever is mounted below the root (debootstrap
# mounts some too) is unmounted on exit, also after a failure or an
# interrupt; the root is removed only when nothing is mounted in it.
mount_in_root() { # TYPE SOURCE TARGET [OPTIONS], or --bind SOURCE TARGET
  if [ "$1" = --bind ]; then mount --bind "$2" "$root$3"; else mount -t "$1" -o "${4:-defaults}" "$2" "$root$3"; fi
}
mounts_in_root() { awk -v r="$root/" 'index($5, r) == 1 { print $5 }' /proc/self/mountinfo; }
unmount_all() {
  local m
  for m in $(mounts_in_root | sort -r); do   # sort -r: /dev/pts before /dev
    umount "$m" 2>/dev/null || umount -l "$m"
  done
}
# The long steps run in the background, so that a signal reaches the trap
# at once instead of after the step; the trap then stops whatever still runs
# (debootstrap's process group, and every process whose root is the root).
job=0
in_background() { setsid "$@" & job=$!; wait "$job"; job=0; }
processes_in_root() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && echo "${p#/proc/}"
  done
}
stop_processes() {
  local sig pids
  [ "$job" -eq 0 ] || kill -TERM -- "-$job" 2>/dev/null
  for sig in TERM KILL; do
    pids=$(processes_in_root)
    [ -n "$pids" ] || return 0
    # shellcheck disable=SC2086
    kill -"$sig" $pids 2>/dev/null
    sleep 2
  done
}
finish() {
  local status=$?
  set +e
  stop_processes
  unmount_all
  if [ "$keep" -eq 1 ]; then
    echo "The root is kept in $root (chroot $root bash; rm -rf --one-file-system $root when done)."
  elif [ -n "$(mounts_in_root)" ]; then
    echo "clean-root-check: something is still mounted under $root; not removing it" >&2
  else
    rm -rf --one-file-system "$root"
  fi
  print_stages
  rm -f "$stages"
  if [ "$status" -eq 0 ]; then echo "Clean root check passed."; else echo "Clean root check FAILED (exit $status)." >&2; fi
  exit "$status"
}
trap finish EXIT
trap 'exit 130' INT TERM HUP

if [ -n "$base_cache" ] && [ -f "$base_cache" ]; then
  stage "Unpacking the pristine $SUITE root from $base_cache"
  tar -C "$root" --numeric-owner --xattrs --xattrs-include='*' -xzf "$base_cache"
else
  stage "Creating a clean $SUITE root (debootstrap --variant=minbase)"
  in_background debootstrap --variant=minbase "$SUITE" "$root" "$MIRROR"
  if [ -n "$base_cache" ]; then
    mkdir -p "$(dirname "$base_cache")"
    tar -C "$root" --numeric-owner --xattrs --xattrs-include='*' -czf "$base_cache.part" .
    mv "$base_cache.part" "$base_cache"
  fi
fi

stage "Copying the source"
# The apt sources of a Debian 12 installation, and no services started
# inside the root (they would keep its mounts busy).
cat >"$root/etc/apt/sources.list" <<EOF
deb $MIRROR $SUITE main
deb $MIRROR $SUITE-updates main
deb $SECURITY_MIRROR $SUITE-security main
EOF
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The certificate authorities this machine adds to Debian's (a network that
# inspects its traffic has its own): a machine on the same network has
# them, and the root's ca-certificates takes them in when it is installed.
if [ -d /usr/local/share/ca-certificates ]; then
  mkdir -p "$root/usr/local/share/ca-certificates"
  cp -r /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
fi
mkdir "$root/root/orvalis"
if [ "$worktree" -eq 1 ]; then
  (cd "$repo" && git ls-files -z --cached --others --exclude-standard |
     while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
     tar --null -T - -cf -) | tar -C "$root/root/orvalis" -xf -
else
  if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
    echo "Note: checking HEAD; uncommitted changes are not in it (--worktree copies them)."
  fi
  git -C "$repo" archive --format=tar HEAD | tar -C "$root/root/orvalis" -xf -
fi

mount_in_root proc proc /proc
mount_in_root sysfs sysfs /sys ro
mount_in_root --bind /dev /dev
mount_in_root --bind /dev/pts /dev/pts
mount_in_root tmpfs tmpfs /dev/shm mode=1777,nosuid,nodev

# README's two commands, as root, in an environment that inherits nothing
# from this machine's.
in_background bash -c 'set -o pipefail; "$@" 2>&1 | record_stages' run \
  chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  /bin/bash -c 'set -e
    cd /root/orvalis
    bash scripts/run-examples.sh
    ls out/examples/*.out >/dev/null && ls out/examples/*.png >/dev/null ||
      { echo "run-examples.sh left no reports or no chart images in out/examples" >&2; exit 1; }
    bash scripts/run-tests.sh'
