#!/bin/sh
# Installs what building and testing vs_text needs, when it is missing.
# Debian packages only; safe to run again.
set -eu
# Build and test: the compiler and test libraries; ICU, GMime, uchardet,
# gumbo (HTML) and OpenSSL's libcrypto (attachments' SHA-256) for the host kit; pybind11 and Debian's python3 with pytest and
# Dask for the Python module; valgrind for the instruction-count gate; mpack
# (munpack), w3m, python3-webencodings, and Python's own email test messages
# and enmime's test data as independent references for the mail tests;
# help2man to write vstext's man pages, and man-db and bash-completion to test
# them and its completion; libytnef for Outlook's winmail.dat, with tnef and
# ytnef-tools as independent unpackers of it.
packages="cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev libicu-dev libcli11-dev pkg-config
  libgmime-3.0-dev libuchardet-dev libgumbo-dev libssl-dev pybind11-dev python3-dev python3-pytest python3-distributed
  valgrind mpack w3m python3-webencodings libpython3.11-testsuite golang-github-jhillyerd-enmime-dev
  help2man man-db bash-completion libytnef0-dev tnef ytnef-tools"
# The held-out corpus of detection (bench/make_detect_corpus.py): manual
# pages and fortunes in several languages.
corpus="manpages-el manpages-tr manpages-vi manpages-mk manpages-fi manpages-da manpages-cs manpages-hu
  manpages-ro manpages-uk manpages-sr manpages-nb fortunes-eo-iso3 fortunes-bg fortunes-cs fortunes-pl
  fortunes-ru fortunes-de fortunes-it fortunes-es"
case " ${*:-} " in
  *" --extra "*) packages="$packages clang libclang-rt-14-dev hyperfine parallel uchardet $corpus" ;;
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
