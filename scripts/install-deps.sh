#!/usr/bin/env bash
# Installs, from Debian 12's packages, everything Orbex needs to build, run and
# test. Idempotent: it only calls apt-get when a package is missing, so a
# second run on a prepared machine takes well under a second.
set -euo pipefail

packages=(
  # build and test tools
  build-essential cmake ninja-build ccache pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  # the program-run tests click through the display's test extension, and
  # give the program a message bus of their own (screen saver, logind)
  libxtst6 dbus-daemon
  # Qt 5 and the QML modules the interface imports
  qtbase5-dev qtdeclarative5-dev qtquickcontrols2-5-dev
  qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qtquick-layouts
  qml-module-qtquick-controls qml-module-qtquick-controls2 qml-module-qtquick-dialogs
  qml-module-qt-labs-settings qml-module-qtgraphicaleffects qml-module-qtpositioning
  qml-module-qtmultimedia qml-module-qttest qml-module-qtlocation libqt5location5-plugins
  libqt5serialport5-dev qtpositioning5-dev libqt5networkauth5-dev libqt5svg5-dev
  qttools5-dev-tools
  # OpenGL (Mesa's software rasteriser serves where no GPU exists)
  libgl1-mesa-dev libgl1-mesa-dri libegl-dev libglew-dev
  # numerics, containers, serialisation
  libboost-dev libboost-date-time-dev libboost-random-dev
  libeigen3-dev libtoon-dev nlohmann-json3-dev
  # crypto, image and archive codecs
  libcrypto++-dev libturbojpeg0-dev libspng-dev zlib1g-dev liblodepng-dev libdeflate-dev
  # the image tests' independent PNG reader
  libpng-dev
  libexif-dev libzip-dev libxerces-c-dev libqrcodegencpp-dev
  # devices, geodesy, targets
  libopenni2-dev libusb-1.0-0-dev libudev-dev libgeos-dev libproj-dev libapriltag-dev
  # independent point-cloud readers for the export tests
  python3-open3d cloudcompare
  # sharing: the media-type table of e-mail drafts; the FTP server of the
  # laser-scanner upload tests
  media-types python3-pyftpdlib
  # user interface: its font (and the CJK fonts that fontconfig falls back
  # to for the Japanese and Mandarin translations), the protected store of
  # the service password, and the translation tools' CMake package
  fonts-roboto-unhinted fonts-noto-cjk qtkeychain-qt5-dev qttools5-dev
  # usage statistics over https: Qt Network loads OpenSSL at run time
  libssl3
  # benchmarks only: the per-frame kernels are measured beside OpenCV's
  # nearest operations, the design distance maps beside nanoflann's k-d tree;
  # nothing else links them
  libopencv-dev libnanoflann-dev
  # state-plane zones: PROJ's database of EPSG systems; the state outlines
  # and the readers that geo/tools/make_stateplane_zones.py builds the
  # zone file from (run by hand, its output committed)
  proj-data gmt-dcw python3-h5py python3-shapely
  # tests: fixed time zones (daylight saving) and a locale with a decimal
  # comma, under which every text the program writes or reads must be the same
  tzdata locales
)

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# The locale tests switch to German number formats; a fresh machine has only
# the C locales until this one is generated.
test_locale=de_DE.UTF-8
ensure_test_locale() {
  if locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    return 0
  fi
  echo "install-deps: generating the $test_locale locale for the tests"
  "${sudo_cmd[@]}" sed -i -E "s/^# *($test_locale UTF-8)/\1/" /etc/locale.gen
  grep -q "^$test_locale UTF-8" /etc/locale.gen ||
    echo "$test_locale UTF-8" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo_cmd[@]}" locale-gen >/dev/null
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  ensure_test_locale
  exit 0
fi

echo "install-deps: installing ${#missing[@]} missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
ensure_test_locale
