# Installs the Debian packages the build and the tests need, only when some are missing.
PXB_PACKAGES="cmake ninja-build g++ pkg-config qt6-base-dev libqt6opengl6-dev libgl-dev zlib1g-dev
  libsqlite3-0 libsqlite3-dev shared-mime-info desktop-file-utils libsquish-dev libpng-dev libstb-dev libgtest-dev libgmock-dev
  libbenchmark-dev libxtst-dev xvfb xauth libgl1-mesa-dri locales"

pxb_ensure_packages() {
  local missing=()
  for p in $PXB_PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}
