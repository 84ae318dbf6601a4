# The open-source components this build uses, in the order the notices page
# lists them: display name, licence, folder in the notice tree, and the Debian
# packages (comma-separated, each with ":name" when there are several) whose
# copyright files become the folder's notice texts: "LICENSE" for a single
# package, else "LICENSE-<name>" per package. A package may be a glob
# where Debian puts a version into the name. An optional fifth field names
# licence texts of /usr/share/common-licenses (comma-separated) that the
# copyright files only refer to; each is added to the folder under its own
# name, so that the component's notice shows the licence itself and not just
# the packaging record that points to it.
#
# Keep this in step with the libraries of scripts/install-deps.sh that the
# program links or embeds.

set(ORBEX_NOTICE_COMPONENTS
  "Qt 5|GNU LGPL v3|Qt|libqt5core5a:qtbase,libqt5qml5:qtdeclarative,qml-module-qtquick-controls:qtquickcontrols,qml-module-qtquick-controls2:qtquickcontrols2,qml-module-qtgraphicaleffects:qtgraphicaleffects,libqt5svg5:qtsvg,libqt5serialport5:qtserialport,libqt5positioning5:qtpositioning,libqt5networkauth5:qtnetworkauth|LGPL-3"
  "QtKeychain|Modified BSD License|QtKeychain|libqt5keychain1"
  "Roboto font|Apache License 2.0|Roboto|fonts-roboto-unhinted|Apache-2.0"
  "Boost|Boost Software License 1.0|Boost|libboost1.*-dev"
  "Eigen|Mozilla Public License v2.0|eigen|libeigen3-dev|MPL-2.0"
  "TooN|2-clause BSD license|TooN|libtoon-dev"
  "crypto++|Boost Software License 1.0|Cryptopp|libcrypto++-dev"
  "libjpeg-turbo|IJG, modified BSD and zlib licenses|libJPEG_Turbo|libturbojpeg0-dev"
  "libspng|2-clause BSD license|libspng|libspng-dev"
  "LodePNG|zlib license|LodePNG|liblodepng-dev"
  "zlib|zlib license|zlib|zlib1g-dev"
  "libexif|GNU LGPL V2.1|libExif|libexif-dev|LGPL-2.1"
  "libzip|3-clause BSD license|libzip|libzip-dev"
  "Xerces C++ lib|Apache License 2.0|libXerces|libxerces-c-dev|Apache-2.0"
  "QR Code generator library|MIT|qrcodegen|libqrcodegencpp-dev"
  "OpenNI 2|Apache License 2.0|OpenNI2|libopenni2-dev|Apache-2.0"
  "libusb|GNU LGPL 2.1|libusb|libusb-1.0-0-dev|LGPL-2.1"
  "GEOS|GNU LGPL V2.1|geos|libgeos-dev|LGPL-2.1"
  "PROJ|X/MIT|proj|libproj-dev"
  "DCW-GMT (state outlines of the state-plane zones)|GNU LGPL v3|dcw-gmt|gmt-dcw|LGPL-3"
  "AprilTag|2-clause BSD license|AprilTags|libapriltag-dev"
  "GLEW|Modified BSD License|glew|libglew-dev"
  "JSON for Modern C++|MIT|nlohmann_json|nlohmann-json3-dev"
)
