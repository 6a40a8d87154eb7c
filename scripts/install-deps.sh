#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when missing.
# Called by scripts/test.sh; safe to run again.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev
  zlib1g-dev libpng-dev libjpeg62-turbo-dev
  libogg-dev libvorbis-dev libtheora-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev
  libfreetype-dev libfontconfig-dev fonts-ipafont-gothic
  libmpg123-dev
  libpixman-1-dev libsdl2-ttf-dev
  libgl-dev libegl-dev libgl1-mesa-dri libegl1
  xvfb
  libx11-dev libxtst-dev xfonts-base
  zenity
)

# One query for all of them (a query per package costs seconds on a loaded machine); a
# package the query does not list as installed is missing.
declare -A installed=()
while read -r name state; do
  [ "$state" = installed ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

# Another package manager often holds apt's locks for minutes: Debian's daily update and
# upgrade just after a machine boots, or a second install started beside this one. The
# update and the install share one deadline, lock_wait seconds after the update is first
# tried: each apt-get waits for dpkg's lock itself (DPkg::Lock::Timeout, in seconds) for
# what is left of it. The update does not wait for the package lists' lock, so it is tried
# again every 5 seconds while another process holds that lock, until the deadline; any
# other failure ends the script at once.
lock_wait=900
lock_pause=5

# Seconds left until the deadline, 0 once it has passed.
seconds_left() {
  local now
  now=$(date +%s)
  echo $((deadline > now ? deadline - now : 0))
}

# Runs the update, trying again while the lists' lock is held. Its messages are read in
# English whatever the locale, to tell the lock from other failures.
update_package_lists() {
  local errors status=0 said=0
  errors=$(mktemp)
  until LC_ALL=C LANGUAGE='' $sudo apt-get -o DPkg::Lock::Timeout="$(seconds_left)" update -q 2>"$errors"; do
    if ! grep -q '^E: Could not get lock' "$errors" || (($(seconds_left) <= lock_pause)); then
      status=1
      break
    fi
    ((said)) || echo "Another package manager holds apt's lock: waiting for it (at most $lock_wait s)."
    said=1
    sleep "$lock_pause"
  done
  cat "$errors" >&2
  rm -f "$errors"
  return "$status"
}

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  deadline=$(($(date +%s) + lock_wait))
  update_package_lists
  $sudo apt-get -o DPkg::Lock::Timeout="$(seconds_left)" install -y -q --no-install-recommends "${missing[@]}"
fi
