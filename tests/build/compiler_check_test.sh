#!/usr/bin/env bash
# Configuring the tree with a C++ compiler that cannot store the engine's text in CP932 stops
# at the compiler check, before anything else is configured, with the one line that names the
# compiler needed. The compilers are this build's GCC behind a wrapper: one that says it is
# GCC 11, and one that stores its literals in UTF-8 whatever charset it is asked for.
# Usage: compiler_check_test.sh CHECKOUT CMAKE GENERATOR C_COMPILER CXX_COMPILER
set -uo pipefail
checkout=$1 cmake=$2 generator=$3 cc=$4 cxx=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $1"; failed=1; }

version=$("$cxx" -dumpfullversion)
cat >"$work/gcc11" <<WRAPPER
#!/usr/bin/env bash
exec "$cxx" -U__GNUC__ -D__GNUC__=11 "\$@"
WRAPPER
cat >"$work/utf8" <<WRAPPER
#!/usr/bin/env bash
args=()
for arg in "\$@"; do
  [ "\$arg" = -fexec-charset=CP932 ] && arg=-fexec-charset=UTF-8
  args+=("\$arg")
done
exec "$cxx" "\${args[@]}"
WRAPPER
chmod +x "$work/gcc11" "$work/utf8"

# wrapper  version the configure step finds
cases="gcc11 11.${version#*.}
utf8 $version"
while read -r name found; do
  log=$work/$name.log
  "$cmake" -S "$checkout" -B "$work/build-$name" -G "$generator" \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$work/$name" >"$log" 2>&1
  status=$?
  line="   Vomur needs GCC 12 or later (g++, as on Debian 12) to store the engine's text in CP932 (-fexec-charset=CP932); GNU $found ($work/$name) cannot: configure a new build folder with CXX=g++."
  [ "$status" = 1 ] || fail "$name: configure ended with status $status"
  [ "$(grep -Fxc -- "$line" "$log")" = 1 ] || fail "$name: the line naming the compiler needed is not there once"
  [ "$(grep -c "GCC 12" "$log")" = 1 ] || fail "$name: $(grep -c "GCC 12" "$log") lines name the compiler needed"
  # Nothing but the compilers' detection was done before the check stopped the configure step.
  others=$(grep '^-- ' "$log" | grep -Ev '^-- (The (C|CXX) compiler identification is |Detecting C(XX)? compile|Check for working C(XX)? compiler|Configuring incomplete)')
  [ -z "$others" ] || fail "$name: configured beyond the compiler check: $others"
  [ ! -e "$work/build-$name/build.ninja" ] && [ ! -e "$work/build-$name/Makefile" ] || fail "$name: build files were written"
  [ "$failed" = 0 ] || cat "$log"
done <<<"$cases"
exit "$failed"
