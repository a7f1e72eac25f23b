#!/bin/sh
# Installs what building and testing vs_text needs, when it is missing.
# Debian packages only; safe to run again.
set -eu
packages="cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev libicu-dev libcli11-dev pkg-config"
case " ${*:-} " in
  *" --extra "*) packages="$packages clang libclang-rt-14-dev mpack hyperfine" ;;
esac
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "installing:$missing"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
fi
